/*
 * Checks how file lists pass in and out of QMimeData. Each row of read_data() fills a fresh object
 * in read() with a URL list, a GNOME payload or both, and compares the paths that LocalFiles::read
 * finds there. The write test goes the other way: it pins the exact text and GNOME bytes, then
 * feeds them back through the reader to show that paths survive the round trip.
 */
#include "files/LocalFiles.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

// Local files on the clipboard and in drags: what file managers write is read back as local
// paths, and what we write is what they read.
class TestLocalFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QByteArray>("gnome");
        QTest::addColumn<QStringList>("paths");
        const QUrl a = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"));
        const QUrl b = QUrl::fromLocalFile(QStringLiteral("/tmp/ü/b"));
        QTest::newRow("files") << QList<QUrl>{a, b} << QByteArray()
                               << QStringList{"/tmp/a b.txt", "/tmp/ü/b"};
        // The usable ones go.
        QTest::newRow("web and broken among files")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.com/x")), a, QUrl(), b,
                           QUrl(QStringLiteral("file:"))}
            << QByteArray() << QStringList{"/tmp/a b.txt", "/tmp/ü/b"};
        // The payload is a verb line followed by percent-encoded URLs. %20 is the space and %C3%BC
        // the two UTF-8 bytes of ü, so the paths equal those of the "files" row.
        QTest::newRow("a GNOME copy")
            << QList<QUrl>{} << QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/%C3%BC/b")
            << QStringList{"/tmp/a b.txt", "/tmp/ü/b"};
        // Nothing here removes the originals of a cut.
        QTest::newRow("a GNOME cut, with a web address")
            << QList<QUrl>{} << QByteArray("cut\nhttps://example.com/x\nfile:///tmp/a%20b.txt\n")
            << QStringList{"/tmp/a b.txt"};
        // The two formats name different files, so merging them or preferring the wrong one would
        // show up.
        QTest::newRow("URLs win over a GNOME copy")
            << QList<QUrl>{b} << QByteArray("copy\nfile:///tmp/a%20b.txt")
            << QStringList{"/tmp/ü/b"};
        // A verb with no URL after it must not be taken for a path.
        QTest::newRow("a GNOME line alone") << QList<QUrl>{} << QByteArray("copy") << QStringList();
    }
    void read()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QByteArray, gnome);
        QFETCH(QStringList, paths);
        QMimeData data;
        // An empty column leaves the format out altogether instead of setting it to an empty
        // value.
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!gnome.isEmpty())
            data.setData(QLatin1String(LocalFiles::GnomeCopiedFiles), gnome);
        QCOMPARE(LocalFiles::read(&data), paths);
    }

    void plainTextIsNoFiles()
    {
        QMimeData data;
        // The text looks like an absolute path, yet text alone must not count as a file.
        data.setText(QStringLiteral("/tmp/a.txt"));
        QVERIFY(LocalFiles::read(&data).isEmpty());
        QVERIFY(LocalFiles::read(nullptr).isEmpty());
    }

    void writeAsFileManagersRead()
    {
        // The second name really contains "%25". It is written as %2525 and must be decoded once:
        // decoding twice would give "/tmp/%/c".
        const QStringList paths{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/%25/c")};
        QMimeData data;
        LocalFiles::write(data, paths);
        QCOMPARE(data.text(), QStringLiteral("/tmp/a b.txt\n/tmp/%25/c"));
        QCOMPARE(data.data(QLatin1String(LocalFiles::GnomeCopiedFiles)),
                 QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/%2525/c"));
        QCOMPARE(LocalFiles::read(&data), paths);
        // A file manager reading only the GNOME format gets the same.
        QMimeData gnome;
        gnome.setData(QLatin1String(LocalFiles::GnomeCopiedFiles),
                      data.data(QLatin1String(LocalFiles::GnomeCopiedFiles)));
        QCOMPARE(LocalFiles::read(&gnome), paths);
    }
};

// A class with Q_OBJECT defined in a .cpp needs its .moc included after it, or its meta-object
// code is missing at link time.
QTEST_GUILESS_MAIN(TestLocalFiles)
#include "tst_localfiles.moc"
