/*
 * Runs the offer to move an executable into ~/.local/bin under a throwaway HOME, with a small
 * shell script in the application's place. The home folder is made anew around each test, so the
 * installed copy, the trash and the desktop entry land in it. Tests that expect an alert start
 * Answers first, because offerIfNeeded doesn't return until the alert is closed and a timer has to
 * press the button meanwhile. The move is judged by the files it leaves and by the log the script
 * writes once started.
 */
#include "TempSettings.h"
#include "kit/AppSettings.h"
#include "kit/DesktopEntry.h"
#include "kit/ui/MoveToApplications.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Makes missing parent folders and replaces earlier content. A failed open marks the test as
// failed but returns only from this function, so the caller carries on.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that can't be opened reads as empty, which lets a test poll the log before the script has
// created it.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the alerts as they come, with the buttons given in order, and keeps their texts.
struct Answers {
    // Taken from the front, one for each alert. An empty string presses the first button the box
    // lists, whatever its text.
    QStringList buttons;
    QStringList seen;

    void start()
    {
        // The shot fires inside the alert's own event loop. It captures this object, which
        // therefore has to live until the last answer is given.
        QTimer::singleShot(20, qApp, [this] { answer(); });
    }
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // No alert is up yet: look again in 20 ms without using up an answer.
            start();
            return;
        }
        seen.append(box->text() + QLatin1Char('|') + box->informativeText());
        const QString wanted = buttons.isEmpty() ? QString() : buttons.takeFirst();
        for (QAbstractButton *button : box->buttons()) {
            if (wanted.isEmpty() || button->text() == wanted) {
                button->click();
                break;
            }
        }
        // Polling goes on only while answers remain, so two entries serve two alerts and then the
        // timer stops.
        if (!buttons.isEmpty())
            start();
    }
};

} // namespace

class TestMoveToApplications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void wanted_data();
    void wanted();
    void declinedIsNotAskedAgain();
    void place_data();
    void place();
    void moveInstallsListsAndRestarts();
    void unwritableDestinationShowsTheFailure();

private:
    QString home(const QString &path) const { return m_home->filePath(path); }

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    QString m_standIn;
};

void TestMoveToApplications::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    // Null when the variable isn't set, which cleanup tells apart from a value to put back.
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // Without it the data folder falls back to ~/.local/share, where the tests look for the trash
    // and the desktop entry.
    qunsetenv("XDG_DATA_HOME");
    // Stands for the application: records that it ran.
    m_standIn = home(QStringLiteral("Downloads/quillmere"));
    // The shell expands $HOME when the script runs, so the log lands in the temporary folder
    // through the inherited environment.
    write(m_standIn, "#!/bin/sh\necho ran >> \"$HOME/ran.log\"\n");
    QFile::setPermissions(m_standIn,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestMoveToApplications::cleanup()
{
    qputenv("HOME", m_oldHome);
    if (!m_oldDataHome.isNull())
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    m_home.reset();
}

void TestMoveToApplications::wanted_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("system") << "/usr/bin/quillmere" << false;
    QTest::newRow("local system") << "/usr/local/bin/quillmere" << false;
    QTest::newRow("opt") << "/opt/quillmere/quillmere" << false;
    QTest::newRow("installed") << "~/.local/bin/quillmere" << false;
    QTest::newRow("downloads") << "~/Downloads/quillmere" << true;
    // A folder counts only as a whole path component: /usrdata is not inside /usr, and
    // ~/.local/binaries is not inside ~/.local/bin.
    QTest::newRow("a name that only starts like usr") << "/usrdata/quillmere" << true;
    QTest::newRow("beside the install folder") << "~/.local/binaries/quillmere" << true;
}

void TestMoveToApplications::wanted()
{
    QFETCH(QString, path);
    QFETCH(bool, wanted);
    // The rows hold a tilde because the data function runs before init has made the home folder,
    // and each row gets a new one.
    path.replace(QLatin1Char('~'), m_home->path());
    TempSettings settings;
    QCOMPARE(MoveToApplications::wanted(path, settings.defaults()), wanted);
}

void TestMoveToApplications::declinedIsNotAskedAgain()
{
    TempSettings settings;
    // Enough for one alert. The second offer below has to return without showing a box, since
    // nothing would press its button.
    Answers answers{{QStringLiteral("Not Now")}, {}};
    answers.start();
    MoveToApplications::Options options;
    options.executable = m_standIn;
    QVERIFY(!MoveToApplications::offerIfNeeded(settings.defaults(), options));
    QCOMPARE(answers.seen,
             QStringList({"Move quillmere to your applications?|quillmere is running from "
                          "Downloads. Moved to ~/.local/bin, it is listed with your other "
                          "applications."}));
    QVERIFY(settings.reopen().boolean(Settings::MoveToApplicationsDeclined));
    QVERIFY(!MoveToApplications::wanted(m_standIn, settings.defaults()));
    // No second offer: it returns at once.
    QVERIFY(!MoveToApplications::offerIfNeeded(settings.defaults(), options));
    QVERIFY(QFile::exists(m_standIn));
}

