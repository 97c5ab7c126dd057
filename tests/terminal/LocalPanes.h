#pragma once

#include "PaneNotation.h"
#include "ScreenText.h"
#include "SentBytes.h"
#include "TempSettings.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

// The panes of a window side by side, for tests: each pane that is started runs a local
// /bin/sh script in a real terminal view, shown on one widget, and records every byte its
// view sends to the program.
class LocalPanes {
public:
    explicit LocalPanes(int count)
        : m_store(m_settings.defaults()), m_panes(session(), m_store, &PaneNotation::newRef)
    {
        for (int i = 1; i < count; ++i)
            m_panes.split(false, std::nullopt, false);
        m_panes.setFocused(m_panes.panes().constFirst().id);
        new QHBoxLayout(&m_window);
        m_window.resize(300 * count, 300);
        m_window.show();
    }

    Defaults &settings() const { return m_settings.defaults(); }
    WindowPanes &panes() { return m_panes; }
    QWidget &window() { return m_window; }
    Pane pane(int index) const { return m_panes.panes().at(index); }
    QuillmereTerminalView *view(int index) const { return viewOf(pane(index)); }
    // As the window that composes its panes holds their views.
    QuillmereTerminalView *viewOf(const Pane &pane) const { return m_views.value(pane.id); }
    // The view that draws session, as the window finds it.
    QuillmereTerminalView *viewOf(const TerminalSession *session) const
    {
        for (const QPointer<QuillmereTerminalView> &view : m_views) {
            if (view && view->session() == session)
                return view;
        }
        return nullptr;
    }

    // Gives pane index its view, running script in /bin/sh.
    QuillmereTerminalView *start(int index, const QString &script)
    {
        const Pane pane = this->pane(index);
        TerminalSession *session = pane.ref->openSession();
        auto *view = new QuillmereTerminalView(session, m_settings.defaults(), &m_window);
        m_window.layout()->addWidget(view);
        pane.ref->holdWhile(view);
        m_views.insert(pane.id, view);
        m_sent.insert(index, std::make_shared<SentBytes>(session));
        session->start(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
            {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color")});
        return view;
    }

    // Everything the view of pane index has sent to its program so far.
    QByteArray sent(int index) const { return m_sent.value(index)->bytes(); }
    void forgetSent()
    {
        for (const auto &sent : std::as_const(m_sent))
            sent->clear();
    }

    QString screen(int index) const { return screenText(*view(index)->emulator()); }

private:
    static Session session()
    {
        Session session;
        session.host.name = QStringLiteral("A");
        session.host.address = QStringLiteral("a.example");
        return session;
    }

    TempSettings m_settings{TempSettings::ProductDefaults};
    HostStore m_store;
    WindowPanes m_panes;
    QWidget m_window;
    QHash<int, std::shared_ptr<SentBytes>> m_sent;
    QHash<QUuid, QPointer<QuillmereTerminalView>> m_views;
};
