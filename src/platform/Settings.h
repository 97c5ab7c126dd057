#pragma once

#include "platform/Setting.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <span>

class Defaults;
class UpdateSchedule;

// The panes of the settings window, in the order of its sidebar; see kit/SettingsPane.h.
enum class SettingsPane { General, Appearance, Passwords, Snippets, Files };
std::span<const StoredText<SettingsPane>> storedTexts(SettingsPane);

// Every setting of the application: its key (as every earlier version stored it), type,
// default and label, each spelled here and nowhere else. Read and write them through
// Defaults::get(), set() and onChange(), for example `settings.get(Settings::CopyOnSelect)`.
namespace Settings {

// The values of the enumerated settings. Each is stored as its name with a small first letter
// ("blinkBlock", "hover", "off"), except Scheme::System, stored as "mac".
enum class ServerColorPlace { Frame, Title, Off };
enum class OpenPlace { Window, Tab };
enum class CursorChoice {
    BlinkBlock,
    SteadyBlock,
    BlinkBar,
    SteadyBar,
    BlinkUnderline,
    SteadyUnderline
};
enum class LinkClick { Modifier, Hover, Off };
enum class BellChoice { Sound, Visual, Both, None };
enum class WindowShows { Terminal, Both, Files };
enum class FilesPlace { Right, Left };
enum class LocalFiles { Side, Above, Off };
enum class FilesStartIn { Terminal, Home };
enum class DoubleClick { Download, Edit, App };
enum class Scheme { System, Light, Dark };
enum class WhenExisting { Ask, Replace, Newer, Size, Skip };

std::span<const StoredText<ServerColorPlace>> storedTexts(ServerColorPlace);
std::span<const StoredText<OpenPlace>> storedTexts(OpenPlace);
std::span<const StoredText<CursorChoice>> storedTexts(CursorChoice);
std::span<const StoredText<LinkClick>> storedTexts(LinkClick);
std::span<const StoredText<BellChoice>> storedTexts(BellChoice);
std::span<const StoredText<WindowShows>> storedTexts(WindowShows);
std::span<const StoredText<FilesPlace>> storedTexts(FilesPlace);
std::span<const StoredText<LocalFiles>> storedTexts(LocalFiles);
std::span<const StoredText<FilesStartIn>> storedTexts(FilesStartIn);
std::span<const StoredText<DoubleClick>> storedTexts(DoubleClick);
std::span<const StoredText<Scheme>> storedTexts(Scheme);
std::span<const StoredText<WhenExisting>> storedTexts(WhenExisting);

// Settings with a registered default (see defaults()), in the order of that table.
inline constexpr Setting<QString> Theme{"theme", QT_TRANSLATE_NOOP("Settings", "Theme"), "Dracula"};
// Empty: the system's monospaced font.
inline constexpr Setting<QString> FontFamily{"fontFamily", QT_TRANSLATE_NOOP("Settings", "Font")};
inline constexpr Setting<double> FontSize{"fontSize", QT_TRANSLATE_NOOP("Settings", "Font size"),
                                          13.0};
// The registered default follows ColorFrame. Only "frame" draws the frame and only "off"
// leaves the title bar untinted, so any other text shows the colour in the title bar.
inline constexpr Setting<ServerColorPlace> ServerColor{
    "serverColor", QT_TRANSLATE_NOOP("Settings", "Server colour"), ServerColorPlace::Frame,
    ServerColorPlace::Title};
inline constexpr Setting<double> Opacity{"opacity", QT_TRANSLATE_NOOP("Settings", "Opacity"), 1.0};
inline constexpr Setting<bool> Blur{"blur", QT_TRANSLATE_NOOP("Settings", "Blur"), true};
inline constexpr Setting<double> LineSpacing{"lineSpacing",
                                             QT_TRANSLATE_NOOP("Settings", "Line spacing"), 1.0};
inline constexpr Setting<OpenPlace> OpenIn{
    "openIn", QT_TRANSLATE_NOOP("Settings", "Open connections in"), OpenPlace::Window};
// Seconds; 0 is off.
inline constexpr Setting<qint64> KeepAlive{
    "keepAlive", QT_TRANSLATE_NOOP("Settings", "Keep-alive interval"), 30};
// A key of Host::agents; empty for the user's own ssh setup.
inline constexpr Setting<QString> DefaultAgent{"defaultAgent",
                                               QT_TRANSLATE_NOOP("Settings", "Default key source")};
inline constexpr Setting<bool> AutoReconnect{
    "autoReconnect", QT_TRANSLATE_NOOP("Settings", "Reconnect automatically")};
// Seconds.
inline constexpr Setting<qint64> ReconnectDelay{
    "reconnectDelay", QT_TRANSLATE_NOOP("Settings", "Reconnect after"), 5};
inline constexpr Setting<qint64> ReconnectAttempts{
    "reconnectAttempts", QT_TRANSLATE_NOOP("Settings", "Reconnect attempts"), 5};
inline constexpr Setting<CursorChoice> CursorStyle{
    "cursorStyle", QT_TRANSLATE_NOOP("Settings", "Cursor"), CursorChoice::BlinkBlock};
inline constexpr Setting<qint64> Scrollback{
    "scrollback", QT_TRANSLATE_NOOP("Settings", "Scrollback lines"), 10000};
inline constexpr Setting<bool> OptionAsMeta{"optionAsMeta",
                                            QT_TRANSLATE_NOOP("Settings", "Use Alt as Meta"), true};
inline constexpr Setting<bool> MouseReporting{
    "mouseReporting", QT_TRANSLATE_NOOP("Settings", "Mouse reporting"), true};
inline constexpr Setting<LinkClick> Links{"links", QT_TRANSLATE_NOOP("Settings", "Open links"),
                                          LinkClick::Modifier};
inline constexpr Setting<bool> PasswordEnter{
    "passwordEnter", QT_TRANSLATE_NOOP("Settings", "Press Return after a password"), true};
inline constexpr Setting<bool> SnippetEnter{
    "snippetEnter", QT_TRANSLATE_NOOP("Settings", "Press Return after a snippet")};
inline constexpr Setting<bool> AskPassword{
    "askPassword", QT_TRANSLATE_NOOP("Settings", "Offer passwords at a password prompt"), true};
inline constexpr Setting<bool> ConfirmQuit{
    "confirmQuit", QT_TRANSLATE_NOOP("Settings", "Ask before quitting with open terminals"), true};
inline constexpr Setting<bool> CopyOnSelect{"copyOnSelect",
                                            QT_TRANSLATE_NOOP("Settings", "Copy on select")};
inline constexpr Setting<bool> ShowStatus{
    "showStatus", QT_TRANSLATE_NOOP("Settings", "Show server status"), true};
inline constexpr Setting<bool> RestoreWindows{
    "restoreWindows", QT_TRANSLATE_NOOP("Settings", "Reopen windows"), true};
inline constexpr Setting<bool> AskMultilinePaste{
    "askMultilinePaste", QT_TRANSLATE_NOOP("Settings", "Ask before pasting several lines"), true};
inline constexpr Setting<bool> MacShortcuts{
    "macShortcuts", QT_TRANSLATE_NOOP("Settings", "Undo and clear-line shortcuts"), true};
inline constexpr Setting<BellChoice> BellStyle{"bellStyle", QT_TRANSLATE_NOOP("Settings", "Bell"),
                                               BellChoice::Sound};
inline constexpr Setting<bool> NotifyBell{"notifyBell",
                                          QT_TRANSLATE_NOOP("Settings", "Notify on a bell"), true};
inline constexpr Setting<bool> NotifyServer{
    "notifyServer", QT_TRANSLATE_NOOP("Settings", "Notify when the server asks"), true};
inline constexpr Setting<bool> NotifyOnlyAway{
    "notifyOnlyAway", QT_TRANSLATE_NOOP("Settings", "Notify only when away"), true};
inline constexpr Setting<bool> LogSessions{"logSessions",
                                           QT_TRANSLATE_NOOP("Settings", "Log sessions")};
inline constexpr Setting<QString> LogDirectory{
    "logDirectory", QT_TRANSLATE_NOOP("Settings", "Log folder"), "~/Documents/Quillmere"};
inline constexpr Setting<WindowShows> FilesOpenWith{
    "filesOpenWith", QT_TRANSLATE_NOOP("Settings", "New windows show"), WindowShows::Terminal};
inline constexpr Setting<FilesPlace> FilesSide{
    "filesSide", QT_TRANSLATE_NOOP("Settings", "Files beside the terminal"), FilesPlace::Right};
// A text that names no place counts as "off" everywhere, so that nothing goes to a list that
// is not shown.
inline constexpr Setting<LocalFiles> FilesLocal{
    "filesLocal", QT_TRANSLATE_NOOP("Settings", "Local files"), LocalFiles::Side, LocalFiles::Off};
// Only "terminal" starts in the terminal's folder; any other text starts in the home folder.
inline constexpr Setting<FilesStartIn> FilesStart{
    "filesStart", QT_TRANSLATE_NOOP("Settings", "Server files start in"), FilesStartIn::Terminal,
    FilesStartIn::Home};
inline constexpr Setting<bool> FilesHiddenLocal{
    "filesHiddenMac", QT_TRANSLATE_NOOP("Settings", "Show hidden local files")};
inline constexpr Setting<bool> FilesHiddenServer{
    "filesHiddenServer", QT_TRANSLATE_NOOP("Settings", "Show hidden server files")};
inline constexpr Setting<bool> FilesFoldersFirstLocal{
    "filesFoldersFirstMac", QT_TRANSLATE_NOOP("Settings", "Local folders first"), true};
inline constexpr Setting<bool> FilesFoldersFirstServer{
    "filesFoldersFirstServer", QT_TRANSLATE_NOOP("Settings", "Server folders first"), true};
inline constexpr Setting<bool> FilesAskWhere{
    "filesAskWhere", QT_TRANSLATE_NOOP("Settings", "Ask where to save downloads")};
// Registered as the desktop's download folder.
inline constexpr Setting<QString> FilesDownloadFolder{
    "filesDownloadFolder", QT_TRANSLATE_NOOP("Settings", "Download folder"), "~/Downloads"};
inline constexpr Setting<bool> FilesReveal{
    "filesReveal", QT_TRANSLATE_NOOP("Settings", "Show finished downloads")};
inline constexpr Setting<bool> FilesKeepDates{
    "filesKeepDates", QT_TRANSLATE_NOOP("Settings", "Keep modification dates"), true};
inline constexpr Setting<bool> FilesConfirmDelete{
    "filesConfirmDelete", QT_TRANSLATE_NOOP("Settings", "Ask before deleting"), true};
// Only "download" downloads a file on a double-click; any other text does not.
inline constexpr Setting<DoubleClick> FilesDoubleClick{
    "filesDoubleClick", QT_TRANSLATE_NOOP("Settings", "Double-click on a server file"),
    DoubleClick::Download, DoubleClick::Edit};
inline constexpr Setting<Scheme> Appearance{
    "appearance", QT_TRANSLATE_NOOP("Settings", "Appearance"), Scheme::System};
inline constexpr Setting<WhenExisting> FilesExisting{
    "filesExisting", QT_TRANSLATE_NOOP("Settings", "When a file is already there"),
    WhenExisting::Ask};
inline constexpr Setting<qint64> FilesSimultaneous{
    "filesSimultaneous", QT_TRANSLATE_NOOP("Settings", "Transfers at the same time"), 2};
inline constexpr Setting<bool> FilesLogTransfers{"filesLogTransfers",
                                                 QT_TRANSLATE_NOOP("Settings", "Log transfers")};
// Names separated by commas, "*" for any text.
inline constexpr Setting<QString> FilesFilters{"filesFilters",
                                               QT_TRANSLATE_NOOP("Settings", "Name filters")};
inline constexpr Setting<bool> FilesHideFiltered{
    "filesHideFiltered", QT_TRANSLATE_NOOP("Settings", "Hide filtered items")};

// Settings without a registered default: each reads as the zero of its type while absent,
// unless its reader says otherwise.
// The older switch for the coloured frame: read for the registered default of ServerColor,
// never written or removed.
inline constexpr Setting<bool> ColorFrame{"colorFrame",
                                          QT_TRANSLATE_NOOP("Settings", "Server colour frame")};
// JSON lists kept by HostStore.
inline constexpr Setting<QByteArray> Hosts{"hosts", QT_TRANSLATE_NOOP("Settings", "Servers")};
inline constexpr Setting<QByteArray> Passwords{"passwords",
                                               QT_TRANSLATE_NOOP("Settings", "Passwords")};
inline constexpr Setting<QByteArray> Snippets{"snippets",
                                              QT_TRANSLATE_NOOP("Settings", "Snippets")};
inline constexpr Setting<QByteArray> Favorites{"favorites",
                                               QT_TRANSLATE_NOOP("Settings", "Favourites")};
// The unfinished uploads and downloads to take up again, as a JSON list (QueuedTransfer).
inline constexpr Setting<QByteArray> FilesQueue{"filesQueue",
                                                QT_TRANSLATE_NOOP("Settings", "Saved transfers")};
// The column layouts of the local and the server file lists (FileColumns): JSON of our own;
// absent or unreadable, the default columns.
inline constexpr Setting<QByteArray> FilesColumnsMac{
    "filesColumnsMac", QT_TRANSLATE_NOOP("Settings", "Local list columns")};
inline constexpr Setting<QByteArray> FilesColumnsServer{
    "filesColumnsServer", QT_TRANSLATE_NOOP("Settings", "Server list columns")};
// The speed limit that the running transfers share, in KB (1024 bytes) a second; below 1, or
// absent, there is none.
inline constexpr Setting<qint64> FilesSpeedLimit{
    "filesSpeedLimit", QT_TRANSLATE_NOOP("Settings", "Transfer speed limit")};
// The windows to reopen at the next launch (OpenWindows).
inline constexpr Setting<QByteArray> OpenWindows{"openWindows",
                                                 QT_TRANSLATE_NOOP("Settings", "Open windows")};
// Where the server list window was: its content's x, y, width and height as a JSON list, so
// that it opens there again.
inline constexpr Setting<QByteArray> HostsFrame{"hostsFrame",
                                                QT_TRANSLATE_NOOP("Settings", "Server list frame")};
// The user's own colour themes (Theme::custom).
inline constexpr Setting<QByteArray> CustomThemes{"customThemes",
                                                  QT_TRANSLATE_NOOP("Settings", "Custom themes")};
// The pane the settings window shows; written before asking for the settings window on a
// given pane.
inline constexpr Setting<::SettingsPane> SettingsPane{
    "settingsPane", QT_TRANSLATE_NOOP("Settings", "Settings pane"), ::SettingsPane::General};
// The shares of the draggable splits, each with the default its split gives (0.5): the file
// panel beside the terminal, a second server's files beside the first, and the local list
// beside or above the server list of the file panel.
inline constexpr Setting<double> FilesShare{"filesShare",
                                            QT_TRANSLATE_NOOP("Settings", "Files share"), 0.5};
inline constexpr Setting<double> FilesServersShare{
    "filesServersShare", QT_TRANSLATE_NOOP("Settings", "Second server share"), 0.5};
inline constexpr Setting<double> FilesLocalShare{
    "filesMacShare", QT_TRANSLATE_NOOP("Settings", "Local files share"), 0.5};
// The server list's collapsed groups, one name a line (ServerList).
inline constexpr Setting<QString> CollapsedGroups{
    "collapsedGroups", QT_TRANSLATE_NOOP("Settings", "Collapsed groups")};
// Whether the file panels mark the differences between their two lists; the menu bar's
// "Compare Folders" flips it.
inline constexpr Setting<bool> FilesCompare{"filesCompare",
                                            QT_TRANSLATE_NOOP("Settings", "Compare folders")};
// The direction of the last sync, as the synchronize sheet's choice stores it: "toServer",
// "toMac" or "both"; absent or another text, "toServer".
inline constexpr Setting<QString> SyncDirection{"syncDirection",
                                                QT_TRANSLATE_NOOP("Settings", "Sync direction")};
// The transfers drawer of the file panels is open.
inline constexpr Setting<bool> TransfersOpen{"transfersOpen",
                                             QT_TRANSLATE_NOOP("Settings", "Transfers shown")};
// The height of the transfers drawer's list, in pixels; read through TransfersDrawerState,
// which takes a text that is not a number as the default and a height below the least as the
// least.
inline constexpr Setting<double> TransfersHeight{
    "transfersHeight", QT_TRANSLATE_NOOP("Settings", "Transfers height"), 170.0};
// The updater's automatic checks and their interval in seconds (Updater), and when it last
// looked (ISO 8601 date and time).
inline constexpr Setting<bool> UpdaterAutomaticChecks{
    "updaterAutomaticChecks", QT_TRANSLATE_NOOP("Settings", "Check for updates")};
inline constexpr Setting<qint64> UpdaterCheckInterval{
    "updaterCheckInterval", QT_TRANSLATE_NOOP("Settings", "Update check interval")};
inline constexpr Setting<QString> UpdaterLastCheck{
    "updaterLastCheck", QT_TRANSLATE_NOOP("Settings", "Last update check")};
// How often to look for a newer release, as the user chose it (Updates); absent, it follows
// the updater's automatic checks.
inline constexpr Setting<UpdateSchedule> Schedule{
    "updateSchedule", QT_TRANSLATE_NOOP("Settings", "Check for updates"), "never"};
// The language chosen for the application (AppLanguage): a JSON list of language codes,
// absent for the system's.
inline constexpr Setting<QByteArray> Languages{"AppleLanguages",
                                               QT_TRANSLATE_NOOP("Settings", "Language")};
// The introduction was shown to its end (IntroWindow).
inline constexpr Setting<bool> IntroSeen{"introSeen",
                                         QT_TRANSLATE_NOOP("Settings", "Introduction seen")};
// The user declined to move the application to the applications folder (MoveToApplications).
inline constexpr Setting<bool> MoveToApplicationsDeclined{
    "moveToApplicationsDeclined",
    QT_TRANSLATE_NOOP("Settings", "Declined to move the application")};

// A setting's label in the user's language.
QString translatedLabel(const char *label);
template <typename T> QString label(const Setting<T> &setting)
{
    return translatedLabel(setting.label);
}

using Table = QList<QPair<QString, QVariant>>;

// The registered defaults, in the order they are built: every setting above the line in
// this header, with its default, except that ServerColor is "title" when ColorFrame is stored
// as false and FilesDownloadFolder is the desktop's download folder (with "~" for the home
// folder).
Table defaults(const Defaults &settings);
// Registers defaults(settings) as the fallbacks of settings.
void registerDefaults(Defaults &settings);

} // namespace Settings
