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

} // namespace

std::span<const StoredText<WhenExisting>> storedTexts(WhenExisting)
{
    static constexpr StoredText<WhenExisting> texts[]{
        {WhenExisting::Ask, "ask"_L1},     {WhenExisting::Replace, "replace"_L1},
        {WhenExisting::Newer, "newer"_L1}, {WhenExisting::Size, "size"_L1},
        {WhenExisting::Skip, "skip"_L1},
    };
    return texts;
}

Table transferDefaults()
{
    return {
        row(FilesAskWhere),     {FilesDownloadFolder.key, QVariant(downloadFolder())},
        row(FilesReveal),       row(FilesKeepDates),
        row(FilesExisting),     row(FilesSimultaneous),
        row(FilesLogTransfers),
    };
}

} // namespace Settings
