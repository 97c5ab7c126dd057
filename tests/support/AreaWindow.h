#pragma once

#include "PaneNotation.h"
#include "PaneScreen.h"
#include "SocketFile.h"
#include "files/WindowFiles.h"
#include "model/HostStore.h"
#include "model/Session.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/WindowPanes.h"
#include "terminal/ui/PaneArea.h"
#include "terminal/ui/PaneView.h"
#include "terminal/ui/QuillmereTerminalView.h"

#include <QHash>
#include <QLayout>
#include <QSplitter>

// A terminal window's panes, file side and pane area, ended in the window's order: every
// pane's terminal, then the control sockets. A pane leaving the tree has its terminal ended
// as the window does it.
class AreaWindow {
public:
    AreaWindow(const Host &host, HostStore &store, const Defaults &settings)
        : AreaWindow(session(host), store, settings)
    {
    }
    // A window opened again: its panes, in tree order, are named A, B, C…
    AreaWindow(const Session &session, HostStore &store, const Defaults &settings)
        : files(settings, BrowserServices()), panes(session, store, &PaneNotation::newRef),
          area(
              panes, [this](const Host &host) { return files.enter(host); }, settings, store)
    {
        QObject::connect(&panes, &WindowPanes::paneEnding,
                         [](const Pane &pane) { pane.ref->end(); });
        for (const Pane &pane : panes.panes())
            names.insert(pane.id, QString(QChar(char16_t(u'A' + names.size()))));
        area.resize(1100, 700);
    }
    ~AreaWindow() { close(); }

    void close()
    {
        if (closed)
            return;
        closed = true;
        for (const Pane &pane : panes.panes())
            pane.ref->end();
        files.close();
    }

    // Edits separated by blanks: "s" splits the focused pane side by side, "t" top and
    // bottom (the new pane is named by the next letter); "fX" focuses pane X, "xX" closes it.
    void edit(const QString &edits)
    {
        for (const QString &edit : edits.split(u' ', Qt::SkipEmptyParts)) {
            if (edit == QLatin1String("s") || edit == QLatin1String("t")) {
                panes.split(edit == QLatin1String("t"), std::nullopt, false);
                names.insert(panes.focused(), QString(QChar(char16_t(u'A' + names.size()))));
            } else if (edit.startsWith(u'f')) {
                panes.setFocused(id(edit.mid(1)));
            } else if (edit.startsWith(u'x')) {
                panes.close(id(edit.mid(1)));
            }
        }
    }

    QUuid id(const QString &name) const { return names.key(name); }
    PaneView *view(const QString &name) const { return area.paneView(id(name)); }

    // The tree, with panes by their names.
    QString tree() const { return text(panes.layout()); }
    QString text(const PaneLayout &layout) const
    {
        if (layout.isPane())
            return names.value(layout.pane().id, QStringLiteral("?"));
        QStringList children;
        for (const PaneLayout &child : layout.children())
            children.append(text(child));
        return (layout.vertical() ? QStringLiteral("col(") : QStringLiteral("row(")) +
               children.join(u',') + u')';
    }

    QWidget *root() const
    {
        return area.layout()->count() == 1 ? area.layout()->itemAt(0)->widget() : nullptr;
    }

    // The widgets as they stand, written like tree(): a splitter by its orientation, a pane
    // view by its pane's name, "!" for anything else; "~" marks one that would not show.
    QString drawn() const { return drawn(root()); }
    QString drawn(const QWidget *widget) const
    {
        if (!widget)
            return QStringLiteral("!");
        const QString hidden = widget->isVisibleTo(&area) ? QString() : QStringLiteral("~");
        if (auto *splitter = qobject_cast<const QSplitter *>(widget)) {
            QStringList children;
            for (int i = 0; i < splitter->count(); ++i)
                children.append(drawn(splitter->widget(i)));
            return hidden +
                   (splitter->orientation() == Qt::Vertical ? QStringLiteral("col(")
                                                            : QStringLiteral("row(")) +
                   children.join(u',') + u')';
        }
        if (qobject_cast<const PaneView *>(widget))
            return hidden + names.value(area.paneAt(widget), QStringLiteral("?"));
        return QStringLiteral("!");
    }

    static Session session(const Host &host)
    {
        Session session;
        session.host = host;
        return session;
    }

    WindowFiles files;
    WindowPanes panes;
    PaneArea area;
    QHash<QUuid, QString> names;
    bool closed = false;
};

inline qint64 sshPid(const Pane &pane)
{
    TerminalSession *session = pane.ref->session();
    return session ? session->pid() : 0;
}

inline bool allAtPrompt(const AreaWindow &window)
{
    for (const Pane &pane : window.panes.panes()) {
        if (!screen(window.area.paneView(pane.id)).contains(QLatin1String("$")))
            return false;
    }
    return true;
}
