/*
 * Makes files of different sorts in a temporary folder and checks the preview page that
 * PreviewContent builds from each. make() turns a Made value into a file, pipe or link, with the
 * picture helpers supplying PNG bytes. whichPage() goes through the future that read() returns,
 * textHead() calls page() directly, and names() checks elidedName() without any file. The long
 * texts are sized from PreviewContent's own limits, so their rows move with those constants.
 */
#include "files/PreviewContent.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>

namespace {

// What make() puts at the path. The bytes column matters for Bytes alone, and Deleted leaves
// nothing there.
enum class Made { Bytes, Picture, TruncatedPicture, HugePicture, Fifo, LinkToFolder, Deleted };

QByteArray pngOf(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // A QImage made from a size starts with uninitialised pixels, so it is filled before saving.
    picture.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The checksum that PNG puts at the end of each chunk, worked out bit by bit. A wrong one would
// make hugePng() a damaged file instead of one refused for its size.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        // The cast keeps a byte above 0x7f from being sign-extended where char is signed, which
        // would disturb the upper 24 bits.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. The 13 bytes of IHDR
// data thus make a chunk of 4 + 4 + 13 + 4 = 25 bytes.
QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    QByteArray check(4, '\0');
    qToBigEndian(crc32(type + data), check.data());
    return length + type + data + check;
}

// A well-formed PNG that says it is 40000 × 40000 pixels (over 6 GB decoded).
QByteArray hugePng()
{
    // Width and height take the first eight bytes, big-endian; the bytes not set below stay zero.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(40000), header.data());
    qToBigEndian(quint32(40000), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 6; // RGBA
    // The explicit lengths matter: the IDAT data contains zero bytes, and a plain C string would
    // end at the first.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// Returns false when any step fails, so a test stops at its QVERIFY instead of judging a file that
// was not made properly.
bool make(const QString &path, Made made, const QByteArray &bytes)
{
    switch (made) {
    case Made::Bytes:
    case Made::Picture:
    case Made::TruncatedPicture:
    case Made::HugePicture: {
        // A truncated picture keeps 200 bytes. Signature and IHDR chunk need only 8 + 25 = 33, so
        // it still starts as a proper PNG and breaks off later.
        QByteArray content = bytes;
        if (made == Made::Picture)
            content = pngOf(QSize(30, 20));
        else if (made == Made::TruncatedPicture)
            content = pngOf(QSize(300, 200)).left(200);
        else if (made == Made::HugePicture)
            content = hugePng();
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    case Made::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Made::LinkToFolder:
        // The folder is made beside the link, as "folder.target" for "folder".
        return QDir().mkdir(path + QStringLiteral(".target")) &&
               QFile::link(path + QStringLiteral(".target"), path);
    case Made::Deleted:
        return true;
    }
    // Not reached for the values above; one added to Made without a case would fail the test here.
    return false;
}

} // namespace

// Lets the test table store these types in its columns. The macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(Made)
Q_DECLARE_METATYPE(PreviewPage::Kind)

class TestPreviewContent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whichPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Made>("made");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PreviewPage::Kind>("kind");
        QTest::addColumn<bool>("reason");
        using Kind = PreviewPage::Kind;
        QTest::newRow("png") << "picture.png" << Made::Picture << QByteArray() << Kind::Image
                             << false;
        // Here and in "binary with a NUL" the content decides, not the name: a picture without an
        // extension is an Image, and a .txt file with a NUL is not Text.
        QTest::newRow("png without its extension")
            << "picture" << Made::Picture << QByteArray() << Kind::Image << false;
        QTest::newRow("UTF-8 text")
            << "notes.txt" << Made::Bytes << QByteArray("Grüße, 東京\n") << Kind::Text << false;
        QTest::newRow("text without an extension")
            << "README" << Made::Bytes << QByteArray("plain words\n") << Kind::Text << false;
        QTest::newRow("shell script")
            << "run.sh" << Made::Bytes << QByteArray("#!/bin/sh\necho hi\n") << Kind::Text << false;
        // The length 7 keeps the NUL and the "def" behind it.
        QTest::newRow("binary with a NUL")
            << "data.txt" << Made::Bytes << QByteArray("abc\0def", 7) << Kind::Information << false;
        QTest::newRow("FIFO") << "pipe" << Made::Fifo << QByteArray() << Kind::Information << false;
        QTest::newRow("link to a folder")
            << "folder" << Made::LinkToFolder << QByteArray() << Kind::Information << false;
        QTest::newRow("truncated png")
            << "broken.png" << Made::TruncatedPicture << QByteArray() << Kind::Information << true;
        QTest::newRow("png over the allocation limit")
            << "huge.png" << Made::HugePicture << QByteArray() << Kind::Information << true;
        QTest::newRow("deleted file")
            << "gone.txt" << Made::Deleted << QByteArray() << Kind::Information << true;
    }

    void whichPage()
    {
        QFETCH(QString, name);
        QFETCH(Made, made);
        QFETCH(QByteArray, bytes);
        QFETCH(PreviewPage::Kind, kind);
        QFETCH(bool, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(make(path, made, bytes));

        QFuture<PreviewPage> reading = PreviewContent::read(path);
        reading.waitForFinished();
        const PreviewPage page = reading.result();

        QCOMPARE(page.kind, kind);
        QCOMPARE(page.name, name);
        // True exactly when a reason is present and expected, or absent and not expected: with
        // reason true, isEmpty() has to be false.
        QVERIFY2(page.reason.isEmpty() != reason, qPrintable(page.reason));
        if (kind == PreviewPage::Kind::Text)
            QCOMPARE(page.text, QString::fromUtf8(bytes));
        if (kind == PreviewPage::Kind::Image)
            QCOMPARE(page.image.size(), QSize(30, 20));
        if (made == Made::Deleted)
            QVERIFY(!page.size.has_value());
        if (made == Made::LinkToFolder || made == Made::Fifo)
            QVERIFY(!page.kindName.isEmpty());
    }

    // Only the first megabyte is read; a character that the limit cuts is left out, not
    // shown as a replacement mark, and what is not UTF-8 shows as one.
    void textHead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const qint64 limit = PreviewContent::textLimit;
        // The literal is split because "\xffb" would be read as one hex escape.
        QTest::newRow("short") << QByteArray("a\xff"
                                             "b\n")
                               << QStringLiteral("a\uFFFDb\n") << false;
        // Lines of 64 bytes, 16384 of them.
        const QByteArray lines = QByteArray(63, 'x').append('\n').repeated(limit / 64);
        QTest::newRow("exactly the limit") << lines << QString::fromLatin1(lines) << false;
        // "é" is two bytes in UTF-8. After limit - 1 bytes its first byte is the last one read and
        // its second is past the limit, so the whole character goes.
        QTest::newRow("past the limit, a character across it")
            << lines.left(limit - 1) + QByteArray("é and more")
            << QString::fromLatin1(lines.left(limit - 1)) << true;
        const qsizetype longest = PreviewContent::lineLimit;
        // A run of 2 × longest + 5 characters shows as lines of longest, longest and 5. Breaks are
        // added but nothing is lost, so cut stays false.
        QTest::newRow("a line too long to lay out")
            << QByteArray(longest * 2 + 5, 'y') + QByteArray("\nshort\n")
            << QString(longest, u'y') + u'\n' + QString(longest, u'y') + u'\n' + QString(5, u'y') +
                   QStringLiteral("\nshort\n")
            << false;
        // The emoji is two UTF-16 units, and a break after exactly longest units would split it.
        // The line runs to longest + 1 units instead, and "z" starts the next.
        QTest::newRow("broken beside a character, not inside it")
            << QByteArray(longest - 1, 'y') + QByteArray("\xF0\x9F\x98\x80z")
            << QString(longest - 1, u'y') + QStringLiteral("\U0001F600\nz") << false;
        // The NUL is the first byte after the probed ones, so it no longer makes the file binary.
        QTest::newRow("a NUL past the probe is text")
            << lines.left(PreviewContent::binaryProbe) + QByteArray("\0y", 2)
            << QString::fromLatin1(lines.left(PreviewContent::binaryProbe)) + QChar(0) + u'y'
            << false;
    }

    void textHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        QVERIFY(make(path, Made::Bytes, bytes));
        const PreviewPage page = PreviewContent::page(path);
        QCOMPARE(page.kind, PreviewPage::Kind::Text);
        QCOMPARE(page.cut, cut);
        // Comparing sizes first gives a short, readable failure; the texts can be a megabyte long.
        QCOMPARE(page.text.size(), text.size());
        QVERIFY(page.text == text);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup stays") << "a & <b>b</b>.txt" << 80 << "a & <b>b</b>.txt";
        // Escape, direction override and newline are removed, but "[31m" is printable and stays.
        QTest::newRow("controls go") << "evil\x1b[31m\u202Etxt.exe\n" << 80 << "evil[31mtxt.exe";
        // Eight characters, the ellipsis and ".gz" make exactly 12.
        QTest::newRow("long, cut in the middle")
            << "abcdefghijklmnopqrstuvwxyz.tar.gz" << 12 << QStringLiteral("abcdefgh\u2026.gz");
        // The eighth unit would be the first half of an emoji, so the head stops at seven: 7 + 1 +
        // 3 = 11 units, one under the limit.
        QTest::newRow("never half a character") << QStringLiteral("abcdefg\U0001F600xyz\U0001F600z")
                                                << 12 << QStringLiteral("abcdefg\u2026\U0001F600z");
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, length);
        QFETCH(QString, shown);
        QCOMPARE(PreviewContent::elidedName(name, length), shown);
    }
};

// Images and files need no QGuiApplication here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPreviewContent)
#include "tst_previewcontent.moc"
