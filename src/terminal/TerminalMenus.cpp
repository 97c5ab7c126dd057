/*
 * Turns a State into menus made of plain values, row by row, through two small builders: action()
 * for rows that carry an act and of() for the other kinds. An entry takes along what its act
 * needs, such as a host, a direction or a payload. Depending on the state a row is disabled or
 * left out, and a list with nothing to offer gets a note instead. The rows of the split menu's
 * server submenu are built separately, by servers().
 */
#include "terminal/TerminalMenus.h"

#include "terminal/OfferedPasswords.h"
#include "terminal/TerminalTitles.h"

#include <algorithm>

namespace {
using Entry = TerminalMenus::Entry;
using Kind = Entry::Kind;
using Act = TerminalMenus::Act;

Entry action(const QString &text, Act act)
{
    Entry entry;
    entry.text = text;
    entry.act = act;
    return entry;
}

Entry of(Kind kind, const QString &text = {})
{
    Entry entry;
    entry.kind = kind;
    entry.text = text;
    // Headings, notes and separators cannot be chosen. Toggles and submenus start enabled, and the
    // caller may still change that, as split() does with its toggle.
    entry.enabled = kind != Kind::Title && kind != Kind::Note && kind != Kind::Separator;
    return entry;
}

void addPasswords(QList<Entry> &entries, const QString &heading,
                  const QList<Host::Password> &passwords)
{
    // The heading is added only when a password follows it. An empty list therefore adds no rows
    // at all, which password() relies on to decide whether its note is needed.
    const QList<Host::Password> offered = OfferedPasswords::usable(passwords);
    if (offered.isEmpty())
        return;
    entries << of(Kind::Title, heading);
    for (const Host::Password &password : offered) {
        const Host::Password cleaned = password.cleaned();
        Entry entry = action(TerminalTitles::title(cleaned.title()), Act::Password);
        // Only the title is made fit for display; the payload is the cleaned reference itself.
        entry.payload = cleaned.ref;
        entries << entry;
    }
}
} // namespace

double TerminalMenus::smaller(double size)
{
    // The limit wins over the step: 12.5 becomes 11.5, but 9.5 becomes 9 rather than 8.5.
    return std::max(size - 1, SmallestFont);
}

double TerminalMenus::bigger(double size)
{
    // Likewise 27.5 becomes 28, not 28.5.
    return std::min(size + 1, LargestFont);
}

QString TerminalMenus::serverName(const Host &host)
{
    return TerminalTitles::title(host.name.isEmpty() ? host.address : host.name);
}

TerminalMenus::Menu TerminalMenus::split(const State &state)
{
    Menu menu;
    menu.title = tr("Split");
    menu.symbol = state.broadcast ? QStringLiteral("dot.radiowaves.left.and.right")
                                  : QStringLiteral("rectangle.split.2x1");
    menu.toolTip = tr("Split the window, or type in all panes at once");

    Entry sideBySide = action(tr("Side by Side"), Act::Split);
    Entry topAndBottom = action(tr("Top and Bottom"), Act::Split);
    topAndBottom.vertical = true;
    menu.entries << sideBySide << topAndBottom << of(Kind::Submenu, tr("Side by Side With"))
                 << of(Kind::Separator);

    Entry all = of(Kind::Toggle, tr("Type in All Panes"));
    all.act = Act::ToggleBroadcast;
    all.checked = state.broadcast;
    // With a single pane the toggle stays in the menu but is disabled, while the row for closing
    // the pane is left out.
    all.enabled = state.panes >= 2;
    menu.entries << all;
    if (state.panes >= 2)
        menu.entries << action(tr("Close This Pane"), Act::ClosePane);
    return menu;
}

QList<TerminalMenus::Entry> TerminalMenus::servers(const QList<HostStore::Group> &grouped)
{
    QList<Entry> entries;
    for (const HostStore::Group &group : grouped) {
        for (const Host &host : group.hosts) {
            // The entry's vertical flag stays false, so choosing a server splits side by side, as
            // the submenu's name says.
            Entry entry = action(serverName(host), Act::Split);
            entry.host = host;
            entries << entry;
        }
    }
    return entries;
}

TerminalMenus::Menu TerminalMenus::snippets(const State &state)
{
    Menu menu;
    menu.title = tr("Snippets");
    menu.symbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    menu.toolTip = tr("Type a saved command in the terminal");
    for (const Snippet &snippet : state.snippets) {
        // A snippet without a command would type nothing. If all of them are like that, the menu
        // shows its note.
        if (snippet.command.isEmpty())
            continue;
        Entry entry = action(TerminalTitles::title(snippet.title()), Act::Snippet);
        entry.payload = snippet.command;
        menu.entries << entry;
    }
    // Tested before the separator and the last row are added, since after that the menu is never
    // empty.
    if (menu.entries.isEmpty())
        menu.entries << of(Kind::Note, tr("No Snippets Yet"));
    Entry manage = action(tr("Manage Snippets…"), Act::ManageSnippets);
    manage.enabled = state.settingsOpen;
    menu.entries << of(Kind::Separator) << manage;
    return menu;
}

TerminalMenus::Menu TerminalMenus::password(const State &state)
{
    Menu menu;
    menu.title = tr("Password");
    menu.symbol = QStringLiteral("key.fill");
    menu.toolTip = tr("Choose a password; it's filled in at a password prompt with Return.");
    // While busy the menu as a whole is disabled; its entries are built all the same.
    menu.enabled = !state.busy;
    // The server's own passwords come before those shared by all servers, each group under its own
    // heading.
    addPasswords(menu.entries, serverName(state.server), state.server.passwords);
    addPasswords(menu.entries, tr("All Servers"), state.passwords);
    if (menu.entries.isEmpty())
        menu.entries << of(Kind::Note, tr("No Passwords Yet"));
    Entry manage = action(tr("Passwords for All Servers…"), Act::ManagePasswords);
    manage.enabled = state.settingsOpen;
    menu.entries << of(Kind::Separator) << action(tr("Paste Password…"), Act::PastePassword)
                 << manage;
    return menu;
}
