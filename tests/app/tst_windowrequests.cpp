#include "DesktopIconThemes.h"
#include "TempSettings.h"
#include "TerminalWindowsClosing.h"
#include "app/ui/HostEditor.h"
#include "app/ui/WindowRequests.h"
#include "model/HostStore.h"
#include "model/OpenWindows.h"
#include "platform/Defaults.h"
#include "terminal/ui/TitleButton.h"
#include "window/ui/TerminalWindow.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

// The server editor a terminal window asks for, as the application answers it. Panes
// connect to a closed port on this computer, or (in "files") start no ssh at all.
class TestWindowRequests : public QObject {
    Q_OBJECT
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<OpenWindows> m_open;

    Defaults &settings() { return m_settings->defaults(); }

    static Host server(const QString &name)
    {
        Host host;
        host.name = name;
        host.address = QStringLiteral("127.0.0.1");
        host.port = 1;
        return host;
    }

    static Session session(const Host &host)
    {
        Session s;
        s.host = host;
        s.view = QStringLiteral("files");
        return s;
    }

    static TitleButton *titleButton(TerminalWindow &window)
    {
        auto *button = window.findChild<TitleButton *>(QStringLiteral("titleButton"));
        Q_ASSERT(button);
        return button;
    }

private Q_SLOTS:
    void initTestCase() { DesktopIconThemes::apply(DesktopIconThemes::windowManagerOnly); }

    void init()
    {
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        m_store = std::make_unique<HostStore>(settings());
        m_open = std::make_unique<OpenWindows>(settings());
    }

    void cleanup()
    {
        closeTerminalWindows();
        m_open.reset();
        m_store.reset();
        m_settings.reset();
    }

    // The title button's request opens the editor over the window on the server as it was
    // clicked; closing it, saved or not, ends the editing. A window in a frame is answered
    // from its placing on, one made alone once it is handed over.
    void editorOpensAndEnds_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::newRow("placed in a frame") << true;
        QTest::newRow("handed over") << false;
    }
    void editorOpensAndEnds()
    {
        QFETCH(bool, placed);
        const Host host = server(QStringLiteral("web"));
        m_store->setHosts({host});
        std::unique_ptr<TerminalWindow> alone;
        QObject context;
        TerminalWindow *w = nullptr;
        if (placed) {
            WindowRequests::answerPlaced(&context);
            w = TerminalWindow::open(session(host), *m_store, settings(), *m_open);
        } else {
            alone = std::make_unique<TerminalWindow>(session(host), *m_store, settings(), *m_open);
            alone->show();
            w = alone.get();
            WindowRequests::answer(w);
        }
        QVERIFY(w);
        QTest::mouseClick(titleButton(*w), Qt::LeftButton);
        QCOMPARE(w->state().editingHost(), std::optional<Host>(host));
        auto *editor = w->findChild<HostEditor *>();
        QVERIFY(editor);
        QCOMPARE(editor->host(), host);

        // An edit in the store meanwhile leaves the editor's copy as it was.
        Host renamed = host;
        renamed.name = QStringLiteral("renamed");
        m_store->save(renamed);
        QCOMPARE(editor->host(), host);
        editor->cancelButton()->click();
        QVERIFY(!w->state().editingHost());
        QCOMPARE(m_store->hosts(), QList<Host>{renamed});
    }

    // The server's editor is open over another window (the server list): the title button
    // brings that one forward instead of opening a second copy whose save would undo the
    // first one's, and the window edits nothing.
    void serverEditedElsewhereComesForward()
    {
        const Host host = server(QStringLiteral("web"));
        m_store->setHosts({host});
        QWidget list;
        list.show();
        bool opened = false;
        QPointer<HostEditor> first =
            HostEditor::present(host, *m_store, settings(), &list, &opened);
        QVERIFY(opened);
        TerminalWindow w(session(host), *m_store, settings(), *m_open);
        w.show();
        WindowRequests::answer(&w);
        QTest::mouseClick(titleButton(w), Qt::LeftButton);
        QVERIFY(!w.state().editingHost());
        QVERIFY(!w.findChild<HostEditor *>());
        QVERIFY(first && first->isVisible());
        first->cancelButton()->click();
    }
};

QTEST_MAIN(TestWindowRequests)
#include "tst_windowrequests.moc"
