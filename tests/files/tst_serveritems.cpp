/*
 * Checks both directions of the format that carries server paths between panels:
 * SFTP::encodeServerItems writes it, SFTP::serverItems reads every item, and
 * SFTP::draggedServerItems reads those of one panel. The helpers build raw bytes by hand, so the
 * readers are tested apart from the writer. Data reaches the readers inside an OwnMimeData,
 * because the same bytes in a plain QMimeData must yield nothing. Each test slot builds its own
 * mime object, so no order among the tests matters.
 */
#include "files/ServerItems.h"
#include "platform/OwnMimeData.h"

#include <QMimeData>
#include <QTest>

using Items = QList<SFTP::ServerItem>;
using Paths = std::optional<QStringList>;
// Lets addColumn and QFETCH carry the optional. The macro specializes a Qt template, so it must
// stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(Paths)

namespace {

const QUuid panelA = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f"));
const QUuid panelB = QUuid::fromString(QStringLiteral("0B1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F"));

// QUuid::toString gives lower-case digits, so the text is raised to the 36 upper-case characters
// the writer is expected to produce.
QByteArray upper(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// Adds no checks, so an empty path gives a malformed item that ends in its line feed.
QByteArray item(const QUuid &panel, const QByteArray &path)
{
    return upper(panel) + '\n' + path;
}

// Items as the copy command and the drag source put them together.
QByteArray joined(const QList<QByteArray> &items)
{
    QByteArray out;
    for (const QByteArray &one : items) {
        // The separator depends on what is already in the output, not on the position: an empty
        // first item would leave no NUL behind, while an empty one in the middle gives two NULs in
        // a row.
        if (!out.isEmpty())
            out.append('\0');
        out.append(one);
    }
    return out;
}

} // namespace

class TestServerItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with serverItems() by name and runs that slot once per row. Rows with
    // empty lists expect the item to be dropped without an error.
    void serverItems_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QUuid>>("panels");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("one") << item(panelA, "/srv/www") << QList<QUuid>{panelA}
                             << QStringList{"/srv/www"};
        QTest::newRow("several in order")
            << joined({item(panelB, "/b"), item(panelA, "/a"), item(panelB, "/c")})
            << QList<QUuid>{panelB, panelA, panelB} << QStringList{"/b", "/a", "/c"};
        QTest::newRow("lower-case identifier")
            << QByteArray("6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f\n/x") << QList<QUuid>{panelA}
            << QStringList{"/x"};
        QTest::newRow("a path keeps its further line feeds")
            << item(panelA, "/srv/two\nlines\n") << QList<QUuid>{panelA}
            << QStringList{"/srv/two\nlines\n"};
        // The byte 0xE9 alone is not valid UTF-8. It is expected as the lone surrogate 0xDC00 +
        // 0xE9 = 0xDCE9, which keeps the byte recoverable when the path is written again.
        QTest::newRow("a path that is not UTF-8 keeps its bytes")
            << item(panelA, "/srv/caf\xe9") << QList<QUuid>{panelA}
            << QStringList{QStringLiteral("/srv/caf") + QChar(0xDCE9)};
        QTest::newRow("no line feed") << upper(panelA) << QList<QUuid>{} << QStringList{};
        QTest::newRow("empty path") << item(panelA, "") << QList<QUuid>{} << QStringList{};
        QTest::newRow("empty identifier")
            << QByteArray("\n/srv") << QList<QUuid>{} << QStringList{};
        QTest::newRow("not a UUID") << QByteArray("panel\n/srv") << QList<QUuid>{} << QStringList{};
        // QUuid::fromString takes braces too, so this row holds the reader to the bare form.
        QTest::newRow("a UUID in braces")
            << ("{" + upper(panelA) + "}\n/srv") << QList<QUuid>{} << QStringList{};
        QTest::newRow("a UUID with a space before")
            << (" " + upper(panelA) + "\n/srv") << QList<QUuid>{} << QStringList{};
        QTest::newRow("a UUID without its dashes")
            << (upper(panelA).replace("-", "") + "\n/srv") << QList<QUuid>{} << QStringList{};
        // Only the first digit changes, from 6 to G, so length and dashes still fit and the digit
        // itself must be what fails.
        QTest::newRow("a UUID with a letter that is not hexadecimal")
            << (upper(panelA).replace(0, 1, "G") + "\n/srv") << QList<QUuid>{} << QStringList{};
        // Five items go in and two come out, in order: no line feed, good, empty path, wholly
        // empty, good.
        QTest::newRow("bad items don't hide good ones")
            << joined({QByteArray("junk"), item(panelA, "/a"), item(panelB, ""), QByteArray(),
                       item(panelB, "/b")})
            << QList<QUuid>{panelA, panelB} << QStringList{"/a", "/b"};
        QTest::newRow("nothing") << QByteArray() << QList<QUuid>{} << QStringList{};
    }
    void serverItems()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<QUuid>, panels);
        QFETCH(QStringList, paths);
        OwnMimeData mime;
        mime.setData(QString::fromLatin1(SFTP::kServerItemType), data);
        // Other types beside it change nothing.
        mime.setText(QStringLiteral("/not/this"));
        const Items items = SFTP::serverItems(&mime);
        // The sizes are compared first because QCOMPARE leaves the slot on a mismatch, which keeps
        // the at(i) calls below within range.
        QCOMPARE(items.size(), panels.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i).panel, panels.at(i));
            QCOMPARE(items.at(i).path, paths.at(i));
        }
    }

    void withoutTheType()
    {
        OwnMimeData mime;
        // A well-formed item offered as plain text must not count; only the type decides.
        mime.setText(item(panelA, "/srv"));
        QVERIFY(SFTP::serverItems(&mime).isEmpty());
        QVERIFY(SFTP::serverItems(nullptr).isEmpty());
    }

    // Another program can offer data under our type (X11 shows every type to everyone): it
    // names nothing, however well-formed.
    void anotherProgramsItems()
    {
        QMimeData mime;
        mime.setData(QString::fromLatin1(SFTP::kServerItemType),
                     joined({item(panelA, "/etc"), item(panelB, "/root")}));
        QVERIFY(SFTP::serverItems(&mime).isEmpty());
        // For a foreign source the result is an optional without a value, not an empty list.
        QCOMPARE(SFTP::draggedServerItems(&mime, panelA), Paths());
    }

    // The writer's bytes: the identifier in its 36 upper-case characters, one line feed and the
    // path's bytes as they are (no quoting), items apart by NUL; and the readers take them back.
    void encodeServerItems_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one") << QStringList{"/srv/www"}
                             << QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/srv/www");
        QTest::newRow("spaces and quotes raw")
            << QStringList{QStringLiteral("/srv/a b/it's \"x\"")}
            << QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/srv/a b/it's \"x\"");
        QTest::newRow("UTF-8")
            << QStringList{QStringLiteral("/srv/caf\u00e9 \u2603")}
            << QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/srv/caf\xc3\xa9 \xe2\x98\x83");
        // The reverse of the reader's case: 0xDCE9 goes out as the single byte 0xE9, not as a
        // three-byte sequence.
        QTest::newRow("a name that is not UTF-8 keeps its byte")
            << QStringList{QStringLiteral("/srv/caf") + QChar(0xDCE9)}
            << QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/srv/caf\xe9");
        // The NUL is added as a char, since a QByteArray made from a literal without a length
        // stops at the first NUL.
        QTest::newRow("several") << QStringList{"/a", "/b/c"}
                                 << QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/a") + '\0' +
                                        QByteArray("6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F\n/b/c");
        QTest::newRow("none") << QStringList{} << QByteArray();
    }
    void encodeServerItems()
    {
        QFETCH(QStringList, paths);
        QFETCH(QByteArray, bytes);
        QCOMPARE(SFTP::encodeServerItems(panelA, paths), bytes);
        OwnMimeData mime;
        mime.setData(QString::fromLatin1(SFTP::kServerItemType), bytes);
        // With no paths the bytes are empty, and value_or lets the reader answer with either no
        // value or an empty list.
        QCOMPARE(SFTP::draggedServerItems(&mime, panelA).value_or(QStringList()), paths);
    }

    void draggedServerItems_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Paths>("paths");
        QTest::newRow("only this panel's items")
            << joined({item(panelA, "/a"), item(panelB, "/b"), item(panelA, "/c")})
            << Paths(QStringList{"/a", "/c"});
        // Items that all belong to panelB give no value for panelA, the same answer as unreadable
        // data in the next row.
        QTest::newRow("only another panel's items")
            << joined({item(panelB, "/b"), item(panelB, "/d")}) << Paths();
        QTest::newRow("nothing readable") << QByteArray("junk") << Paths();
    }
    void draggedServerItems()
    {
        QFETCH(QByteArray, data);
        QFETCH(Paths, paths);
        OwnMimeData mime;
        mime.setData(QString::fromLatin1(SFTP::kServerItemType), data);
        QCOMPARE(SFTP::draggedServerItems(&mime, panelA), paths);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestServerItems)
#include "tst_serveritems.moc"
