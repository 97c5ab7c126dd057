/*
 * The stored setting decides which pane is shown: choosing a row writes it, and both its change
 * handler and open() read it back through showStoredPane. The panes themselves come from makePane,
 * which the sidebar widget is given as a callback.
 */
#include "settings/ui/SettingsView.h"

#include "kit/AppSettings.h"
#include "kit/SettingsPane.h"
#include "kit/ui/SidebarSettings.h"
#include "kit/ui/WindowShow.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "settings/SettingsPanes.h"
#include "settings/ui/AppearancePane.h"
#include "settings/ui/FilesPane.h"
#include "settings/ui/GeneralPane.h"
#include "settings/ui/PasswordsPane.h"
#include "settings/ui/SnippetsPane.h"

#include <QCloseEvent>
#include <QListView>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QList<SidebarGroup> groups()
{
    SidebarGroup group{0, std::nullopt, {}};
    for (const SettingsPane pane : settingsPanes())
        group.panes.append(SettingsPanes::sidebarPane(pane));
    return {group};
}

} // namespace

SettingsView::SettingsView(Defaults &settings, HostStore &store, Updates &updates, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_store(store), m_updates(updates)
{
    const SettingsPane stored = SettingsPanes::shown(settings.get(Settings::SettingsPane));
    // makePane uses only the references set in the initializer list, so it works even while
    // m_content is still being made.
    m_content = new SidebarSettings(
        groups(), SettingsPanes::sidebarPane(stored), QSize(Width, Height), SidebarWidth,
        [this](const SidebarPane &row) { return makePane(row); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    // The window takes its size from its content, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_content, &SidebarSettings::paneChanged, this, [this](const SidebarPane &row) {
        m_settings.set(Settings::SettingsPane, SettingsPanes::paneOf(row));
        focusSidebar();
    });
    settings.onChange(Settings::SettingsPane, this, [this] { showStoredPane(); });

    // Both keys go through close(), so closeEvent resets the pane for them too.
    for (const QKeySequence &keys : {Shortcuts::CloseWindow, QKeySequence(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

SettingsView::~SettingsView() = default;

void SettingsView::open()
{
    showStoredPane();
    // m_placed is never cleared, so closing and reopening the window does not centre it again.
    if (!m_placed) {
        m_placed = true;
        WindowShow::showCentered(this, m_content->size());
    } else {
        WindowShow::bringForward(this);
    }
    focusSidebar();
}

void SettingsView::showStoredPane()
{
    m_content->setPane(
        SettingsPanes::sidebarPane(SettingsPanes::shown(m_settings.get(Settings::SettingsPane))));
}

// Builds a new pane on each call. General has no case of its own and comes from the default, as
// does any pane not listed.
QWidget *SettingsView::makePane(const SidebarPane &row)
{
    switch (SettingsPanes::shown(SettingsPanes::paneOf(row))) {
    case SettingsPane::Appearance: {
        auto *pane = new AppearancePane(m_settings, m_store);
        connect(pane, &AppearancePane::appearanceChanged, this, &SettingsView::appearanceChanged);
        return pane;
    }
    case SettingsPane::Files:
        return new FilesPane(m_settings);
    case SettingsPane::Passwords:
        return new PasswordsPane(m_store);
    case SettingsPane::Snippets:
        return new SnippetsPane(m_store);
    default:
        return new GeneralPane(m_settings, m_updates);
    }
}

// The zero timer waits until the current event is done, so the sidebar gets the keyboard after
// whatever showing the pane did to the focus. The window may be closed by then, hence the
// visibility check.
void SettingsView::focusSidebar()
{
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            m_content->sidebar()->setFocus(Qt::OtherFocusReason);
    });
}

void SettingsView::closeEvent(QCloseEvent *event)
{
    // The base class goes first, because the event's accepted state is read after it; a refused
    // close keeps the pane.
    QWidget::closeEvent(event);
    // This write also reaches the change handler set in the constructor, so the content itself
    // turns to General.
    if (event->isAccepted())
        m_settings.set(Settings::SettingsPane, SettingsPane::General);
}
