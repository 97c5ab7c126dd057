#pragma once

#include "model/Host.h"
#include "model/Snippet.h"
#include "model/Theme.h"
#include "terminal/TerminalPrefs.h"

#include <QFont>
#include <functional>
#include <memory>
#include <optional>

class QuillmereTerminalView;
class TerminalRef;

// One pane of a terminal window: one ssh session in the application's terminal view. make()
// builds the view, or adopts the one the pane's TerminalRef already holds (the session goes
// on untouched), wires its events to the actions below, applies theme and preferences and,
// for a new view, opens the session log and starts ssh. update() re-applies everything.
struct TerminalPane {
    Host host;
    Theme theme;
    QFont font;
    TerminalPrefs prefs;
    std::shared_ptr<TerminalRef> ref;
    QList<Snippet> snippets;
    std::function<void(const QString &)> onSnippet;
    std::function<void()> onManageSnippets;
    std::function<void(std::optional<int>)> onClose; // the exit code, none after a signal
    std::function<void(const QString &)> onTitle;
    std::function<void(const QString &, bool)> onAlert; // text, true for a bell
    std::function<void()> onOutput;                     // at most one call per burst
    std::function<QList<QuillmereTerminalView *>()> pasteAlong;

    QuillmereTerminalView *make() const;
    void update() const;

    // The environment ssh runs with: the application's, with TERM for a 256-colour terminal.
    static QStringList sshEnvironment();

private:
    void apply(QuillmereTerminalView *view) const;
};
