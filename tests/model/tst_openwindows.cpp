#include "model/OpenWindows.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
Session window(const QString &address, std::optional<QList<double>> frame = std::nullopt)
{
    Session session;
    session.host.address = address;
    session.frame = frame;
    return session;
}
} // namespace

// The record is process-wide, so these run in order and the quitting case comes last.
class TestOpenWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_settings;

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<Defaults>(m_dir.filePath(QStringLiteral("windows.ini")));
        OpenWindows::useSettings(m_settings.get());
        OpenWindows::takeSaved();
    }

    void updateKeepsTheRecordedFrame()
    {
        Session first = window(QStringLiteral("a"), QList<double>{1, 2, 3, 4});
        OpenWindows::update(first);
        Session changed = first;
        changed.host.address = QStringLiteral("b");
        changed.view = QStringLiteral("files");
        changed.frame = QList<double>{9, 9, 9, 9};
        OpenWindows::update(changed);
        const QList<Session> saved = OpenWindows::takeSaved();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().host.address, QStringLiteral("b"));
        QCOMPARE(saved.first().view, std::optional<QString>(QStringLiteral("files")));
        QCOMPARE(saved.first().frame, (std::optional<QList<double>>(QList<double>{1, 2, 3, 4})));
    }

    void movedSetsTheFrame()
    {
        const Session session = window(QStringLiteral("a"));
        OpenWindows::update(session);
        OpenWindows::moved(session.id, QRectF(10, 20, 300, 200));
        const QByteArray before = m_settings->data(QStringLiteral("openWindows"));
        OpenWindows::moved(QUuid::createUuid(), QRectF(0, 0, 1, 1));
        QCOMPARE(m_settings->data(QStringLiteral("openWindows")), before);
        QCOMPARE(OpenWindows::takeSaved().first().frame,
                 (std::optional<QList<double>>(QList<double>{10, 20, 300, 200})));
    }

    void takeSavedHandsOverOnce()
    {
        const Session a = window(QStringLiteral("a"));
        const Session b = window(QStringLiteral("b"));
        OpenWindows::update(a);
        OpenWindows::update(b);
        OpenWindows::closed(a.id);
        OpenWindows::update(a);
        const QList<Session> saved = OpenWindows::takeSaved();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0), b);
        QCOMPARE(saved.at(1), a);
        QCOMPARE(m_settings->data(QStringLiteral("openWindows")), QByteArray("[]"));
        QVERIFY(OpenWindows::takeSaved().isEmpty());
    }

    void unreadableValueIsDropped()
    {
        m_settings->set(QStringLiteral("openWindows"), QStringLiteral("{not json"));
        QVERIFY(OpenWindows::takeSaved().isEmpty());
        QCOMPARE(m_settings->data(QStringLiteral("openWindows")), QByteArray("[]"));
    }

    void quittingKeepsTheWindows()
    {
        const Session a = window(QStringLiteral("a"));
        OpenWindows::update(a);
        OpenWindows::setQuitting();
        const QByteArray before = m_settings->data(QStringLiteral("openWindows"));
        OpenWindows::closed(a.id);
        QCOMPARE(m_settings->data(QStringLiteral("openWindows")), before);
        QVERIFY(OpenWindows::quitting());
        QCOMPARE(OpenWindows::takeSaved(), QList<Session>{a});
    }
};

QTEST_GUILESS_MAIN(TestOpenWindows)
#include "tst_openwindows.moc"
