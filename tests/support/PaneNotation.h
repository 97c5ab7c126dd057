#pragma once

#include "TestHosts.h"
#include "terminal/PaneLayout.h"
#include "terminal/TerminalRef.h"

#include <QHash>
#include <QStringList>

// Pane trees written the short way, for tests: a pane is a letter, a split side by side is
// "row(...)" and one top to bottom "col(...)", e.g. "row(A,col(B,C))". Each letter is one
// pane (the same letter twice is the same pane), made on first use with a real terminal
// handle and a server named after it.
class PaneNotation {
public:
    static std::shared_ptr<TerminalRef> newRef(bool hidden)
    {
        auto ref = std::make_shared<TerminalRef>();
        ref->setHiddenBehindFiles(hidden);
        return ref;
    }

    Pane pane(const QString &name)
    {
        if (!m_panes.contains(name)) {
            m_panes.insert(name, Pane{QUuid::createUuid(), TestHosts::server(name), newRef(false)});
        }
        return m_panes.value(name);
    }

    PaneLayout tree(const QString &text)
    {
        int at = 0;
        return parse(text, at);
    }

    // The tree written back, naming panes by their letters ("?" for one made elsewhere).
    QString text(const PaneLayout &layout) const
    {
        if (layout.isPane()) {
            for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it) {
                if (it.value().id == layout.pane().id)
                    return it.key();
            }
            return QStringLiteral("?");
        }
        QStringList children;
        for (const PaneLayout &child : layout.children())
            children.append(text(child));
        return (layout.vertical() ? QStringLiteral("col(") : QStringLiteral("row(")) +
               children.join(u',') + u')';
    }

    // Names a pane made elsewhere, so that text() shows it.
    void name(const QString &name, const Pane &pane) { m_panes.insert(name, pane); }

private:
    PaneLayout parse(const QString &text, int &at)
    {
        if (text.mid(at, 4) == QLatin1String("row(") || text.mid(at, 4) == QLatin1String("col(")) {
            const bool vertical = text.mid(at, 3) == QLatin1String("col");
            at += 4;
            std::vector<PaneLayout> children;
            while (at < text.size() && text[at] != u')') {
                children.push_back(parse(text, at));
                if (at < text.size() && text[at] == u',')
                    ++at;
            }
            ++at;
            return PaneLayout(vertical, std::move(children));
        }
        const QString name = text.mid(at, 1);
        ++at;
        return PaneLayout(pane(name));
    }

    QHash<QString, Pane> m_panes;
};
