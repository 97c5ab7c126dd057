#include "kit/AlarmPlayer.h"
#include "kit/AlarmTones.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A stand-in for paplay (there may be no sound server here): it records each run, with its
// process id and the file it was given, in runs.log beside itself, then does what the file
// "behaviour" says: "ok" ends at once with success, "fail" at once with an error, "wait"
// adds its process id to "waiting" and sleeps until it is ended, "short" plays for a moment
// and ends with success.
QString makePlayer(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("paplay"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "echo \"$$ $2\" >> \"$here/runs.log\"\n"
                 "[ -p \"$here/started\" ] && echo \"$$\" > \"$here/started\"\n"
                 "case $(cat \"$here/behaviour\") in\n"
                 "ok) exit 0 ;;\n"
                 "fail) echo 'Connection refused' >&2; exit 1 ;;\n"
                 "short) sleep 0.3; echo done >> \"$here/done.log\"; exit 0 ;;\n"
                 "*) echo $$ >> \"$here/waiting\"; exec sleep 30 ;;\n"
                 "esac\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Blocks, without running the event loop, until a player has written into the pipe `fd`
// reads (opened before any writer, so it reports no hang-up before one comes).
bool awaitStartWithoutLoop(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&watched, 1, QuillmereTryMs)) < 0 && errno == EINTR) {
    }
    return ready == 1 && (watched.revents & POLLIN);
}

} // namespace

class TestAlarmTones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void listing();
    void encoreVariantReplacesTheTone();
    void missingFolder();
    void url_data();
    void url();
    void known();
    void playsOnceWithoutRepeating();
    void loopsUntilStopped();
    void failingPlayerIsNotRestarted();
    void loopEndsAfterItsTime();
    void secondStartStopsTheFirst();
    void stopCancelsTheScheduledEnd();
    void fallbacks_data();
    void fallbacks();

private:
    void behave(const char *behaviour);
    QStringList runs() const;
    QList<pid_t> waiting() const;
    QString tone(const QString &id) const { return m_tones->filePath(id); }

    std::unique_ptr<QTemporaryDir> m_tones;
    std::unique_ptr<QTemporaryDir> m_bin;
    AlarmPlayer::Options m_options;
};

void TestAlarmTones::init()
{
    m_tones = std::make_unique<QTemporaryDir>();
    m_bin = std::make_unique<QTemporaryDir>();
    for (const char *name : {"alarm-clock-elapsed.oga", "bell.oga", "complete.oga",
                             "message 10.wav", "message 9.ogg", "notes.txt"})
        touch(m_tones->filePath(QLatin1String(name)));
    // Each test starts from the defaults: a loop time left short by an earlier test could end
    // the next test's tone before its player has even started.
    m_options = AlarmPlayer::Options{};
    m_options.program = makePlayer(m_bin->path());
    QVERIFY(!m_options.program.isEmpty());
    m_options.folder = m_tones->path();
    behave("wait");
}

