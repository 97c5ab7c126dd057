/*
 * Builds the list of fallback values for the settings and registers it with a Defaults object.
 * Most entries are constants; the download folder comes from the desktop, and the server colour
 * from an older stored switch. Both are worked out when the table is built, so a later change to
 * either shows only once registerDefaults() runs again.
 */
#include "model/Prefs.h"

#include "model/PrefKeys.h"
#include "platform/Defaults.h"
#include "platform/TildePath.h"

#include <QStandardPaths>

namespace {

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR), "~/Downloads"
// unless the user chose another; with "~" for the home folder, as a user would write it.
QString downloadFolder()
{
    // Qt returns an empty string when it cannot determine the location, hence the fixed fallback.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QStringLiteral("~/Downloads") : TildePath::abbreviate(folder);
}

} // namespace

Prefs::Table Prefs::defaults(const Defaults &settings)
{
    // A stored "colorFrame" of false (the older switch for the coloured frame) keeps the
    // colour in the title bar only; anything else shows the frame.
    const QVariant colorFrame = settings.object(ColorFrame);
    // The switch may be stored as a flag or as text, so both forms are tested. The flag false and
    // the text "false" turn the frame off; an absent key is an invalid variant and leaves it on,
    // and so does the text "0", which is not equal to "false".
    const bool frameOff =
        colorFrame.isValid() &&
        (colorFrame.typeId() == QMetaType::Bool ? !colorFrame.toBool()
                                                : colorFrame.toString() == QLatin1String("false"));
    const QString serverColor = frameOff ? QStringLiteral("title") : QStringLiteral("frame");

    // The C++ type of each value becomes the type its variant holds: 13.0 is stored as a double
    // and qint64(30) as a 64-bit integer, where a plain 30 would be stored as an int. Keep the
    // type when changing a number. Folders are written with "~", so code that opens them has to
    // expand it first.
    Table table{
        {Theme, QVariant(QString(QStringLiteral("Dracula")))},
        {FontFamily, QVariant(QString())},
        {FontSize, QVariant(13.0)},
        {ServerColor, QVariant(serverColor)},
        {Opacity, QVariant(1.0)},
        {Blur, QVariant(true)},
        {LineSpacing, QVariant(1.0)},
        {OpenIn, QVariant(QString(QStringLiteral("window")))},
        {KeepAlive, QVariant(qint64(30))},
        {DefaultAgent, QVariant(QString())},
        {AutoReconnect, QVariant(false)},
        {ReconnectDelay, QVariant(qint64(5))},
        {ReconnectAttempts, QVariant(qint64(5))},
        {CursorStyle, QVariant(QString(QStringLiteral("blinkBlock")))},
        {Scrollback, QVariant(qint64(10000))},
        {OptionAsMeta, QVariant(true)},
        {MouseReporting, QVariant(true)},
        {Links, QVariant(QString(QStringLiteral("modifier")))},
        {PasswordEnter, QVariant(true)},
        {SnippetEnter, QVariant(false)},
        {AskPassword, QVariant(true)},
        {ConfirmQuit, QVariant(true)},
        {CopyOnSelect, QVariant(false)},
        {ShowStatus, QVariant(true)},
        {RestoreWindows, QVariant(true)},
        {AskMultilinePaste, QVariant(true)},
        {MacShortcuts, QVariant(true)},
        {BellStyle, QVariant(QString(QStringLiteral("sound")))},
        {NotifyBell, QVariant(true)},
        {NotifyServer, QVariant(true)},
        {NotifyOnlyAway, QVariant(true)},
        {LogSessions, QVariant(false)},
        {LogDirectory, QVariant(QString(QStringLiteral("~/Documents/Quillmere")))},
        {FilesOpenWith, QVariant(QString(QStringLiteral("terminal")))},
        {FilesSide, QVariant(QString(QStringLiteral("right")))},
        {FilesLocal, QVariant(QString(QStringLiteral("side")))},
        {FilesStart, QVariant(QString(QStringLiteral("terminal")))},
        {FilesHiddenMac, QVariant(false)},
        {FilesHiddenServer, QVariant(false)},
        {FilesFoldersFirstMac, QVariant(true)},
        {FilesFoldersFirstServer, QVariant(true)},
        {FilesAskWhere, QVariant(false)},
        {FilesDownloadFolder, QVariant(downloadFolder())},
        {FilesReveal, QVariant(false)},
        {FilesKeepDates, QVariant(true)},
        {FilesConfirmDelete, QVariant(true)},
        {FilesDoubleClick, QVariant(QString(QStringLiteral("download")))},
        {Appearance, QVariant(QString(QStringLiteral("mac")))},
        {FilesExisting, QVariant(QString(QStringLiteral("ask")))},
        {FilesSimultaneous, QVariant(qint64(2))},
        {FilesLogTransfers, QVariant(false)},
        {FilesFilters, QVariant(QString())},
        {FilesHideFiltered, QVariant(false)},
    };
    return table;
}

void Prefs::registerDefaults(Defaults &settings)
{
    QVariantHash fallbacks;
    // Matches the number of entries in the table. It is only a size hint: the hash grows by itself
    // if an entry is added, so a stale number costs speed and not correctness.
    fallbacks.reserve(53);
    // The table is complete before anything is registered, so the older switch is read from the
    // settings as they stood before this call. The hash drops the table's order, and if a key were
    // listed twice the later entry would win.
    for (const auto &[key, value] : defaults(settings))
        fallbacks.insert(key, value);
    settings.registerDefaults(fallbacks);
}
