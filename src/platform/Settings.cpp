/*
 * Gives the enumerated settings the texts they are stored as, and builds the defaults that are
 * registered for the settings. Each storedTexts() overload is chosen by the type of its argument
 * and returns a view of a fixed table. defaults() pairs keys with values, taking most from the
 * descriptors and working out two at run time: one from the stored ColorFrame, one from the
 * desktop's download folder. registerDefaults() turns that list into a hash and passes it to the
 * same Defaults object that was read.
 */
#include "platform/Settings.h"

#include "platform/Defaults.h"
#include "platform/TildePath.h"

#include <QCoreApplication>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

// Stands outside namespace Settings because its enum does: an unqualified call finds the overload
// through the namespace of the argument's type. The value passed is ignored.
std::span<const StoredText<SettingsPane>> storedTexts(SettingsPane)
{
    // The returned span owns nothing, so the array must be static; a plain local one would be gone
    // once the function returns.
    static constexpr StoredText<SettingsPane> texts[]{
        {SettingsPane::General, "general"_L1},     {SettingsPane::Appearance, "appearance"_L1},
        {SettingsPane::Passwords, "passwords"_L1}, {SettingsPane::Snippets, "snippets"_L1},
        {SettingsPane::Files, "files"_L1},
    };
    return texts;
}

