#include "platform/SettingDefaults.h"

#include "platform/AppSettings.h"
#include "platform/AppearanceSettings.h"
#include "platform/Defaults.h"
#include "platform/FilesSettings.h"
#include "platform/ServerSettings.h"
#include "platform/TerminalSettings.h"
#include "platform/TransferSettings.h"
#include "platform/TildePath.h"

#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace Settings {

namespace {

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR), "~/Downloads"
// unless the user chose another; with "~" for the home folder, as a user would write it.
QString downloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QString(FilesDownloadFolder.fallback) : TildePath::abbreviate(folder);
}

// A setting's default as it is registered: in the form get() reads and set() writes.
template <typename T> QPair<QString, QVariant> row(const Setting<T> &setting)
{
    if constexpr (std::is_enum_v<T>)
        return {setting.key, QVariant(SettingText::encode(setting.fallback))};
    else if constexpr (std::is_same_v<T, QString>)
        return {setting.key, QVariant(QString(setting.fallback))};
    else
        return {setting.key, QVariant::fromValue(setting.fallback)};
}

} // namespace

Table defaults(const Defaults &settings)
{
    // A stored "colorFrame" of false (the older switch for the coloured frame) keeps the
    // colour in the title bar only; anything else shows the frame.
    const QVariant colorFrame = settings.object(ColorFrame);
    const bool frameOff = colorFrame.isValid() && (colorFrame.typeId() == QMetaType::Bool
                                                       ? !colorFrame.toBool()
                                                       : colorFrame.toString() == "false"_L1);
    const ServerColorPlace serverColor = frameOff ? ServerColorPlace::Title : ServerColor.fallback;

    Table table{
        row(Theme),
        row(FontFamily),
        row(FontSize),
        {ServerColor.key, QVariant(SettingText::encode(serverColor))},
        row(Opacity),
        row(Blur),
        row(LineSpacing),
        row(OpenIn),
        row(KeepAlive),
        row(DefaultAgent),
        row(AutoReconnect),
        row(ReconnectDelay),
        row(ReconnectAttempts),
        row(CursorStyle),
        row(Scrollback),
        row(OptionAsMeta),
        row(MouseReporting),
        row(Links),
        row(PasswordEnter),
        row(SnippetEnter),
        row(AskPassword),
        row(ConfirmQuit),
        row(CopyOnSelect),
        row(ShowStatus),
        row(RestoreWindows),
        row(AskMultilinePaste),
        row(MacShortcuts),
        row(BellStyle),
        row(NotifyBell),
        row(NotifyServer),
        row(NotifyOnlyAway),
        row(LogSessions),
        row(LogDirectory),
        row(FilesOpenWith),
        row(FilesSide),
        row(FilesLocal),
        row(FilesStart),
        row(FilesHiddenLocal),
        row(FilesHiddenServer),
        row(FilesFoldersFirstLocal),
        row(FilesFoldersFirstServer),
        row(FilesAskWhere),
        {FilesDownloadFolder.key, QVariant(downloadFolder())},
        row(FilesReveal),
        row(FilesKeepDates),
        row(FilesConfirmDelete),
        row(FilesDoubleClick),
        row(Appearance),
        row(FilesExisting),
        row(FilesSimultaneous),
        row(FilesLogTransfers),
        row(FilesFilters),
        row(FilesHideFiltered),
    };
    return table;
}

void registerDefaults(Defaults &settings)
{
    QVariantHash fallbacks;
    const Table table = defaults(settings);
    fallbacks.reserve(table.size());
    for (const auto &[key, value] : table)
        fallbacks.insert(key, value);
    settings.registerDefaults(fallbacks);
}

} // namespace Settings
