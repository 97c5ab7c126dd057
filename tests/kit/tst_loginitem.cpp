/*
 * Tests starting the program at login, which is kept as a desktop entry in the autostart folder of
 * the user's configuration. The state lives in that file alone, so the tests write it by hand, ask
 * isOn(), switch with set() and compare the bytes with the DesktopEntry template for the running
 * executable. init() points XDG_CONFIG_HOME at a fresh temporary folder before each test and each
 * data row, and cleanup() undoes it. That keeps the tests apart from one another and from the real
 * autostart folder.
 */
#include "kit/DesktopEntry.h"
#include "kit/LoginItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// Every test runs in a config folder of its own.
class TestLoginItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void offWithoutEntry();
    void turningOnWritesTheEntry();
    void turningOffRemovesIt();
    void hiddenReadsOff();
    void badEntryReadsOffAndIsRewritten_data();
    void badEntryReadsOffAndIsRewritten();
    void registerAgain();

private:
    void writeEntry(const QByteArray &text) const;
    QByteArray entryText() const;

    // Owns the folder of the current test: made in init(), and deleted with its contents when
    // cleanup() resets it.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestLoginItem::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Has to be set before the first LoginItem call of a test, since the entry path is derived
    // from it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestLoginItem::cleanup()
{
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

void TestLoginItem::writeEntry(const QByteArray &text) const
{
    // The fresh config folder is empty, so the autostart folder must be made before a file can be
    // opened in it.
    QVERIFY(QDir().mkpath(m_config->filePath(QStringLiteral("autostart"))));
    QFile file(LoginItem::entryPath());
    // Truncating lets a test write a second entry over a longer first one without leaving its tail
    // behind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray TestLoginItem::entryText() const
{
    QFile file(LoginItem::entryPath());
    // A file that is missing or cannot be opened reads as empty, which matches no template, so
    // comparisons fail cleanly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestLoginItem::offWithoutEntry()
{
    QCOMPARE(LoginItem::entryPath(),
             m_config->filePath(QStringLiteral("autostart/app.quillmere.desktop")));
    QVERIFY(!LoginItem::isOn());
    QVERIFY(!LoginItem::waitsForApproval());
}

void TestLoginItem::turningOnWritesTheEntry()
{
    LoginItem::set(true);
    QVERIFY(LoginItem::isOn());
    QVERIFY(!LoginItem::waitsForApproval());
    QCOMPARE(entryText(), DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()));
    QVERIFY(QFileInfo(QCoreApplication::applicationFilePath()).isAbsolute());
    // Readable by the desktop session, whatever the umask.
    QVERIFY(QFile::permissions(LoginItem::entryPath()) & QFile::ReadOwner);
}

void TestLoginItem::turningOffRemovesIt()
{
    LoginItem::set(true);
    LoginItem::set(false);
    QVERIFY(!QFile::exists(LoginItem::entryPath()));
    QVERIFY(!LoginItem::isOn());
    // Turning off twice must be harmless: the second call finds no file and the state stays off.
    LoginItem::set(false); // nothing to remove
    QVERIFY(!LoginItem::isOn());
}

void TestLoginItem::hiddenReadsOff()
{
    // In a desktop entry Hidden=true means the entry is to be treated as deleted. The rest is this
    // program's own valid entry, so that one key decides the answer; with Hidden=false the same
    // text reads as on.
    writeEntry(DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()) +
               "Hidden=true\n");
    QVERIFY(!LoginItem::isOn());
    writeEntry(DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()) +
               "Hidden=false\n");
    QVERIFY(LoginItem::isOn());
}

void TestLoginItem::badEntryReadsOffAndIsRewritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("another program's entry") << QStringLiteral("foreign");
    QTest::newRow("not an application") << QStringLiteral("link");
    QTest::newRow("unreadable file") << QStringLiteral("unreadable");
    QTest::newRow("pipe") << QStringLiteral("pipe");
    QTest::newRow("empty folder") << QStringLiteral("folder");
    QTest::newRow("link to another file") << QStringLiteral("symlink");
}

void TestLoginItem::badEntryReadsOffAndIsRewritten()
{
    QFETCH(QString, kind);
    const QString path = LoginItem::entryPath();
    const QString self = QCoreApplication::applicationFilePath();
    const QString elsewhere = m_config->filePath(QStringLiteral("elsewhere.txt"));
    QVERIFY(QDir().mkpath(m_config->filePath(QStringLiteral("autostart"))));

    if (kind == QLatin1String("garbage")) {
        writeEntry("\x00\x01 not a desktop entry\n");
    } else if (kind == QLatin1String("foreign")) {
        writeEntry(DesktopEntry::forExecutable(QStringLiteral("/usr/bin/something-else")));
    } else if (kind == QLatin1String("link")) {
        // Exec names this very program, escaped as in a real entry, so the type is what makes the
        // entry count as off.
        writeEntry(QByteArray("[Desktop Entry]\nType=Link\nURL=file:///\nExec=") +
                   DesktopEntry::escapedValue(DesktopEntry::exec(self)).toUtf8() + "\n");
    } else if (kind == QLatin1String("unreadable")) {
        // (root reads it anyway; then its content, another program's, keeps it off)
        writeEntry(DesktopEntry::forExecutable(QStringLiteral("/usr/bin/something-else")));
        // Taking away every permission makes opening the file fail for an ordinary user, so
        // reading gives an error and not a foreign entry.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    } else if (kind == QLatin1String("pipe")) {
        // Opening a pipe for reading normally blocks until a writer appears. With no writer here,
        // isOn() has to answer without waiting on it.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        // A folder cannot be overwritten like a file; set(true) has to clear it away before the
        // entry can take its place.
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("symlink")) {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("keep me\n");
        target.close();
        // Writing through the link would change the file it points to. The link itself must be
        // replaced, and the target's text is compared at the end to prove it.
        QVERIFY(QFile::link(elsewhere, path));
    }

    QVERIFY(!LoginItem::isOn());
    LoginItem::set(true);
    QVERIFY(LoginItem::isOn());
    // Whatever stood at the path before, turning on must leave a regular file there, not a link,
    // holding exactly the template.
    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(entryText(), DesktopEntry::forExecutable(self));
    if (kind == QLatin1String("symlink")) {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("keep me\n"));
    }
}

void TestLoginItem::registerAgain()
{
    // Off: nothing is written.
    LoginItem::registerAgain();
    QVERIFY(!QFile::exists(LoginItem::entryPath()));
    // An entry hidden by the user is present but off. Registering again must leave it alone, or it
    // would switch the program back on against that choice.
    writeEntry(DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()) +
               "Hidden=true\n");
    LoginItem::registerAgain();
    QVERIFY(entryText().contains("Hidden=true"));

    // On: written again from the template.
    writeEntry(DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()) +
               "X-Extra=1\n");
    // An unknown key does not turn the entry off. As it is on, the next call rewrites it, and the
    // comparison shows that X-Extra is gone.
    QVERIFY(LoginItem::isOn());
    LoginItem::registerAgain();
    QCOMPARE(entryText(), DesktopEntry::forExecutable(QCoreApplication::applicationFilePath()));
}

QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
