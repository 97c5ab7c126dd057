#pragma once

#include "model/Host.h"
#include "model/HostStore.h"
#include "model/Snippet.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

// What the terminal controls of a window's toolbar offer, decided from the window's state
// and the store's lists alone: the split, snippets and password menus with their entries,
// and the font-size steps. Widgets only show the result and carry out the entries' actions.
// Texts that come from the store (server names, snippet and password titles) are taken as
// they are, with control characters removed so that each stays one line.
class TerminalMenus {
    Q_DECLARE_TR_FUNCTIONS(TerminalMenus)
public:
    // The font sizes the buttons step within, one point at a time; a fraction is kept.
    static constexpr double SmallestFont = 9;
    static constexpr double LargestFont = 28;
    static double smaller(double size);
    static double bigger(double size);

    // What choosing an entry does.
    enum class Act {
        None,
        Split,           // split the focused pane (vertical: top and bottom), on `host` if any
        ToggleBroadcast, // typing into all panes on or off
        ClosePane,       // close the focused pane
        Snippet,         // type `text` (the command) into the terminal
        ManageSnippets,  // the settings window on its snippets
        Password,        // fill the reference `text` in at the focused pane's prompt
        PastePassword,   // ask for a pasted password for the focused pane's prompt
        ManagePasswords, // the settings window on its passwords
    };

    struct Entry {
        enum class Kind {
            Action, // an item that does `act`
            Title,  // a section's heading: a disabled row
            Note,   // a disabled line of text ("No Snippets Yet")
            Separator,
            Toggle,  // a checkable item
            Submenu, // the servers to split with, listed by servers() when it opens
        };
        Kind kind = Kind::Action;
        QString text;
        bool enabled = true;
        bool checked = false;
        Act act = Act::None;
        bool vertical = false;
        std::optional<Host> host;
        QString payload; // the snippet's command, or the cleaned password reference

        bool operator==(const Entry &) const = default;
    };

    struct Menu {
        QString title;
        QString symbol;
        QString toolTip;
        bool enabled = true;
        QList<Entry> entries;
    };

    // What the menus depend on.
    struct State {
        int panes = 1;
        bool broadcast = false;
        // A password is being filled in.
        bool busy = false;
        // The focused pane's server as the store holds it now.
        Host server;
        QList<Snippet> snippets;
        // The store's passwords for all servers.
        QList<Host::Password> passwords;
        // Something answers a request for the settings window.
        bool settingsOpen = true;
    };

    static Menu split(const State &state);
    static Menu snippets(const State &state);
    static Menu password(const State &state);
    // The entries of "Side by Side With": every stored server in group order.
    static QList<Entry> servers(const QList<HostStore::Group> &grouped);

    // A server's name, else its address, as one line.
    static QString serverName(const Host &host);
};