namespace Settings {

std::span<const StoredText<ServerColorPlace>> storedTexts(ServerColorPlace)
{
    static constexpr StoredText<ServerColorPlace> texts[]{
        {ServerColorPlace::Frame, "frame"_L1},
        {ServerColorPlace::Title, "title"_L1},
        {ServerColorPlace::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<OpenPlace>> storedTexts(OpenPlace)
{
    static constexpr StoredText<OpenPlace> texts[]{
        {OpenPlace::Window, "window"_L1},
        {OpenPlace::Tab, "tab"_L1},
    };
    return texts;
}

std::span<const StoredText<CursorChoice>> storedTexts(CursorChoice)
{
    // Shape and blinking share one text. The array takes its size from its rows, so the compiler
    // does not report an enumerator left without one.
    static constexpr StoredText<CursorChoice> texts[]{
        {CursorChoice::BlinkBlock, "blinkBlock"_L1},
        {CursorChoice::SteadyBlock, "steadyBlock"_L1},
        {CursorChoice::BlinkBar, "blinkBar"_L1},
        {CursorChoice::SteadyBar, "steadyBar"_L1},
        {CursorChoice::BlinkUnderline, "blinkUnderline"_L1},
        {CursorChoice::SteadyUnderline, "steadyUnderline"_L1},
    };
    return texts;
}

std::span<const StoredText<LinkClick>> storedTexts(LinkClick)
{
    static constexpr StoredText<LinkClick> texts[]{
        {LinkClick::Modifier, "modifier"_L1},
        {LinkClick::Hover, "hover"_L1},
        {LinkClick::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<BellChoice>> storedTexts(BellChoice)
{
    static constexpr StoredText<BellChoice> texts[]{
        {BellChoice::Sound, "sound"_L1},
        {BellChoice::Visual, "visual"_L1},
        {BellChoice::Both, "both"_L1},
        {BellChoice::None, "none"_L1},
    };
    return texts;
}

// A text has to be unique only within its own table: "both" also stands for BellChoice::Both, and
// "files" for a settings pane.
std::span<const StoredText<WindowShows>> storedTexts(WindowShows)
{
    static constexpr StoredText<WindowShows> texts[]{
        {WindowShows::Terminal, "terminal"_L1},
        {WindowShows::Both, "both"_L1},
        {WindowShows::Files, "files"_L1},
    };
    return texts;
}

std::span<const StoredText<FilesPlace>> storedTexts(FilesPlace)
{
    static constexpr StoredText<FilesPlace> texts[]{
        {FilesPlace::Right, "right"_L1},
        {FilesPlace::Left, "left"_L1},
    };
    return texts;
}

std::span<const StoredText<LocalFiles>> storedTexts(LocalFiles)
{
    static constexpr StoredText<LocalFiles> texts[]{
        {LocalFiles::Side, "side"_L1},
        {LocalFiles::Above, "above"_L1},
        {LocalFiles::Off, "off"_L1},
    };
    return texts;
}

std::span<const StoredText<FilesStartIn>> storedTexts(FilesStartIn)
{
    static constexpr StoredText<FilesStartIn> texts[]{
        {FilesStartIn::Terminal, "terminal"_L1},
        {FilesStartIn::Home, "home"_L1},
    };
    return texts;
}

std::span<const StoredText<DoubleClick>> storedTexts(DoubleClick)
{
    static constexpr StoredText<DoubleClick> texts[]{
        {DoubleClick::Download, "download"_L1},
        {DoubleClick::Edit, "edit"_L1},
        {DoubleClick::App, "app"_L1},
    };
    return texts;
}

std::span<const StoredText<Scheme>> storedTexts(Scheme)
{
    // Here the text cannot be derived from the enumerator's name. With another text in the first
    // row, a stored "mac" would match no row.
    static constexpr StoredText<Scheme> texts[]{
        {Scheme::System, "mac"_L1},
        {Scheme::Light, "light"_L1},
        {Scheme::Dark, "dark"_L1},
    };
    return texts;
}

std::span<const StoredText<WhenExisting>> storedTexts(WhenExisting)
{
    static constexpr StoredText<WhenExisting> texts[]{
        {WhenExisting::Ask, "ask"_L1},     {WhenExisting::Replace, "replace"_L1},
        {WhenExisting::Newer, "newer"_L1}, {WhenExisting::Size, "size"_L1},
        {WhenExisting::Skip, "skip"_L1},
    };
    return texts;
}

// The context has to equal the one in the header's QT_TRANSLATE_NOOP marks, or the lookup misses.
// Without a translation, Qt returns the label itself.
QString translatedLabel(const char *label)
{
    return QCoreApplication::translate("Settings", label);
}

namespace {

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR), "~/Downloads"
// unless the user chose another; with "~" for the home folder, as a user would write it.
QString downloadFolder()
{
    // Qt returns an empty string when it cannot determine the location; the descriptor's own
    // fallback then takes its place.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QString(FilesDownloadFolder.fallback) : TildePath::abbreviate(folder);
}

// A setting's default as it is registered: in the form get() reads and set() writes.
template <typename T> QPair<QString, QVariant> row(const Setting<T> &setting)
{
    // Only the branch that fits T is compiled, so numbers and switches need no storedTexts()
    // table. For example, OpenIn gives "openIn" with the text "window", while KeepAlive gives
    // "keepAlive" with the number 30. The explicit QString makes the variant hold a QString,
    // whatever form the descriptor keeps its text in.
    if constexpr (std::is_enum_v<T>)
        return {setting.key, QVariant(SettingText::encode(setting.fallback))};
    else if constexpr (std::is_same_v<T, QString>)
        return {setting.key, QVariant(QString(setting.fallback))};
    else
        return {setting.key, QVariant::fromValue(setting.fallback)};
}

} // namespace

// Reads settings but writes nothing to it. ColorFrame gets no row, so registering the result does
// not feed back into the value read here.
Table defaults(const Defaults &settings)
{
    // A stored "colorFrame" of false (the older switch for the coloured frame) keeps the
    // colour in the title bar only; anything else shows the frame.
    const QVariant colorFrame = settings.object(ColorFrame);
    // The value may be a real bool or a text, as settings kept in a text file come back as
    // strings. A bool false and the text "false" both turn the frame off; an absent value, true,
    // "0" or "False" leaves it on.
    const bool frameOff = colorFrame.isValid() && (colorFrame.typeId() == QMetaType::Bool
                                                       ? !colorFrame.toBool()
                                                       : colorFrame.toString() == "false"_L1);
    const ServerColorPlace serverColor = frameOff ? ServerColorPlace::Title : ServerColor.fallback;

    // A setting missing from this list gets no registered default, even if its descriptor has a
    // fallback. ServerColor and FilesDownloadFolder are spelled out because row() would register
    // their fixed fallbacks instead of the values worked out here.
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

// Takes ColorFrame and the download folder as they are at the time of the call; later changes to
// either reach the registered defaults only through another call.
void registerDefaults(Defaults &settings)
{
    QVariantHash fallbacks;
    // Built before the hash is filled, so that its size is known for the reservation. The order of
    // the rows is lost in the hash.
    const Table table = defaults(settings);
    fallbacks.reserve(table.size());
    for (const auto &[key, value] : table)
        fallbacks.insert(key, value);
    settings.registerDefaults(fallbacks);
}

} // namespace Settings
