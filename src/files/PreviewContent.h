#pragma once

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QString>
#include <optional>

// What the preview window shows of one local file: the picture, the head of a text, or an
// information page. Decided by reading the file, which may be slow (a large file, a network
// mount): off the main thread.
struct PreviewPage {
    enum class Kind { Image, Text, Information };

    Kind kind = Kind::Information;
    // The file's own name (a link's, not its target's), as one line: invisible controls
    // removed.
    QString name;
    // Image: the picture at its own size.
    QImage image;
    // Text: the head of the file, decoded as UTF-8 (U+FFFD for what is not), without a
    // character cut at the end; cut says whether the file goes on past it. A line longer than
    // lineLimit is broken into lines of that length: a text view lays out a line whole, and
    // a megabyte on one line (minified code, a log without breaks) would hold it for a minute.
    QString text;
    bool cut = false;
    // Information: why the picture or text is not shown (empty when the type simply has no
    // preview), the type's description and icon names, size (regular files) and date.
    QString reason;
    QString kindName;
    QString iconName;
    QString genericIconName;
    std::optional<qint64> size;
    QDateTime modified;
    // Information: why the file may not be opened as a document, when it may not (nothing
    // for a file that is gone).
    std::optional<QString> openRefusal;
};

namespace PreviewContent {

// How much of a text file is read and shown.
inline constexpr qint64 textLimit = 1024 * 1024;
// The longest line shown as one.
inline constexpr qsizetype lineLimit = 4096;
// A NUL within this many first bytes makes a file binary.
inline constexpr qint64 binaryProbe = 8 * 1024;

// The page of the local file at `path`, after links: only a regular file is read (a FIFO,
// socket or device could block for ever or act on being opened). Blocks; any thread.
PreviewPage page(const QString &path);

// The same on the local files' threads.
QFuture<PreviewPage> read(const QString &path);

// A file name as one line: invisible controls removed.
QString shownName(const QString &name);

// The shown name cut in the middle with "…" past `length` characters, so that its start and
// its extension both stay (a window title).
QString elidedName(const QString &name, qsizetype length = 80);

} // namespace PreviewContent
