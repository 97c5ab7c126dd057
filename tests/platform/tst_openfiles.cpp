/*
 * Checks which files FileManager hands on to be opened and which it refuses, and what it says when
 * it refuses. The tests build files, links or nothing at all in a temporary folder, put an
 * OpenerOverride in the opener's place, call open, and compare its answer with what the override
 * received. An answer is an optional text: empty means the file was handed over, otherwise it
 * holds the reason. The largest test is driven by a table whose rows vary name, content and mode
 * separately, so that pairs of rows show which of them decides.
 */
#include "platform/FileManager.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

namespace {

// Only Text uses the bytes a row gives. The other kinds make their own content or have none, so
// their rows pass an empty array.
enum class Content { Text, Program, Picture, Fifo, Folder };

// Writes the file of a case: text as given, a copy of a real program, a real PNG.
bool make(const QString &path, Content content, const QByteArray &text)
{
    switch (content) {
    case Content::Text: {
        QFile file(path);
        // A short write counts as a failure, so no case goes on with part of its text. Empty text
        // passes as 0 == 0 and leaves an empty file.
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }
    case Content::Program:
        // The copy takes over the permissions of its source, so the mode a row asks for has to be
        // set afterwards by the test.
        return QFile::copy(QStringLiteral("/bin/true"), path);
    case Content::Picture: {
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The format is given outright, so the extension in the path has no say in what is
        // written.
        return picture.save(path, "PNG");
    }
    case Content::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    case Content::Folder:
        return QDir().mkdir(path);
    }
    return false;
}

} // namespace

// Lets addColumn and QFETCH carry a Content inside a QVariant. It has to stand at global scope,
// after the enum is defined.
Q_DECLARE_METATYPE(Content)

class TestOpenFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesWhatWouldRun_data()
    {
        // The values streamed into each row follow the order of these columns, and the test
        // fetches them by these names. Modes are octal, as chmod takes them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<Content>("content");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opened");
        // Two rows share these bytes, one named tool.desktop and one named readme, so the second
        // can only be refused for its content.
        const QByteArray launcher =
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=touch /tmp/launched\n";
        QTest::newRow("desktop entry")
            << "tool.desktop" << Content::Text << launcher << 0644 << false;
        QTest::newRow("desktop entry without its extension")
            << "readme" << Content::Text << launcher << 0644 << false;
        // With 0644 nobody may execute the copy, so the refusal has to come from what the file is,
        // not from its mode.
        QTest::newRow("ELF program, no execute bit")
            << "true" << Content::Program << QByteArray() << 0644 << false;
        QTest::newRow("ELF program") << "true" << Content::Program << QByteArray() << 0755 << false;
        QTest::newRow("ELF program named like a picture")
            << "photo.png" << Content::Program << QByteArray() << 0644 << false;
        QTest::newRow("sh script") << "run.sh" << Content::Text
                                   << QByteArray("#!/bin/sh\ntouch /tmp/ran\n") << 0644 << false;
        // 0645 is rw-r--r-x: only others may execute it. The same words under the same name are
        // opened with 0600 further down, so the execute bit alone makes the difference.
        QTest::newRow("text with an execute bit for others")
            << "notes.txt" << Content::Text << QByteArray("just words\n") << 0645 << false;
        QTest::newRow("text with an execute bit for its owner")
            << "notes.txt" << Content::Text << QByteArray("just words\n") << 0744 << false;
        // Opening a FIFO for reading normally waits for a writer, and none comes here, so a check
        // that did so would hang this row.
        QTest::newRow("FIFO") << "pipe" << Content::Fifo << QByteArray() << 0644 << false;
        QTest::newRow("folder") << "folder" << Content::Folder << QByteArray() << 0755 << false;
        QTest::newRow("json") << "data.json" << Content::Text << QByteArray("{\"a\": [1, 2]}\n")
                              << 0644 << true;
        // A "#!" line alone does not refuse a file: this one is opened with 0644, while the sh
        // script above is refused with the same mode.
        QTest::newRow("python") << "tool.py" << Content::Text
                                << QByteArray("#!/usr/bin/env python3\nprint('hi')\n") << 0644
                                << true;
        QTest::newRow("javascript")
            << "page.js" << Content::Text << QByteArray("console.log('hi');\n") << 0644 << true;
        QTest::newRow("png") << "picture.png" << Content::Picture << QByteArray() << 0644 << true;
        QTest::newRow("plain text")
            << "notes.txt" << Content::Text << QByteArray("just words\n") << 0600 << true;
        // There is no content to judge, and the file is still opened.
        QTest::newRow("empty text") << "empty.txt" << Content::Text << QByteArray() << 0600 << true;
        QTest::newRow("text without an extension")
            << "README" << Content::Text << QByteArray("just words\n") << 0600 << true;
        QTest::newRow("pdf") << "paper.pdf" << Content::Text
                             << QByteArray(
                                    "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n")
                             << 0644 << true;
        // The 4 signature bytes and 18 zeros make 22 bytes. The row for app.apk below has the same
        // bytes and mode and is refused, so there the name decides.
        QTest::newRow("zip archive")
            << "bundle.zip" << Content::Text << QByteArray("PK\x05\x06" + QByteArray(18, '\0'))
            << 0644 << true;
        QTest::newRow("script with an execute bit")
            << "tool" << Content::Text << QByteArray("#!/bin/sh\ntouch /tmp/ran\n") << 0755
            << false;

        // What their handlers start, run or install, whatever their content reads as.
        QTest::newRow("java launch file")
            << "app.jnlp" << Content::Text
            << QByteArray("<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\" codebase=\"http://x/\">"
                          "<application-desc main-class=\"Main\"/></jnlp>\n")
            << 0644 << false;
        // The length is given because the data holds zero bytes: without it the array would end at
        // the first one and keep only "L" of the 20 bytes. The rpm and unknown binary rows do the
        // same with 12 and 8.
        QTest::newRow("windows shortcut")
            << "start.lnk" << Content::Text
            << QByteArray("L\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0F", 20) << 0644 << false;
        QTest::newRow("internet shortcut")
            << "site.url" << Content::Text << QByteArray("[InternetShortcut]\nURL=file:///bin/sh\n")
            << 0644 << false;
        QTest::newRow("debian package")
            << "tool.deb" << Content::Text
            << QByteArray(
                   "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n")
            << 0644 << false;
        QTest::newRow("rpm package")
            << "tool.rpm" << Content::Text << QByteArray("\xed\xab\xee\xdb\x03\0\0\x01tool", 12)
            << 0644 << false;
        QTest::newRow("flatpak reference")
            << "app.flatpakref" << Content::Text
            << QByteArray("[Flatpak Ref]\nName=org.example.App\nUrl=https://example.org/repo\n")
            << 0644 << false;
        QTest::newRow("android package")
            << "app.apk" << Content::Text << QByteArray("PK\x05\x06" + QByteArray(18, '\0')) << 0644
            << false;
        QTest::newRow("vbscript") << "run.vbs" << Content::Text
                                  << QByteArray("WScript.Echo \"hi\"\r\n") << 0644 << false;
        QTest::newRow("batch file") << "run.bat" << Content::Text
                                    << QByteArray("@echo off\r\necho hi\r\n") << 0644 << false;
        QTest::newRow("command script") << "run.cmd" << Content::Text
                                        << QByteArray("@echo off\r\necho hi\r\n") << 0644 << false;
        QTest::newRow("powershell script")
            << "run.ps1" << Content::Text << QByteArray("Write-Host hi\r\n") << 0644 << false;
        QTest::newRow("html application")
            << "run.hta" << Content::Text
            << QByteArray("<html><head><script>alert(1)</script></head></html>\n") << 0644 << false;
        QTest::newRow("unknown binary")
            << "blob" << Content::Text << QByteArray("\x01\x02\x03\xff\xfe\0\0\x7f", 8) << 0644
            << false;
    }

    void refusesWhatWouldRun()
    {
        QFETCH(QString, name);
        QFETCH(Content, content);
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(make(path, content, text));
        // Sets the exact mode of the row, whatever the umask or the copied program left. A FIFO
        // keeps the mode that mkfifo gave it.
        if (content != Content::Fifo)
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        // Declared before the override, so it is destroyed after it and the lambda's reference
        // stays valid.
        QList<QUrl> handed;
        const FileManager::OpenerOverride seam([&handed](const QUrl &url) {
            handed.append(url);
            // True tells open that a handler took the file; noHandler covers the other answer.
            return true;
        });
        // Asked before open, with the override already in place: if openRefusal itself handed the
        // file over, the list checked below would hold an entry too many.
        const std::optional<QString> refusal = FileManager::openRefusal(path);
        const std::optional<QString> notOpened = FileManager::open(path);

        QCOMPARE(!refusal.has_value(), opened);
        // Both calls must agree to the letter: the same reason for a refused file, no reason for
        // an opened one.
        QCOMPARE(notOpened, refusal);
        if (opened) {
            // Exactly one entry, and it is the local file's own URL.
            QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
        } else {
            QVERIFY(handed.isEmpty());
            // The dereference is sound because the first comparison has already left the test if a
            // refused row came without a reason.
            QVERIFY2(refusal->contains(name), qPrintable(*refusal));
        }
    }

    // A link is judged by what it leads to.
    void followsLinks_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("opened");
        QTest::newRow("to a script") << QByteArray("run.sh") << false;
        QTest::newRow("to data") << QByteArray("data.json") << true;
    }

    void followsLinks()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        // Both targets exist in both rows and neither gets a chmod, so the rows differ only in
        // where the link leads.
        QVERIFY(make(dir.filePath(QStringLiteral("run.sh")), Content::Text, "#!/bin/sh\n"));
        QVERIFY(make(dir.filePath(QStringLiteral("data.json")), Content::Text, "{}\n"));
        // The link is named like plain text, so judging it by its own name would let the script
        // through.
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(dir.filePath(QString::fromUtf8(target)), link));
        QList<QUrl> handed;
        const FileManager::OpenerOverride seam([&handed](const QUrl &url) {
            handed.append(url);
            return true;
        });
        QCOMPARE(!FileManager::open(link).has_value(), opened);
        QCOMPARE(handed.size(), opened ? 1 : 0);
    }

    void gone()
    {
        QTemporaryDir dir;
        bool called = false;
        // The assignment is also the return value, so the override notes the call and reports
        // success at once.
        const FileManager::OpenerOverride seam([&called](const QUrl &) { return called = true; });
        const std::optional<QString> why =
            FileManager::open(dir.filePath(QStringLiteral("gone.txt")));
        // A missing file gives a reason, and the opener is not reached.
        QVERIFY(why.has_value());
        QVERIFY(!called);
    }

    // A handler that does not take the file is said, not silent.
    void noHandler()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(make(path, Content::Text, "words\n"));
        // The file itself is acceptable, so the reason expected below can only come from the
        // opener's false.
        const FileManager::OpenerOverride seam([](const QUrl &) { return false; });
        const std::optional<QString> why = FileManager::open(path);
        QVERIFY(why.has_value());
        QVERIFY(why->contains(QStringLiteral("notes.txt")));
    }
};

// A core application is enough here: QImage, unlike QPixmap, works without a GUI application.
QTEST_GUILESS_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
