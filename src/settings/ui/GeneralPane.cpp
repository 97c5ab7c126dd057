/*
 * Builds the General pane section by section and binds its rows to the stored settings, mostly
 * through the SettingRows and SettingBinding helpers. The Updates section differs: it works
 * through the Updates object, and showUpdates() redraws its changing parts from that object's
 * current state. It runs at the end of building, on each signal that the state has changed, and
 * whenever the pane is shown. Both the Defaults and the Updates are held by reference and must
 * outlive the pane.
 */
#include "settings/ui/GeneralPane.h"

#include "kit/AppSettings.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "kit/ui/SubSetting.h"
#include "kit/updates/ui/Updates.h"
#include "model/ServerSettings.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "platform/Updater.h"
#include "settings/GeneralChoices.h"
#include "settings/RelativeDate.h"
#include "settings/ui/FolderChoice.h"
#include "settings/ui/SettingBinding.h"
#include "settings/ui/SettingRows.h"
#include "settings/ui/Stepper.h"
#include "terminal/TerminalSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using SettingRows::addPicker;
using SettingRows::addToggle;
using SettingRows::keys;

namespace {

// A sub-row of `setting` with a stepper, shown while `shownWhile` is on.
void addStepper(SettingsSection *section, const QString &label, Defaults &settings,
                const Setting<qint64> &setting, qint64 maximum, Stepper::Text text,
                const Setting<bool> &shownWhile)
{
    // The text function is moved into the stepper, which calls it for as long as it lives.
    auto *stepper = new Stepper(1, maximum, 1, std::move(text));
    stepper->setObjectName(QString(setting));
    stepper->setAccessibleName(label);
    SettingBinding::stepper(stepper, settings, setting);
    auto *row = new SubSetting(label, stepper);
    section->addRow(row);
    // The row follows the stored toggle and not its checkbox, so a write from elsewhere shows or
    // hides it too.
    SettingBinding::visibleWhile(row, settings, shownWhile);
}

} // namespace

GeneralPane::GeneralPane(Defaults &settings, Updates &updates, QWidget *parent)
    : SettingsForm(parent), m_settings(settings), m_updates(updates)
{
    addConnecting();
    addTerminal();
    addPasswordsAndSnippets();
    addNotifications();
    addSessions();
    addUpdates();
}

void GeneralPane::addConnecting()
{
    SettingsSection *section = addSection(tr("Connecting"));
    addPicker(section, tr("Open new connections in"), m_settings, Settings::OpenIn,
              GeneralChoices::openIn());
    // The function below outlives this call, so it takes a pointer to the Defaults by value; a
    // reference to this local variable would dangle.
    Defaults *settings = &m_settings;
    // Passes a function where the other pickers pass a finished list, because these choices depend
    // on the stored one: each call builds them from the setting as it is then.
    addPicker(section, tr("SSH keys for new servers"), m_settings, Settings::DefaultAgent,
              [settings] { return GeneralChoices::agents(settings->get(Settings::DefaultAgent)); });
    addPicker(section, tr("Keep connections alive"), m_settings, Settings::KeepAlive,
              GeneralChoices::keepAlive());
    addToggle(section, tr("Ask before quitting with open terminals"), m_settings,
              Settings::ConfirmQuit);
    addToggle(section, tr("Reopen the terminals of last time"), m_settings,
              Settings::RestoreWindows);
    addToggle(section, tr("Ask before pasting more than one line"), m_settings,
              Settings::AskMultilinePaste);
    addToggle(section, tr("Show whether servers are reachable"), m_settings, Settings::ShowStatus);
    addToggle(section, tr("Reconnect automatically"), m_settings, Settings::AutoReconnect);
    // The wait goes up to 60 and the attempts up to 20; both rows belong to the toggle above and
    // show while it is on.
    addStepper(section, tr("Wait"), m_settings, Settings::ReconnectDelay, 60,
               GeneralChoices::seconds, Settings::AutoReconnect);
    addStepper(section, tr("Attempts"), m_settings, Settings::ReconnectAttempts, 20,
               GeneralChoices::times, Settings::AutoReconnect);
    section->setFooter(new SettingsFooter(
        tr("Reconnecting only happens when the connection drops, not when you log out yourself.")));
}