void TestAlarmTones::behave(const char *behaviour)
{
    QFile file(m_bin->filePath(QStringLiteral("behaviour")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(behaviour);
}

QStringList TestAlarmTones::runs() const
{
    QFile file(m_bin->filePath(QStringLiteral("runs.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<pid_t> TestAlarmTones::waiting() const
{
    QFile file(m_bin->filePath(QStringLiteral("waiting")));
    QList<pid_t> pids;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                pids.append(pid_t(line.toInt()));
        }
    }
    return pids;
}

void TestAlarmTones::listing()
{
    QStringList ids;
    QStringList names;
    for (const AlarmTones::Tone &tone : AlarmTones::list(m_tones->path())) {
        ids.append(tone.id);
        names.append(tone.name);
    }
    // Numbers in names sort by value; other files are not tones.
    QCOMPARE(ids,
             QStringList({"alarm-clock-elapsed", "bell", "complete", "message 9", "message 10"}));
    QCOMPARE(names, ids);
}

void TestAlarmTones::encoreVariantReplacesTheTone()
{
    touch(tone(QStringLiteral("chime.oga")));
    touch(tone(QStringLiteral("chime-EncoreInfinitum.oga")));
    const QList<AlarmTones::Tone> tones = AlarmTones::list(m_tones->path());
    QVERIFY(tones.contains(AlarmTones::Tone{"chime-EncoreInfinitum", "chime"}));
    for (const AlarmTones::Tone &each : tones)
        QVERIFY(each.id != QStringLiteral("chime"));
}

void TestAlarmTones::missingFolder()
{
    const QString missing = m_tones->filePath(QStringLiteral("none"));
    QVERIFY(AlarmTones::list(missing).isEmpty());
    QCOMPARE(AlarmTones::known(QStringLiteral("bell"), missing), AlarmTones::standard());

    // The player has nothing to play: it starts nothing.
    m_options.folder = missing;
    AlarmPlayer player(m_options);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No alarm tone")));
    player.start(QStringLiteral("bell"), false);
    QVERIFY(!player.isPlaying());
    QVERIFY(runs().isEmpty());
}

void TestAlarmTones::url_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("file");
    QTest::newRow("tone") << "bell"
                          << "bell.oga";
    QTest::newRow("wav") << "message 10"
                         << "message 10.wav";
    QTest::newRow("no file") << "siren"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("slash") << "../stereo/bell"
                           << "";
    QTest::newRow("full stop") << ".bell"
                               << "";
    QTest::newRow("not a tone") << "notes"
                                << "";
}

void TestAlarmTones::url()
{
    QFETCH(QString, id);
    QFETCH(QString, file);
    // A file that the rules must not reach.
    touch(tone(QStringLiteral(".bell.oga")));
    const auto found = AlarmTones::url(id, m_tones->path());
    QCOMPARE(found.has_value(), !file.isEmpty());
    if (found)
        QCOMPARE(found->toLocalFile(), tone(file));
}

void TestAlarmTones::known()
{
    QCOMPARE(AlarmTones::known(std::nullopt, m_tones->path()),
             QStringLiteral("alarm-clock-elapsed"));
    QCOMPARE(AlarmTones::known(QStringLiteral("siren"), m_tones->path()),
             QStringLiteral("alarm-clock-elapsed"));
    QCOMPARE(AlarmTones::known(QStringLiteral("complete"), m_tones->path()),
             QStringLiteral("complete"));
}

void TestAlarmTones::playsOnceWithoutRepeating()
{
    behave("ok");
    AlarmPlayer player(m_options);
    QSignalSpy playing(&player, &AlarmPlayer::playingChanged);
    player.start(QStringLiteral("complete"), true);
    QVERIFY(player.isPlaying());
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(runs().size(), 1);
    QVERIFY(runs().at(0).endsWith(tone(QStringLiteral("complete.oga"))));
    QCOMPARE(playing.size(), 2);
}

void TestAlarmTones::loopsUntilStopped()
{
    behave("ok");
    AlarmPlayer player(m_options);
    player.start(QStringLiteral("bell"), false);
    // Started again each time it ends.
    QTRY_VERIFY(runs().size() >= 3);
    behave("wait");
    QTRY_COMPARE(waiting().size(), 1);
    const pid_t pid = waiting().at(0);
    QVERIFY(player.isPlaying());
    player.stop();
    QVERIFY(!player.isPlaying());
    QTRY_VERIFY(::kill(pid, 0) != 0 && errno == ESRCH);
}

void TestAlarmTones::failingPlayerIsNotRestarted()
{
    behave("fail");
    AlarmPlayer player(m_options);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Connection refused")));
    player.start(QStringLiteral("bell"), false);
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(runs().size(), 1);
}

void TestAlarmTones::loopEndsAfterItsTime()
{
    QCOMPARE(AlarmPlayer::seconds, 60);
    m_options.loopMs = 1000;
    const QByteArray pipe = QFile::encodeName(m_bin->filePath(QStringLiteral("started")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    const int started = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(started >= 0);
    const auto closeStarted = qScopeGuard([started] { ::close(started); });
    AlarmPlayer player(m_options);
    player.start(QStringLiteral("bell"), false);
    // The pid comes from the player's first line, written before it waits. The loop's end is
    // a timer of the event loop: waited for without running the loop (the player also writes
    // its pid into a pipe this test reads), the line comes first however long the player
    // takes to start.
    QVERIFY(awaitStartWithoutLoop(started));
    QCOMPARE(runs().size(), 1);
    const pid_t pid = pid_t(runs().at(0).section(QLatin1Char(' '), 0, 0).toInt());
    QVERIFY(pid > 0);
    QTRY_VERIFY(!player.isPlaying());
    QTRY_VERIFY(::kill(pid, 0) != 0 && errno == ESRCH);
    QCOMPARE(runs().size(), 1);
}

void TestAlarmTones::secondStartStopsTheFirst()
{
    AlarmPlayer player(m_options);
    player.start(QStringLiteral("bell"), false);
    QTRY_COMPARE(waiting().size(), 1);
    const pid_t first = waiting().at(0);
    player.start(QStringLiteral("complete"), false);
    QTRY_VERIFY(::kill(first, 0) != 0 && errno == ESRCH);
    QTRY_COMPARE(runs().size(), 2);
    QVERIFY(runs().at(1).endsWith(tone(QStringLiteral("complete.oga"))));
    QVERIFY(player.isPlaying());
    player.stop();
}

void TestAlarmTones::stopCancelsTheScheduledEnd()
{
    m_options.loopMs = 100;
    AlarmPlayer player(m_options);
    player.start(QStringLiteral("bell"), false);
    player.stop();
    // Played once, it plays to its own end: a leftover end of the loop would cut it short
    // (the stand-in plays 0.3 s, longer than the loop's time).
    behave("short");
    player.start(QStringLiteral("bell"), true);
    QFile done(m_bin->filePath(QStringLiteral("done.log")));
    QTRY_VERIFY(done.exists());
    QTRY_VERIFY(!player.isPlaying());
}

void TestAlarmTones::fallbacks_data()
{
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("played");
    QTest::newRow("unknown tone") << QStringList() << "alarm-clock-elapsed.oga";
    QTest::newRow("standard missing") << QStringList({"alarm-clock-elapsed.oga"}) << "bell.oga";
}

void TestAlarmTones::fallbacks()
{
    QFETCH(QStringList, remove);
    QFETCH(QString, played);
    for (const QString &name : remove)
        QVERIFY(QFile::remove(tone(name)));
    AlarmPlayer player(m_options);
    player.start(QStringLiteral("siren"), true);
    QTRY_COMPARE(runs().size(), 1);
    QVERIFY2(runs().at(0).endsWith(tone(played)), qPrintable(runs().at(0)));
    player.stop();
}

QTEST_GUILESS_MAIN(TestAlarmTones)
#include "tst_alarmtones.moc"
