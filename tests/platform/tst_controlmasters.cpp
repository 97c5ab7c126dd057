#include "AwaitTask.h"
#include "platform/Cancellation.h"
#include "platform/ControlMasters.h"

#include <QCoroTask>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Turn = ControlMasters::Turn;

// A turn asked for without waiting here: the test waits for what it becomes.
struct Asked {
    std::optional<Turn> turn;
    bool cancelled = false;
};

QCoro::Task<> ask(std::shared_ptr<Asked> asked, QString socket, const QObject *maker, int waitMs,
                  const Cancellation *cancellation = nullptr)
{
    try {
        asked->turn = co_await ControlMasters::turn(socket, maker, waitMs, cancellation);
    } catch (const Cancelled &) {
        asked->cancelled = true;
    }
}

std::shared_ptr<Asked> asking(const QString &socket, const QObject *maker, int waitMs = 60000,
                              const Cancellation *cancellation = nullptr)
{
    auto asked = std::make_shared<Asked>();
    ask(asked, socket, maker, waitMs, cancellation);
    return asked;
}

// A socket file that nobody listens at: what a master that died leaves behind.
bool leaveStaleSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// Turns at a control socket: one connection makes the master, the others wait for it and
// then join it, or make it when its maker gave up, or start alone when it doesn't come.
class TestControlMasters : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString socket() const { return m_dir->filePath(QStringLiteral("qm-sock")); }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void firstMakesOthersWaitAndJoin()
    {
        QObject first;
        QObject second;
        QObject third;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &first)), Turn::Make);
        const auto secondTurn = asking(socket(), &second);
        const auto thirdTurn = asking(socket(), &third);
        QVERIFY(!secondTurn->turn && !thirdTurn->turn);

        // The master listens: everyone waiting joins it, and so does anyone who comes later.
        QLocalServer master;
        QVERIFY(master.listen(socket()));
        QTRY_COMPARE(secondTurn->turn, std::optional<Turn>(Turn::Join));
        QTRY_COMPARE(thirdTurn->turn, std::optional<Turn>(Turn::Join));
        QObject later;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &later)), Turn::Join);
    }

    // A maker whose ssh ended without a master (its login failed), or that went, hands the
    // turn to one waiting; the others wait for that one.
    void aMakerThatGivesUpHandsTheTurnOn_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("released") << false;
        QTest::newRow("destroyed") << true;
    }

    void aMakerThatGivesUpHandsTheTurnOn()
    {
        QFETCH(bool, destroyed);
        auto first = std::make_unique<QObject>();
        QObject second;
        QObject third;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), first.get())), Turn::Make);
        const auto secondTurn = asking(socket(), &second);
        const auto thirdTurn = asking(socket(), &third);
        if (destroyed)
            first.reset();
        else
            ControlMasters::release(socket(), first.get());
        QTRY_VERIFY(secondTurn->turn || thirdTurn->turn);
        const auto made = secondTurn->turn ? secondTurn : thirdTurn;
        const auto waiting = secondTurn->turn ? thirdTurn : secondTurn;
        QObject *maker = secondTurn->turn ? &second : &third;
        QCOMPARE(made->turn, std::optional<Turn>(Turn::Make));
        QVERIFY(!waiting->turn);

        // Someone who isn't the maker can't give the turn away.
        ControlMasters::release(socket(), first.get());
        ControlMasters::release(socket(), &second == maker ? &third : &second);
        QVERIFY(!waiting->turn);
        ControlMasters::release(socket(), maker);
        QTRY_COMPARE(waiting->turn, std::optional<Turn>(Turn::Make));
    }

    // A master that doesn't come (its maker waits on a person): after the wait, counted from
    // when it began, the others start alone; one that comes later has nothing left to wait.
    void aMasterThatDoesNotComeIsWaitedForABoundedTime()
    {
        QObject first;
        QObject second;
        QObject later;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &first)), Turn::Make);
        const auto secondTurn = asking(socket(), &second, 200);
        QTRY_COMPARE(secondTurn->turn, std::optional<Turn>(Turn::Alone));
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &later, 200)), Turn::Alone);
        ControlMasters::release(socket(), &first);
    }

    // A socket file no master listens at is no master: the caller makes one there.
    void aStaleSocketIsNoMaster()
    {
        QVERIFY(leaveStaleSocket(socket()));
        QVERIFY(QFile::exists(socket()));
        QVERIFY(!ControlMasters::listening(socket()));
        QObject first;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &first)), Turn::Make);
        ControlMasters::release(socket(), &first);

        QLocalServer master;
        QFile::remove(socket());
        QVERIFY(master.listen(socket()));
        QVERIFY(ControlMasters::listening(socket()));
    }

    // Each socket has its own turns.
    void socketsAreApart()
    {
        QObject first;
        QObject second;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &first)), Turn::Make);
        QCOMPARE(awaitTask(ControlMasters::turn(socket() + QLatin1Char('2'), &second)), Turn::Make);
        ControlMasters::release(socket(), &first);
        ControlMasters::release(socket() + QLatin1Char('2'), &second);
    }

    // A wait ends when its cancellation is cancelled, or when the one waiting goes; neither
    // becomes the maker.
    void aWaitEndsWithItsWaiter()
    {
        QObject first;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &first)), Turn::Make);
        Cancellation cancellation;
        QObject second;
        const auto cancelled = asking(socket(), &second, 60000, &cancellation);
        auto third = std::make_unique<QObject>();
        const auto gone = asking(socket(), third.get());
        cancellation.cancel();
        QTRY_VERIFY(cancelled->cancelled);
        third.reset();
        ControlMasters::release(socket(), &first);
        QTRY_VERIFY(gone->cancelled);
        QVERIFY(!cancelled->turn && !gone->turn);
        QObject fourth;
        QCOMPARE(awaitTask(ControlMasters::turn(socket(), &fourth)), Turn::Make);
        ControlMasters::release(socket(), &fourth);
    }
};

QTEST_GUILESS_MAIN(TestControlMasters)
#include "tst_controlmasters.moc"
