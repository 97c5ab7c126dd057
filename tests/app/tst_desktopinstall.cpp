/*
 * Runs the build tree's install step into temporary folders and compares the desktop entry found
 * there with the one DesktopEntry makes for the installed program. A second test starts the built
 * program on an X server and reads its windows' properties through xcb, to see that their class is
 * the one the entry names. The static helpers do the path building and the X queries. The window
 * test skips itself where no X server is set up, so the install test can run anywhere.
 */
#include "PrivateBus.h"
#include "ProcessRun.h"
#include "SignalProcess.h"
#include "kit/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <xcb/xcb.h>

// What `cmake --install` puts in place, and how the desktop matches the program's windows to
// the installed entry: the build tree's install run into temporary folders, and the built
// program on an X server (the second run of this test, under xvfb-run).
class TestDesktopInstall : public QObject {
    Q_OBJECT

    // The installed entry's path below a root (the staging folder, or "/" without one).
    static QString entryPath(const QString &root, const QString &prefix)
    {
        // The joined parts may carry doubled slashes, which cleanPath() folds: root "/" and prefix
        // "/tmp/a" begin as "///tmp/a" and end as "/tmp/a".
        return QDir::cleanPath(root + QLatin1Char('/') + prefix + QStringLiteral("/") +
                               QStringLiteral(QUILLMERE_INSTALL_DATADIR) +
                               QStringLiteral("/applications/app.quillmere.desktop"));
    }

    static QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name)
    {
        // The length is counted in units of four bytes, so up to 4096 bytes of the value are
        // fetched, of whatever type it has.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, name, XCB_ATOM_ANY, 0, 1024);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply)
            return {};
        // The bytes are copied here because the reply, which xcb allocates and the caller must
        // free, goes away next. A property that is not set gives an empty value, as a failed
        // request does.
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        free(reply);
        return value;
    }

    static xcb_atom_t atom(xcb_connection_t *connection, const char *name)
    {
        // The 1 asks only for an atom that already exists. If no client has made the name yet, the
        // result is XCB_ATOM_NONE and nothing is created on the server.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    // The classes (WM_CLASS's second part) of the shown top-level windows of a process.
    static QStringList windowClasses(xcb_connection_t *connection, qint64 pid)
    {
        QStringList classes;
        const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Only direct children of the root window are listed. A window manager that puts windows
        // inside frames of its own would hide the program's windows from this search.
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        if (!tree)
            return classes;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            const QByteArray owner = property(connection, window, pidAtom);
            // The size is checked first, so that a window without the property is passed over and
            // not read beyond its empty value. The process id is one 32-bit number, which xcb
            // delivers in the machine's byte order.
            if (owner.size() != 4 || *reinterpret_cast<const quint32 *>(owner.constData()) != pid)
                continue;
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr);
            // The attributes are null when the window has gone since the tree was queried; such a
            // window counts as not shown.
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!shown)
                continue;
            // "instance\0class\0"
            const QList<QByteArray> parts =
                property(connection, window, XCB_ATOM_WM_CLASS).split('\0');
            // Splitting "a\0b\0" gives "a", "b" and an empty part, so index 1 is the class.
            // value() gives an empty string when there is no second part.
            classes << QString::fromLocal8Bit(parts.value(1));
        }
        free(tree);
        return classes;
    }

