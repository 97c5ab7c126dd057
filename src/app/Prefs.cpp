/*
 * Builds the fallback value of each setting and hands the whole set to the settings store.
 * defaults reads the store first, since one fallback depends on an older stored switch, and
 * registerDefaults copies its table into the hash that the store takes. No state is kept here, so
 * a later change of that switch reaches the fallback only when registerDefaults runs again.
 */
#include "app/Prefs.h"

#include "platform/Defaults.h"

// The result depends on the settings only through "colorFrame", which has no row in the table, so
// registering the table doesn't feed back into this lookup.
Prefs::Table Prefs::defaults(const Defaults &settings)
{
    // A stored "colorFrame" of false (the older switch for the coloured frame) keeps the
    // colour in the title bar only; anything else shows the frame.
    const QVariant colorFrame = settings.object(QStringLiteral("colorFrame"));
    // A bool false and the exact text "false" turn the frame off. Other stored forms keep it, such
    // as "False" or the number 0, whose text is "0", and so does a missing value.
    const bool frameOff =
        colorFrame.isValid() &&
        (colorFrame.typeId() == QMetaType::Bool ? !colorFrame.toBool()
                                                : colorFrame.toString() == QLatin1String("false"));
    // Only the fallback of "serverColor" is chosen here; nothing is written back to the settings.
    const QString serverColor = frameOff ? QStringLiteral("title") : QStringLiteral("frame");

    // The C++ type of each value becomes the variant's type: qint64(30) makes a 64-bit integer
    // where a bare 30 would make an int, and 13.0 makes a double. Keep the type when changing a
    // number. An empty string is still a valid variant, unlike a missing key, and the tilde in the
    // folder paths is plain text that isn't expanded here.
    Table table{
        {QStringLiteral("theme"), QVariant(QString(QStringLiteral("Dracula")))},
        {QStringLiteral("fontFamily"), QVariant(QString())},
        {QStringLiteral("fontSize"), QVariant(13.0)},
        {QStringLiteral("serverColor"), QVariant(serverColor)},
        {QStringLiteral("opacity"), QVariant(1.0)},
        {QStringLiteral("blur"), QVariant(true)},
        {QStringLiteral("lineSpacing"), QVariant(1.0)},
        {QStringLiteral("openIn"), QVariant(QString(QStringLiteral("window")))},
        {QStringLiteral("keepAlive"), QVariant(qint64(30))},
        {QStringLiteral("defaultAgent"), QVariant(QString())},
        {QStringLiteral("autoReconnect"), QVariant(false)},
        {QStringLiteral("reconnectDelay"), QVariant(qint64(5))},
        {QStringLiteral("reconnectAttempts"), QVariant(qint64(5))},
        {QStringLiteral("cursorStyle"), QVariant(QString(QStringLiteral("blinkBlock")))},
        {QStringLiteral("scrollback"), QVariant(qint64(10000))},
        {QStringLiteral("optionAsMeta"), QVariant(true)},
        {QStringLiteral("mouseReporting"), QVariant(true)},
        {QStringLiteral("links"), QVariant(QString(QStringLiteral("modifier")))},
        {QStringLiteral("passwordEnter"), QVariant(true)},
        {QStringLiteral("snippetEnter"), QVariant(false)},
        {QStringLiteral("askPassword"), QVariant(true)},
        {QStringLiteral("confirmQuit"), QVariant(true)},
        {QStringLiteral("copyOnSelect"), QVariant(false)},
        {QStringLiteral("showStatus"), QVariant(true)},
        {QStringLiteral("restoreWindows"), QVariant(true)},
        {QStringLiteral("askMultilinePaste"), QVariant(true)},
        {QStringLiteral("macShortcuts"), QVariant(true)},
        {QStringLiteral("bellStyle"), QVariant(QString(QStringLiteral("sound")))},
        {QStringLiteral("notifyBell"), QVariant(true)},
        {QStringLiteral("notifyServer"), QVariant(true)},
        {QStringLiteral("notifyOnlyAway"), QVariant(true)},
        {QStringLiteral("logSessions"), QVariant(false)},
        {QStringLiteral("logDirectory"),
         QVariant(QString(QStringLiteral("~/Documents/Quillmere")))},
        {QStringLiteral("filesOpenWith"), QVariant(QString(QStringLiteral("terminal")))},
        {QStringLiteral("filesSide"), QVariant(QString(QStringLiteral("right")))},
        {QStringLiteral("filesLocal"), QVariant(QString(QStringLiteral("side")))},
        {QStringLiteral("filesStart"), QVariant(QString(QStringLiteral("terminal")))},
        {QStringLiteral("filesHiddenMac"), QVariant(false)},
        {QStringLiteral("filesHiddenServer"), QVariant(false)},
        {QStringLiteral("filesFoldersFirstMac"), QVariant(true)},
        {QStringLiteral("filesFoldersFirstServer"), QVariant(true)},
        {QStringLiteral("filesAskWhere"), QVariant(false)},
        {QStringLiteral("filesDownloadFolder"), QVariant(QString(QStringLiteral("~/Downloads")))},
        {QStringLiteral("filesReveal"), QVariant(false)},
        {QStringLiteral("filesKeepDates"), QVariant(true)},
        {QStringLiteral("filesConfirmDelete"), QVariant(true)},
        {QStringLiteral("filesDoubleClick"), QVariant(QString(QStringLiteral("download")))},
        {QStringLiteral("appearance"), QVariant(QString(QStringLiteral("mac")))},
        {QStringLiteral("filesExisting"), QVariant(QString(QStringLiteral("ask")))},
        {QStringLiteral("filesSimultaneous"), QVariant(qint64(2))},
        {QStringLiteral("filesLogTransfers"), QVariant(false)},
        {QStringLiteral("filesFilters"), QVariant(QString())},
        {QStringLiteral("filesHideFiltered"), QVariant(false)},
    };
    return table;
}

void Prefs::registerDefaults(Defaults &settings)
{
    QVariantHash fallbacks;
    // Matches the 53 rows of the table. It only sets room aside, so another number of rows still
    // works, at worst with a rehash.
    fallbacks.reserve(53);
    // insert replaces an equal key, so if a key came up twice, the row visited last would win.
    for (const auto &[key, value] : defaults(settings))
        fallbacks.insert(key, value);
    settings.registerDefaults(fallbacks);
}
