#include "ModalAnswers.h"
#include "QueuedEvents.h"
#include "SignalProcess.h"
#include "SshdOnBusFixture.h"
#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/SingleInstance.h"
#include "app/UnsavedEditors.h"
#include "app/ui/HostListWindow.h"
#include "app/ui/QuillmereApp.h"
#include "kit/AppSettings.h"
#include "kit/ui/IntroWindow.h"
#include "model/OpenWindows.h"
#include "model/ServerSettings.h"
#include "model/Session.h"
#include "platform/Defaults.h"
#include "terminal/ui/TerminalFrame.h"
#include "terminal/ui/TerminalFrames.h"
#include "window/ui/TerminalWindow.h"

#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Quitting: the questions asked with real terminal frames on the fixture's sshd, and the real
// program told to end by a signal.
class TestQuitting : public QObject, SshdOnBusFixture {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QuillmereApp> m_app;
    int m_editors[3] = {};

    Defaults &settings() { return m_settings->defaults(); }

    Session session(const QString &name) const
    {
        Session s;
        s.host = m_sshd.server(name);
        s.view = QStringLiteral("terminal");
        return s;
    }

    // The sessions recorded under "openWindows", by server name.
    QStringList recorded()
    {
        QStringList names;
        const QJsonArray array =
            QJsonDocument::fromJson(settings().data(Settings::OpenWindows)).array();
        for (const QJsonValue &value : array)
            names << sessionFromJson(value.toObject()).host.name;
        names.sort();
        return names;
    }

    // Two terminals as two tabs of one frame.
    TerminalFrame *twoTabs()
    {
        settings().set(Settings::OpenIn, QStringLiteral("tab"));
        TerminalWindow *a = m_app->openTerminal(session(QStringLiteral("a")));
        TerminalWindow *b = m_app->openTerminal(session(QStringLiteral("b")));
        TerminalFrame *frame = TerminalFrames::frameOf(a);
        if (!frame || TerminalFrames::frameOf(b) != frame || frame->count() != 2)
            return nullptr;
        return frame;
    }

    // Whether the process has a child process now.
    static bool hasChild(qint64 pid)
    {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and brackets.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
                return true;
        }
        return false;
    }

    void setUnsaved(int count)
    {
        const QStringList names{"notes.txt", "b.conf", "c.sh"};
        for (int i = 0; i < 3; ++i)
            UnsavedEditors::set(&m_editors[i], names.at(i), i < count);
    }

