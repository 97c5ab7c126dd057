/*
 * Pairs each choice of the file settings with the text it is stored as, and builds the table of
 * their registered defaults. The argument of a storedTexts overload only selects the enum by its
 * type; its value is not read. The download folder's default is looked up while the table is
 * built, the others come from their constants.
 */
#include "files/FilesSettings.h"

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
    // writableLocation() gives an empty string when it cannot determine the folder.
    return folder.isEmpty() ? QString(FilesDownloadFolder.fallback) : TildePath::abbreviate(folder);
}

} // namespace

std::span<const StoredText<FilesPlace>> storedTexts(FilesPlace)
{
    // Static, because the returned span only points at the array and must stay valid after the
    // return.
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

Table filesDefaults()
{
    // The column layouts, split shares and FilesCompare have no row here. The download folder's
    // row is spelled out because its default is known only at run time.
    return {
        row(FilesSide),
        row(FilesLocal),
        row(FilesStart),
        row(FilesHiddenLocal),
        row(FilesHiddenServer),
        row(FilesFoldersFirstLocal),
        row(FilesFoldersFirstServer),
        {FilesDownloadFolder.key, QVariant(downloadFolder())},
        row(FilesReveal),
        row(FilesConfirmDelete),
        row(FilesDoubleClick),
        row(FilesFilters),
        row(FilesHideFiltered),
    };
}

} // namespace Settings