void GeneralPane::addTerminal()
{
    SettingsSection *section = addSection(tr("Terminal"));
    addPicker(section, tr("Cursor"), m_settings, Settings::CursorStyle,
              GeneralChoices::cursorStyles());
    addPicker(section, tr("Scrollback"), m_settings, Settings::Scrollback,
              GeneralChoices::scrollback());
    addPicker(section, tr("Open links"), m_settings, Settings::Links, GeneralChoices::links());
    addToggle(section, tr("Copy on select"), m_settings, Settings::CopyOnSelect);
    addToggle(section, tr("Use Alt as Meta key"), m_settings, Settings::OptionAsMeta);
    addToggle(section, tr("Pass the mouse to programs (htop, vim)"), m_settings,
              Settings::MouseReporting);
    // Looked up once and used in both the toggle's title and the footer, so the two name the same
    // keys.
    const QString undo = keys(Shortcuts::UndoInLine);
    const QString clear = keys(Shortcuts::ClearLine);
    // Both keys go into a single arg() call, which fills the places in one pass. With two chained
    // calls, a "%" and digit in the first text would be taken for a place to fill.
    addToggle(section, tr("%1 undoes and %2 clears the command line").arg(undo, clear), m_settings,
              Settings::MacShortcuts);
    section->setFooter(new SettingsFooter(
        tr("With Alt as Meta, Alt-B and the like work in the shell, but Alt doesn't type "
           "characters. In some programs, such as nano, %1 and %2 do something else.")
            .arg(undo, clear)));
}

void GeneralPane::addPasswordsAndSnippets()
{
    SettingsSection *section = addSection(tr("Passwords and Snippets"));
    addToggle(section, tr("Ask which password at a password prompt"), m_settings,
              Settings::AskPassword);
    addToggle(section, tr("Press Return after a password"), m_settings, Settings::PasswordEnter);
    addToggle(section, tr("Press Return after a snippet"), m_settings, Settings::SnippetEnter);
    section->setFooter(new SettingsFooter(tr("A password is only filled in at a password prompt. "
                                             "A snippet without Return can be checked first.")));
}

void GeneralPane::addNotifications()
{
    SettingsSection *section = addSection(tr("Notifications"));
    addPicker(section, tr("Bell"), m_settings, Settings::BellStyle, GeneralChoices::bellStyles());
    addToggle(section, tr("Notify on a bell"), m_settings, Settings::NotifyBell);
    addToggle(section, tr("Notify when the server asks for it"), m_settings,
              Settings::NotifyServer);
    addToggle(section, tr("Only when you're not looking at that window"), m_settings,
              Settings::NotifyOnlyAway);
    // The doubled backslashes are C++ escapes: the user reads printf '\e]9;Done\a', ready to type
    // into a shell, which turns \e and \a into the control characters around the message.
    section->setFooter(
        new SettingsFooter(tr("Let the server send a notification when something "
                              "is done, for example: make; printf '\\e]9;Done\\a'")));
}

