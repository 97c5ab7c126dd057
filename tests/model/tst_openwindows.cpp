/*
 * Checks the record of open windows that lets the next launch reopen them. The tests drive an
 * OpenWindows through update, moved, closed and takeSaved, then compare both what it hands back
 * and the raw bytes under the "openWindows" key. Sessions are matched by id, so a changed copy of
 * a session updates its entry instead of adding one.
 */
#include "TempSettings.h"
#include "model/OpenWindows.h"
#include "platform/Defaults.h"

#include <QTest>

namespace {
// The id is not set here but comes with the Session. The tests need two calls to give different
// ids, while a copy keeps the id of its source.
Session window(const QString &address, std::optional<QList<double>> frame = std::nullopt)
{
    Session session;
    session.host.address = address;
    session.frame = frame;
    return session;
}
} // namespace

// Each test has a record and settings of its own.
class TestOpenWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    // Built from the defaults of m_settings, so it is declared after them and thus destroyed
    // before them.
    std::unique_ptr<OpenWindows> m_windows;

    OpenWindows &windows() { return *m_windows; }
    // Reads the settings directly, past OpenWindows, to show what is really written.
    QByteArray stored() const { return m_settings->defaults().data(QStringLiteral("openWindows")); }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so the rows of
    // unreadableValueIsKept don't see each other's backups.
    void init()
    {
        m_settings = std::make_unique<TempSettings>();
        m_windows = std::make_unique<OpenWindows>(m_settings->defaults());
    }
    void cleanup()
    {
        m_windows.reset();
        m_settings.reset();
    }

    // Comes first: the cases after it show that quitting ends with its record.
    void quittingKeepsTheWindows()
    {
        const Session a = window(QStringLiteral("a"));
        windows().update(a);
        QVERIFY(!windows().quitting());
        windows().setQuitting();
        // Taken after setQuitting, so that a difference could only come from closed.
        const QByteArray before = stored();
        windows().closed(a.id);
        QCOMPARE(stored(), before);
        QVERIFY(windows().quitting());
        // The next launch reopens it.
        OpenWindows relaunched(m_settings->reopen());
        QVERIFY(!relaunched.quitting());
        QCOMPARE(relaunched.takeSaved(), QList<Session>{a});
    }

    void closedForgetsTheWindow()
    {
        QVERIFY(!windows().quitting());
        QVERIFY(windows().takeSaved().isEmpty()); // nothing stored by the case before
        const Session a = window(QStringLiteral("a"));
        windows().update(a);
        windows().closed(a.id);
        // Closing the last window leaves an empty list under the key.
        QCOMPARE(stored(), QByteArray("[]"));
        QVERIFY(windows().takeSaved().isEmpty());
    }

    void updateKeepsTheRecordedFrame()
    {
        Session first = window(QStringLiteral("a"), QList<double>{1, 2, 3, 4});
        windows().update(first);
        Session changed = first;
        changed.host.address = QStringLiteral("b");
        changed.view = QStringLiteral("files");
        // The entry already has a frame, so update drops this one: 1, 2, 3, 4 stays while address
        // and view change.
        changed.frame = QList<double>{9, 9, 9, 9};
        windows().update(changed);
        const QList<Session> saved = windows().takeSaved();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().host.address, QStringLiteral("b"));
        QCOMPARE(saved.first().view, std::optional<QString>(QStringLiteral("files")));
        QCOMPARE(saved.first().frame, (std::optional<QList<double>>(QList<double>{1, 2, 3, 4})));
    }

    void movedSetsTheFrame()
    {
        const Session session = window(QStringLiteral("a"));
        windows().update(session);
        // Stored as x, y, width and height: the list ends in 300, 200, not in the far corner 310,
        // 220.
        windows().moved(session.id, QRectF(10, 20, 300, 200));
        const QByteArray before = stored();
        // An id without an entry must neither add one nor alter the others.
        windows().moved(QUuid::createUuid(), QRectF(0, 0, 1, 1));
        QCOMPARE(stored(), before);
        QCOMPARE(windows().takeSaved().first().frame,
                 (std::optional<QList<double>>(QList<double>{10, 20, 300, 200})));
    }

    void takeSavedHandsOverOnce()
    {
        const Session a = window(QStringLiteral("a"));
        const Session b = window(QStringLiteral("b"));
        windows().update(a);
        windows().update(b);
        // Closing and updating again moves a to the end: a, b becomes b, then b, a.
        windows().closed(a.id);
        windows().update(a);
        const QList<Session> saved = windows().takeSaved();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0), b);
        QCOMPARE(saved.at(1), a);
        QCOMPARE(stored(), QByteArray("[]"));
        QVERIFY(windows().takeSaved().isEmpty());
    }

    void unreadableValueIsKept_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("backup");
        QTest::newRow("not JSON") << QVariant(QStringLiteral("{not json")) << "{not json";
        QTest::newRow("not a list") << QVariant(QStringLiteral("{\"id\":1}")) << "{\"id\":1}";
        QTest::newRow("a window without its fields")
            << QVariant(QStringLiteral("[{\"id\":1}]")) << "[{\"id\":1}]";
        // What QSettings makes of a line with unquoted commas.
        QTest::newRow("not text") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                  << "a,b";
    }
    // Nothing is reopened from it, and the value is kept beside the key.
    void unreadableValueIsKept()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, backup);
        // The OpenWindows from init already exists, so takeSaved has to read the value at the time
        // of the call.
        m_settings->defaults().set(QStringLiteral("openWindows"), value);
        QVERIFY(windows().takeSaved().isEmpty());
        QCOMPARE(stored(), QByteArray("[]"));
        QCOMPARE(m_settings->defaults().string(QStringLiteral("openWindows-backup")), backup);
        // A readable value leaves no backup.
        m_settings->defaults().remove(QStringLiteral("openWindows-backup"));
        windows().update(window(QStringLiteral("a")));
        QCOMPARE(windows().takeSaved().size(), 1);
        QVERIFY(!m_settings->defaults().contains(QStringLiteral("openWindows-backup")));
    }
};

QTEST_GUILESS_MAIN(TestOpenWindows)
#include "tst_openwindows.moc"