void TestMoveToApplications::place_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("place");
    const QString temporary = QStringLiteral("its disk image or a temporary place");
    // Mounted disks and images share one wording, as their folder names would tell the reader
    // little; the Downloads row gives the folder's own name.
    QTest::newRow("removable disk") << "/media/ann/USB/quillmere" << temporary;
    QTest::newRow("removable disk, udisks") << "/run/media/ann/USB/quillmere" << temporary;
    QTest::newRow("application image") << "/tmp/.mount_QuillmXYZ/usr/bin/quillmere" << temporary;
    QTest::newRow("downloads") << "/home/ann/Downloads/quillmere"
                               << "Downloads";
}

void TestMoveToApplications::place()
{
    QFETCH(QString, path);
    QFETCH(QString, place);
    QCOMPARE(MoveToApplications::place(path), place);
}

void TestMoveToApplications::moveInstallsListsAndRestarts()
{
    const QString installed = home(QStringLiteral(".local/bin/quillmere"));
    // Something already sits at the destination, so the move has to put it aside before it
    // installs the new copy.
    write(installed, "older copy");
    // Stands for the running application: the installed copy starts once it has ended. It
    // runs until the test closes its input.
    QProcess running;
    running.setProcessChannelMode(QProcess::ForwardedChannels);
    running.start(QStringLiteral("/bin/cat"), QStringList());
    QVERIFY(running.waitForStarted());

    QCOMPARE(MoveToApplications::move(m_standIn, running.processId()), installed);
    QVERIFY(QFileInfo(installed).isExecutable());
    QVERIFY(read(installed).startsWith("#!/bin/sh"));
    // The older copy and the one that ran are in the trash.
    QStringList trashed =
        QDir(home(QStringLiteral(".local/share/Trash/files"))).entryList(QDir::Files);
    // Both files were called quillmere, so the trash must have kept them apart under different
    // names. The names aren't fixed here; the contents are looked at instead.
    QCOMPARE(trashed.size(), 2);
    QByteArrayList contents;
    for (const QString &name : trashed)
        contents.append(read(home(QStringLiteral(".local/share/Trash/files/") + name)));
    QVERIFY(contents.contains("older copy"));
    QVERIFY(!QFile::exists(m_standIn));

    const QString entryPath =
        home(QStringLiteral(".local/share/applications/app.quillmere.desktop"));
    QCOMPARE(MoveToApplications::desktopEntryPath(), entryPath);
    const auto entry = DesktopEntry::read(read(entryPath));
    QVERIFY(entry);
    QCOMPARE(entry->value(QStringLiteral("Exec")), DesktopEntry::exec(installed));

    // The old process still runs, so the installed copy must not have started.
    QVERIFY(!QFile::exists(home(QStringLiteral("ran.log"))));
    // cat ends when its input does, and that end is what the installed copy waits for.
    running.closeWriteChannel();
    QVERIFY(running.waitForFinished(QuillmereTryMs));
    // The script appends a line at each run, so this also shows that it started just once. It
    // starts on its own time, hence the polling.
    QTRY_COMPARE(read(home(QStringLiteral("ran.log"))), QByteArray("ran\n"));
}

void TestMoveToApplications::unwritableDestinationShowsTheFailure()
{
    // ~/.local/bin is a file: nothing can be put in it (file modes would not stop root).
    write(home(QStringLiteral(".local/bin")), "not a folder");
    TempSettings settings;
    // The first answer accepts the offer; the empty one closes the failure alert by its first
    // button.
    Answers answers{{QStringLiteral("Move to Applications"), QString()}, {}};
    answers.start();
    MoveToApplications::Options options;
    options.executable = m_standIn;
    QVERIFY(!MoveToApplications::offerIfNeeded(settings.defaults(), options));
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY2(answers.seen.at(1).startsWith(
                 "quillmere couldn't be moved|Copy quillmere to ~/.local/bin yourself, then open "
                 "it from there.\n\n"),
             qPrintable(answers.seen.at(1)));
    // A failed move is not a refusal. Nothing is stored, so the offer can come again, and the
    // executable stays where it was.
    QVERIFY(!settings.reopen().contains(Settings::MoveToApplicationsDeclined));
    QVERIFY(QFile::exists(m_standIn));
    QVERIFY(!QFile::exists(MoveToApplications::desktopEntryPath()));
}

QTEST_MAIN(TestMoveToApplications)
#include "tst_movetoapplications.moc"