private Q_SLOTS:
    // The entry's Exec names the program where this install put it, also when the prefix is
    // not the configured one, holds characters the launcher would read, or is staged under
    // DESTDIR (where the entry names the final path, not the staging one).
    void entryStartsTheInstalledProgram_data()
    {
        QTest::addColumn<QString>("prefix"); // below the temporary folder, or absolute
        QTest::addColumn<bool>("staged");
        QTest::newRow("another prefix") << "opt/quillmere" << false;
        QTest::newRow("blank, quote, dollar and percent") << "my apps/\"q\" $HOME 100%" << false;
        QTest::newRow("staged with DESTDIR") << "/opt/quillmere-staged" << true;
    }

    void entryStartsTheInstalledProgram()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, staged);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString stage = folder.filePath(QStringLiteral("stage"));
        // An unstaged prefix is moved below the temporary folder, so nothing is written outside
        // it. The staged prefix stays as given, since DESTDIR is what redirects that install.
        if (!staged)
            prefix = folder.filePath(prefix);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A DESTDIR inherited from the surroundings would send the unstaged installs elsewhere.
        environment.remove(QStringLiteral("DESTDIR"));
        if (staged)
            environment.insert(QStringLiteral("DESTDIR"), stage);
        const ProcessRun install =
            ProcessRun::run(QStringLiteral(QUILLMERE_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(QUILLMERE_BUILD_DIR),
                             QStringLiteral("--prefix"), prefix},
                            {}, 60000, environment);
        QVERIFY2(install.exitCode == 0, install.err.constData());

        // The root leads to the files on disk, while the program path leaves it out, as the entry
        // must. With stage /tmp/s, the prefix /opt/quillmere-staged is looked up as
        // /tmp/s/opt/quillmere-staged, yet the entry names /opt/quillmere-staged.
        const QString root = staged ? stage : QStringLiteral("/");
        const QString program =
            QDir::cleanPath(prefix + QLatin1Char('/') + QStringLiteral(QUILLMERE_INSTALL_BINDIR) +
                            QStringLiteral("/quillmere"));
        QVERIFY(QFileInfo(QDir::cleanPath(root + QLatin1Char('/') + program)).isExecutable());
        QFile entry(entryPath(root, prefix));
        QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
        const QByteArray text = entry.readAll();
        // The one template of every entry, for the installed program.
        QCOMPARE(text, DesktopEntry::forExecutable(program));
        const auto keys = DesktopEntry::read(text);
        QVERIFY(keys);
        QCOMPARE(keys->value(QStringLiteral("Exec")), DesktopEntry::exec(program));
        if (staged)
            QVERIFY(!QFile::exists(entryPath(QStringLiteral("/"), prefix)));
    }

    // On X11 the program's windows carry the class the entry names as StartupWMClass.
    void windowsCarryTheEntrysClass()
    {
        // This test process has no GUI of its own, so the two variables serve only to tell whether
        // the run was set up with an X server.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        PrivateBus bus;
        QVERIFY2(bus.start(), qPrintable(bus.error()));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Fresh folders keep the user's own settings and data out of the run, and the run out of
        // them.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath("state"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char *name : {"QUILLMERE_ASKPASS", "RESOURCE_NAME", "XDG_CURRENT_DESKTOP"})
            environment.remove(QString::fromLatin1(name));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        // Runs on every way out, a failed check included, and before the QProcess itself is
        // destroyed. The program is asked to end first and killed only if it does not.
        const auto end = qScopeGuard([&program] {
            signalProcess(program.processId(), SIGTERM);
            if (!program.waitForFinished(QuillmereTryMs))
                program.kill();
        });

        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        // xcb_connect() returns an object even when it fails, and that one has to be released too,
        // so the guard comes before the error check.
        const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
        QVERIFY(!xcb_connection_has_error(connection));
        QStringList classes;
        // The assignment inside the condition repeats the search on each try, and classes keeps
        // the result of the last one for the comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(classes = windowClasses(connection, program.processId())).isEmpty(), QuillmereTryMs);

        // The path is a filler, as only StartupWMClass is read from this entry.
        const auto keys = DesktopEntry::read(DesktopEntry::forExecutable(QStringLiteral("/q")));
        QVERIFY(keys);
        const QString expected = keys->value(QStringLiteral("StartupWMClass"));
        // Without this check, an entry lacking the key would match windows that have no class, as
        // both give an empty string.
        QVERIFY(!expected.isEmpty());
        for (const QString &windowClass : std::as_const(classes))
            QCOMPARE(windowClass, expected);
    }
};

QTEST_GUILESS_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