private Q_SLOTS:
    void initTestCase() { startServer(); }

    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        settings().set(Settings::KeepAlive, 0);
        settings().set(Settings::IntroSeen, true);
        m_app = std::make_unique<QuillmereApp>(settings());
    }

    void cleanup()
    {
        setUnsaved(0);
        closeTerminalWindows();
        m_app.reset();
        m_settings.reset();
    }

    // A frame with two tabs counts two terminals; Cancel changes nothing, "Quit Quillmere"
    // closes both and keeps them to reopen.
    void openTerminalsAsk_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quits");
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("quit") << "Quit Quillmere" << true;
    }
    void openTerminalsAsk()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        const QPointer<TerminalFrame> frame = twoTabs();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(recorded(), (QStringList{"a", "b"}));

        ModalAnswers answers;
        answers.answerMessage(button);
        m_app->quit();
        QVERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.messages, QStringList{"2 terminals are still open."});
        QCOMPARE(answers.informative,
                 QStringList{"If you quit Quillmere, all connections are closed."});
        QStringList buttons = answers.buttons.value(0);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Quit Quillmere"}));
        QCOMPARE(answers.defaults, QStringList{"Quit Quillmere"});
        QCOMPARE(answers.escapes, QStringList{"Cancel"});
        QCOMPARE(answers.modalities, QList<Qt::WindowModality>{Qt::ApplicationModal});

        QCOMPARE(m_app->openWindows().quitting(), quits);
        QTRY_COMPARE(TerminalWindow::all().size(), quits ? 0 : 2);
        QCOMPARE(frame && frame->isVisible(), !quits);
        // Both stay to reopen at the next start either way.
        QCOMPARE(recorded(), (QStringList{"a", "b"}));
        if (!quits) {
            // Closing one now forgets it: the cancelled quit marked nothing.
            QVERIFY(TerminalWindow::all().first()->close());
            QCOMPARE(recorded().size(), 1);
        }
    }

    // The desktop session's end reaches the program as a Quit event: it quits asking nothing
    // and keeps its windows to reopen, as on a signal (Qt alone would close them one by one,
    // each forgetting itself).
    void sessionEndQuitsWithoutAsking()
    {
        const QPointer<TerminalFrame> frame = twoTabs();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        ModalAnswers answers;
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QVERIFY(answers.messages.isEmpty());
        QVERIFY(m_app->openWindows().quitting());
        QTRY_COMPARE(TerminalWindow::all().size(), 0);
        QCOMPARE(recorded(), (QStringList{"a", "b"}));
    }

    // Hidden frames count nothing; minimized ones count every tab.
    void hiddenAndMinimizedFrames()
    {
        TerminalFrame *tabbed = twoTabs();
        QVERIFY(tabbed);
        settings().set(Settings::OpenIn, QStringLiteral("window"));
        TerminalWindow *c = m_app->openTerminal(session(QStringLiteral("c")));
        TerminalFrame *alone = TerminalFrames::frameOf(c);
        QVERIFY(alone && alone != tabbed);
        tabbed->hide();
        alone->showMinimized();
        QVERIFY(alone->isMinimized());

        ModalAnswers answers;
        answers.answerMessage(QStringLiteral("Cancel"));
        m_app->quit();
        QVERIFY(answers.done());
        QCOMPARE(answers.messages, QStringList{"A terminal is still open."});

        alone->hide();
        m_app->quit(); // nothing open: nothing asked, the quit goes ahead
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(m_app->openWindows().quitting());
    }

    // Unsaved editors are asked about first; cancelling that never asks about terminals;
    // "confirmQuit" off asks about terminals never, about editors still.
    void unsavedEditorsFirst_data()
    {
        QTest::addColumn<int>("editors");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("quits");
        const QString terminals = QStringLiteral("2 terminals are still open.");
        QTest::newRow("one editor, cancelled")
            << 1 << true << QStringList{"Cancel"}
            << QStringList{"“notes.txt” has changes that aren't saved."} << false;
        QTest::newRow("three editors, then the terminals cancelled")
            << 3 << true << QStringList{"Quit Without Saving", "Cancel"}
            << QStringList{"3 files have changes that aren't saved.", terminals} << false;
        QTest::newRow("both let go")
            << 2 << true << QStringList{"Quit Without Saving", "Quit Quillmere"}
            << QStringList{"2 files have changes that aren't saved.", terminals} << true;
        QTest::newRow("confirmQuit off, editor cancelled")
            << 1 << false << QStringList{"Cancel"}
            << QStringList{"“notes.txt” has changes that aren't saved."} << false;
        QTest::newRow("confirmQuit off, editors let go")
            << 3 << false << QStringList{"Quit Without Saving"}
            << QStringList{"3 files have changes that aren't saved."} << true;
        QTest::newRow("confirmQuit off, no editors")
            << 0 << false << QStringList() << QStringList() << true;
    }
    void unsavedEditorsFirst()
    {
        QFETCH(int, editors);
        QFETCH(bool, confirm);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, messages);
        QFETCH(bool, quits);
        settings().set(Settings::ConfirmQuit, confirm);
        setUnsaved(editors);
        QVERIFY(twoTabs());

        ModalAnswers answers;
        for (const QString &click : clicks)
            answers.answerMessage(click);
        m_app->quit();
        QVERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.messages, messages);
        if (editors > 0) {
            QCOMPARE(answers.informative.value(0),
                     QStringLiteral("If you quit Quillmere now, those changes are lost."));
            QCOMPARE(answers.defaults.value(0), QStringLiteral("Cancel"));
            QCOMPARE(answers.escapes.value(0), QStringLiteral("Cancel"));
        }
        QCOMPARE(m_app->openWindows().quitting(), quits);
        QTRY_COMPARE(TerminalWindow::all().size(), quits ? 0 : 2);
    }

    // Closing the last window quits as Quit does: the questions that still apply are asked
    // (an unsaved editor's; no terminal is open any more); Cancel keeps the application
    // running with the server list shown. The closed window is not reopened either way.
    void lastWindowQuits_data()
    {
        QTest::addColumn<int>("editors");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("quits");
        QTest::newRow("nothing to ask") << 0 << QString() << true;
        QTest::newRow("unsaved editor, cancelled") << 1 << QStringLiteral("Cancel") << false;
        QTest::newRow("unsaved editor, let go")
            << 1 << QStringLiteral("Quit Without Saving") << true;
    }
    void lastWindowQuits()
    {
        QFETCH(int, editors);
        QFETCH(QString, click);
        QFETCH(bool, quits);
        setUnsaved(editors);
        const QPointer<TerminalFrame> frame =
            TerminalFrames::frameOf(m_app->openTerminal(session(QStringLiteral("a"))));
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(recorded(), QStringList{"a"});

        ModalAnswers answers;
        if (!click.isEmpty())
            answers.answerMessage(click);
        QVERIFY(frame->close());
        QTRY_VERIFY(m_app->openWindows().quitting() || m_app->hosts().isVisible());
        if (!click.isEmpty())
            QVERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
        QCOMPARE(answers.messages, editors
                                       ? QStringList{"“notes.txt” has changes that aren't saved."}
                                       : QStringList());
        QCOMPARE(m_app->openWindows().quitting(), quits);
        QCOMPARE(m_app->hosts().isVisible(), !quits);
        QCOMPARE(recorded(), QStringList());
    }

    // A window closing while another one shows quits nothing: the list closed with a terminal
    // window open, then that window closed with the list open.
    void otherWindowsKeepItRunning()
    {
        m_app->showHosts();
        TerminalFrame *frame =
            TerminalFrames::frameOf(m_app->openTerminal(session(QStringLiteral("a"))));
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY(m_app->hosts().close());
        runQueuedEvents();
        QCoreApplication::processEvents();
        QVERIFY(frame->isVisible());
        QVERIFY(!m_app->openWindows().quitting());
        m_app->showHosts();
        QVERIFY(frame->close());
        QCoreApplication::processEvents();
        QVERIFY(m_app->hosts().isVisible());
        QVERIFY(!m_app->openWindows().quitting());
    }

    // Told to end by a signal, the program asks nothing, keeps its terminal windows to reopen
    // and ends normally.
    void signalQuitsWithoutAsking_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalQuitsWithoutAsking()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("QUILLMERE_ASKPASS"));

        // A terminal window to reopen at start, on the fixture (the wrappers are on the
        // program's search path through this process's environment).
        const QString file = home.filePath(QStringLiteral("config/Quillmere/Quillmere.ini"));
        {
            Defaults stored(file);
            stored.set(Settings::IntroSeen, true);
            stored.set(Settings::RestoreWindows, true);
            stored.set(Settings::KeepAlive, 0);
            stored.setData(Settings::OpenWindows,
                           QJsonDocument(QJsonArray{toJson(session(QStringLiteral("kept")))})
                               .toJson(QJsonDocument::Compact));
            stored.sync();
        }

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUILLMERE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     SingleInstance::ServiceName),
                                 QuillmereTryMs);
        // The window reopened: its terminal runs ssh.
        QTRY_VERIFY_WITH_TIMEOUT(hasChild(program.processId()), QuillmereTryMs);

        QVERIFY(signalProcess(program.processId(), signal));
        QVERIFY(program.waitForFinished(QuillmereTryMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            SingleInstance::ServiceName));

        Defaults after(file);
        const QJsonArray saved = QJsonDocument::fromJson(after.data(Settings::OpenWindows)).array();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(sessionFromJson(saved.first().toObject()).host.name, QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestQuitting)
#include "tst_quitting.moc"
