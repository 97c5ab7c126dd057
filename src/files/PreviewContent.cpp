#include "files/PreviewContent.h"

#include "platform/FileManager.h"
#include "platform/Text.h"
#include "remote/ReadingPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("PreviewContent", text);
}

// Fills the information that every page kind may show, from what the file is now.
void describe(PreviewPage &page, const QString &path, const QMimeType &type)
{
    page.kindName = type.comment();
    page.iconName = type.iconName();
    page.genericIconName = type.genericIconName();
    const QFileInfo info(path);
    page.modified = info.lastModified();
    if (info.isFile())
        page.size = info.size();
}

PreviewPage information(PreviewPage page, const QString &path, const QMimeType &type,
                        const QString &reason = {})
{
    page.kind = PreviewPage::Kind::Information;
    page.reason = reason;
    describe(page, path, type);
    page.openRefusal = FileManager::openRefusal(path);
    return page;
}

// The image formats this build reads, by the file's extension; content decides otherwise.
QByteArray formatHint(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return QImageReader::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

// The text with a line break after every lineLimit characters of a line, never inside a
// character outside the basic plane.
QString brokenLines(const QString &text)
{
    QString lines;
    lines.reserve(text.size() + text.size() / PreviewContent::lineLimit);
    qsizetype run = 0;
    for (const QChar c : text) {
        if (run >= PreviewContent::lineLimit && c != QLatin1Char('\n') && !c.isLowSurrogate()) {
            lines.append(QLatin1Char('\n'));
            run = 0;
        }
        lines.append(c);
        run = c == QLatin1Char('\n') ? 0 : run + 1;
    }
    return lines;
}

} // namespace

namespace PreviewContent {

PreviewPage page(const QString &path)
{
    PreviewPage page;
    page.name = shownName(QFileInfo(path).fileName());
    const QMimeDatabase types;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        page.reason = translated(QT_TRANSLATE_NOOP("PreviewContent", "The file no longer exists."));
        return page;
    }
    // Not opened at all unless regular: opening a device can act on it, and reading a FIFO
    // waits for a writer.
    if (!S_ISREG(status.st_mode))
        return information(page, path, types.mimeTypeForFile(path));
    // Non-blocking, and checked again once open: the file may have been replaced meanwhile.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const QString reason =
            translated(QT_TRANSLATE_NOOP("PreviewContent", "The file can't be read: %1"))
                .arg(QString::fromLocal8Bit(::strerror(errno)));
        return information(page, path, types.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                           reason);
    }
    QFile file;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return information(page, path, types.mimeTypeForFile(path));
    }

    {
        QImageReader reader(&file, formatHint(path));
        if (reader.canRead()) {
            // The reader's allocation limit stays: a picture that would need more is refused
            // rather than filling the memory.
            QImage image = reader.read();
            if (image.isNull()) {
                const QString reason =
                    translated(
                        QT_TRANSLATE_NOOP("PreviewContent", "The picture can't be shown: %1"))
                        .arg(reader.errorString());
                file.close();
                return information(
                    page, path, types.mimeTypeForFile(path, QMimeDatabase::MatchExtension), reason);
            }
            page.kind = PreviewPage::Kind::Image;
            page.image = std::move(image);
            describe(page, path, types.mimeTypeForFile(path));
            return page;
        }
    }

    if (!file.seek(0)) {
        return information(
            page, path, types.mimeTypeForFile(path),
            translated(QT_TRANSLATE_NOOP("PreviewContent", "The file can't be read: %1"))
                .arg(file.errorString()));
    }
    const QByteArray head = file.read(textLimit);
    const bool cut = !file.atEnd();
    file.close();
    const QMimeType type = types.mimeTypeForFileNameAndData(path, head);
    const bool binary = head.left(binaryProbe).contains('\0');
    if (binary || !(type.inherits(QStringLiteral("text/plain"))))
        return information(page, path, type);

    page.kind = PreviewPage::Kind::Text;
    // A character cut by the limit stays in the decoder and is not shown half.
    QStringDecoder decoder(QStringDecoder::Utf8);
    page.text = brokenLines(decoder.decode(head));
    page.cut = cut;
    describe(page, path, type);
    return page;
}

QFuture<PreviewPage> read(const QString &path)
{
    return QtConcurrent::run(&localFilesPool(), [path] { return page(path); });
}

QString shownName(const QString &name)
{
    return Text::withoutInvisibleControls(name);
}

QString elidedName(const QString &name, qsizetype length)
{
    const QString shown = shownName(name);
    if (shown.size() <= length || length < 3)
        return shown;
    qsizetype tail = (length - 1) / 3;
    qsizetype head = length - 1 - tail;
    // Never half of a character outside the basic plane.
    if (shown.at(head - 1).isHighSurrogate())
        --head;
    if (shown.at(shown.size() - tail).isLowSurrogate())
        --tail;
    return shown.left(head) + QChar(0x2026) + shown.right(tail);
}

} // namespace PreviewContent