void GeneralPane::addSessions()
{
    SettingsSection *section = addSection(tr("Sessions"));
    addToggle(section, tr("Save every session"), m_settings, Settings::LogSessions);

    auto *folder = new QWidget;
    auto *layout = new QHBoxLayout(folder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with the stored folder; afterwards the change handler keeps it up to date, which is
    // how a folder from pickLogFolder() or setLogFolder() reaches the label.
    auto *path = new HeadElidedLabel(m_settings.get(Settings::LogDirectory));
    path->setObjectName(QString(Settings::LogDirectory));
    path->setForegroundRole(QPalette::PlaceholderText);
    // Asks for its whole width, so that the row's column gives it what the button leaves.
    path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_settings.onChange(Settings::LogDirectory, path,
                        [path](const QString &stored) { path->setFullText(stored); });
    layout->addWidget(path, 1);
    auto *choose = new QPushButton(tr("Choose…"));
    choose->setObjectName(QStringLiteral("chooseLogDirectory"));
    connect(choose, &QPushButton::clicked, this, &GeneralPane::pickLogFolder);
    layout->addWidget(choose);
    auto *row = new SubSetting(tr("Folder"), folder);
    section->addRow(row);
    // The folder matters while every session is saved, so its row follows that toggle.
    SettingBinding::visibleWhile(row, m_settings, Settings::LogSessions);

    section->setFooter(new SettingsFooter(
        tr("You can also save a single session with File → Save Output (%1). Saved sessions "
           "also contain color codes; read them with less -R.")
            .arg(keys(Shortcuts::SaveOutput))));
}

void GeneralPane::addUpdates()
{
    // Kept in a field, unlike the other sections, because its footer depends on whether updates
    // can be checked and is set later, in showUpdates().
    m_updatesSection = addSection(tr("Updates"));
    m_schedule = new QComboBox;
    m_schedule->setObjectName(QString(Settings::Schedule));
    m_schedule->setAccessibleName(tr("Check for Updates"));
    Updates *updates = &m_updates;
    // The schedule is read and written through Updates, not as a setting of the pane, so the
    // picker gets its own pair of functions. bindPicker() returns the function that shows the
    // current schedule again, and the connection below runs it when the schedule changes
    // elsewhere.
    const std::function<void()> showSchedule = SettingBinding::bindPicker(
        m_schedule, SettingBinding::makePicker<UpdateSchedule>(
                        GeneralChoices::updateSchedules,
                        [updates] { return std::optional(updates->schedule()); },
                        [updates](const UpdateSchedule &chosen) { updates->setSchedule(chosen); }));
    // The combo box is the context object, so the connection ends with it and the function cannot
    // run on a deleted picker.
    connect(updates, &Updates::scheduleChanged, m_schedule, showSchedule);
    m_updatesSection->addRow(tr("Check for Updates"), m_schedule);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(tr("Updates"));
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    m_lastChecked = new QLabel;
    m_lastChecked->setObjectName(QStringLiteral("lastChecked"));
    m_lastChecked->setTextFormat(Qt::PlainText);
    m_lastChecked->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(m_lastChecked);
    layout->addLayout(texts);
    layout->addStretch(1);
    m_checkNow = new QPushButton(tr("Check Now"));
    m_checkNow->setObjectName(QStringLiteral("checkNow"));
    // The click goes straight to Updates; the pane learns of the outcome through the signal and
    // the setting watched below.
    connect(m_checkNow, &QPushButton::clicked, updates, &Updates::checkNow);
    layout->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    m_updatesSection->addRow(row);

    // Whether a check is possible can change while the pane lives, for instance if Updates refuses
    // a second one while one runs; the buttons follow at once.
    connect(updates, &Updates::canCheckChanged, this, &GeneralPane::showUpdates);
    // A check that ends records its date.
    m_settings.onChange(Settings::UpdaterLastCheck, this, [this] { showUpdates(); });
    // Must come last: showUpdates() uses the picker, the button, the date label and the section,
    // all of which have to exist by now. It also gives the label its first text and the section
    // its first footer.
    showUpdates();
}

// Reads everything from Updates each time and takes no hint of what changed, so it may be called
// at any moment after addUpdates() and as often as needed.
void GeneralPane::showUpdates()
{
    const bool canCheck = m_updates.canCheck();
    // Without the ability to check, a schedule would have no effect, so the picker is disabled
    // along with the button.
    m_schedule->setEnabled(canCheck);
    m_checkNow->setEnabled(canCheck);
    const QString footer =
        canCheck ? tr("When checking, only Quillmere's version is sent, nothing else.")
                 : tr("This version doesn't check for updates.");
    // Each footer is a new widget, while this function runs at every show and after every check.
    // Comparing with the last text replaces the footer only when its wording really differs.
    if (footer != m_updatesFooter) {
        m_updatesFooter = footer;
        m_updatesSection->setFooter(new SettingsFooter(footer));
    }
    const std::optional<QDateTime> lastCheck = m_updates.lastCheck();
    // Without a recorded check there is no date to put into words, so the label is hidden instead
    // of showing an empty line under the title; it appears after the first check.
    if (lastCheck)
        m_lastChecked->setText(RelativeDate::lastChecked(*lastCheck, QDateTime::currentDateTime()));
    m_lastChecked->setVisible(lastCheck.has_value());
}

// The passing of time sends none of the signals that lead to showUpdates(), so a text such as "2
// hours ago" is worked out again each time the pane appears.
void GeneralPane::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    // "2 hours ago" counts from now.
    showUpdates();
}

void GeneralPane::pickLogFolder()
{
    // The dialog starts at the stored folder, and cancelling leaves the setting as it was; a
    // choice is stored by ask() itself, without passing through setLogFolder().
    FolderChoice::ask(this, m_settings, Settings::LogDirectory);
}

void GeneralPane::setLogFolder(const QString &path)
{
    // Stores the folder without asking, in the same cleaned and shortened form as a folder picked
    // in the dialog.
    FolderChoice::store(m_settings, Settings::LogDirectory, path);
}
