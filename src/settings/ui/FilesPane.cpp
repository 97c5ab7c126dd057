/*
 * Builds the pane's four sections and ties each control to its setting. The user's change is
 * written to the Defaults at once, and a change handler brings writes from elsewhere back into the
 * control. Controls do not speak to each other: a row that depends on another control, such as the
 * download folder, watches the stored settings instead. The handlers keep the address of the
 * Defaults, which must therefore outlive the pane.
 */
#include "settings/ui/FilesPane.h"

#include "files/FileColumns.h"
#include "files/FilesSettings.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "kit/ui/SubSetting.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Shortcuts.h"
#include "platform/TildePath.h"
#include "settings/FilesChoices.h"
#include "settings/ui/FolderChoice.h"
#include "settings/ui/SettingBinding.h"
#include "settings/ui/SettingRows.h"
#include "terminal/TerminalSettings.h"
#include "transfers/TransferLog.h"
#include "transfers/TransferSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using SettingRows::addPicker;
using SettingRows::addToggle;
using SettingRows::keys;

namespace {

constexpr int PerSideSpacing = 14;
constexpr int SpeedFieldWidth = 80;

// The box gets no parent here; addPerSide() puts it into a layout whose widget then owns it.
QCheckBox *sideBox(const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    return box;
}

// A path shown as stored, cut at its head, in the secondary style, with a button after it.
QWidget *pathWithButton(HeadElidedLabel *path, QPushButton *button)
{
    // Adding the path and the button to this row's layout makes them its children, so the caller
    // has just the row to place.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    path->setForegroundRole(QPalette::PlaceholderText);
    path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The stretch gives the path all the width that the button leaves.
    layout->addWidget(path, 1);
    layout->addWidget(button);
    return row;
}

} // namespace

FilesPane::FilesPane(Defaults &settings, QWidget *parent)
    : SettingsForm(parent), m_settings(settings)
{
    addFilePanel();
    addDownloads();
    addTransfers();
    addFilters();
    // Held in no field: the pane is its parent, so it lives exactly as long as the pane does.
    new NameFilterPosts(m_settings, this);
}

void FilesPane::addPerSide(SettingsSection *section, const QString &label, QWidget *local,
                           QWidget *server)
{
    auto *pair = new QWidget;
    // The two boxes are titled just "Local" and "Server", so the container carries the row's label
    // for assistive technology.
    pair->setAccessibleName(label);
    auto *layout = new QHBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PerSideSpacing);
    layout->addWidget(local, 0, Qt::AlignVCenter);
    layout->addWidget(server, 0, Qt::AlignVCenter);
    section->addRow(label, pair);
}

// The setting holds a side's columns as one value, of which this box stands for a single part.
// That is why it is not bound with SettingBinding::toggle() like the other per-side boxes, but
// reads and changes that part through FileColumns.
QCheckBox *FilesPane::permissionsBox(const Setting<QByteArray> &setting)
{
    // One function serves both sides, and the setting's key tells which title the box needs.
    auto *box = sideBox(setting.key == Settings::FilesColumnsLocal.key ? tr("Local") : tr("Server"),
                        QString(setting));
    // The setting is captured by copy and the Defaults by address, because this function runs
    // again long after permissionsBox() has returned.
    const auto show = [box, store = &m_settings, setting] {
        box->setChecked(FileColumns::permissions(store->get(setting)));
    };
    show();
    // clicked() comes from the user, whereas setChecked() in show() emits toggled() but not
    // clicked(). A write from elsewhere thus updates the box without being stored a second time.
    connect(box, &QCheckBox::clicked, box, [store = &m_settings, setting](bool on) {
        // The stored value is read anew at each click, so a change made to the other columns since
        // the pane was built is kept and not overwritten with an old copy.
        FileColumns::store(*store, setting, FileColumns::withPermissions(store->get(setting), on));
    });
    m_settings.onChange(setting, box, show);
    return box;
}

void FilesPane::addFilePanel()
{
    SettingsSection *section = addSection(tr("File Panel"));
    addPicker(section, tr("New windows open with"), m_settings, Settings::FilesOpenWith,
              FilesChoices::openWith());
    addPicker(section, tr("Terminal and Files"), m_settings, Settings::FilesSide,
              FilesChoices::side());
    addPicker(section, tr("Files on this computer"), m_settings, Settings::FilesLocal,
              FilesChoices::local());
    addPicker(section, tr("Open in"), m_settings, Settings::FilesStart, FilesChoices::start());

    // Makes a box for a plain on/off setting; the object name comes from the setting, so each of
    // the two boxes in a row can be found by its own name.
    const auto bound = [this](const Setting<bool> &setting, const QString &title) {
        QCheckBox *box = sideBox(title, QString(setting));
        SettingBinding::toggle(box, m_settings, setting);
        return box;
    };
    addPerSide(section, tr("Show hidden files"), bound(Settings::FilesHiddenLocal, tr("Local")),
               bound(Settings::FilesHiddenServer, tr("Server")));
    addPerSide(section, tr("Folders first"), bound(Settings::FilesFoldersFirstLocal, tr("Local")),
               bound(Settings::FilesFoldersFirstServer, tr("Server")));
    addPerSide(section, tr("Show the Permissions column"),
               permissionsBox(Settings::FilesColumnsLocal),
               permissionsBox(Settings::FilesColumnsServer));
    addPicker(section, tr("Double-clicking a file on the server"), m_settings,
              Settings::FilesDoubleClick, FilesChoices::doubleClick());
    // The key names are filled in from the shortcuts, so the text follows them if they are changed
    // in the code.
    section->setFooter(new SettingsFooter(
        tr("%1 shows the files, %2 the terminal with the files next to it. Press it again to go "
           "back.")
            .arg(keys(Shortcuts::ShowFiles), keys(Shortcuts::ShowTerminalAndFiles))));
}

void FilesPane::addDownloads()
{
    SettingsSection *section = addSection(tr("Downloads and Uploads"));
    addToggle(section, tr("Ask where to save each download"), m_settings, Settings::FilesAskWhere);

    // The stored folder is shown as it is, "~" included. The handler below replaces the text when
    // pickFolder(), setDownloadFolder() or another writer changes the setting, so none of them
    // touches the label.
    auto *path = new HeadElidedLabel(m_settings.get(Settings::FilesDownloadFolder));
    path->setObjectName(QString(Settings::FilesDownloadFolder));
    m_settings.onChange(Settings::FilesDownloadFolder, path,
                        [path](const QString &stored) { path->setFullText(stored); });
    auto *choose = new QPushButton(tr("Choose…"));
    choose->setObjectName(QStringLiteral("chooseDownloadFolder"));
    connect(choose, &QPushButton::clicked, this, &FilesPane::pickFolder);
    auto *row = new SubSetting(tr("Folder"), pathWithButton(path, choose));
    section->addRow(row);
    // Whether the folder row shows depends on more than one setting, so
    // SettingBinding::visibleWhile(), which takes a single on/off setting, does not fit. The same
    // function sets the first state and answers later changes.
    const auto showRow = [row, store = &m_settings] {
        row->setVisible(FilesChoices::folderRowShown(*store));
    };
    showRow();
    // Must name the settings that folderRowShown() depends on; one left out would leave the row
    // shown or hidden wrongly until another of them changes.
    m_settings.onChange({Settings::FilesAskWhere, Settings::FilesLocal}, row, showRow);

    addToggle(section, tr("Show downloads in the file manager"), m_settings, Settings::FilesReveal);
    addToggle(section, tr("Keep the modification dates (and permissions) of transferred files"),
              m_settings, Settings::FilesKeepDates);
    addToggle(section, tr("Ask before deleting on the server"), m_settings,
              Settings::FilesConfirmDelete);
    section->setFooter(new SettingsFooter(tr("The files on this computer start in this folder. "
                                             "Downloads go to the folder open there.")));
}

void FilesPane::addTransfers()
{
    SettingsSection *section = addSection(tr("Transfers"));
    addPicker(section, tr("Transfers at the same time"), m_settings, Settings::FilesSimultaneous,
              FilesChoices::simultaneous());
    addPicker(section, tr("When a file is already there"), m_settings, Settings::FilesExisting,
              FilesChoices::existing());

    auto *limit = new QWidget;
    auto *limitLayout = new QHBoxLayout(limit);
    limitLayout->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(FilesChoices::speedLimitText(m_settings));
    field->setObjectName(QString(Settings::FilesSpeedLimit));
    field->setAccessibleName(tr("Speed limit"));
    field->setPlaceholderText(tr("None"));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(SpeedFieldWidth);
    limitLayout->addWidget(field);
    auto *unit = new QLabel(tr("KB/s"));
    unit->setTextFormat(Qt::PlainText);
    limitLayout->addWidget(unit);
    // textEdited() is emitted for typing but not for setText(), so showing the stored limit in the
    // field never counts as an edit.
    connect(field, &QLineEdit::textEdited, field, [store = &m_settings](const QString &text) {
        FilesChoices::editSpeedLimit(*store, text);
    });
    // Done typing: the field shows what is stored, so text that is no number does not stay.
    connect(field, &QLineEdit::editingFinished, field,
            [field, store = &m_settings] { field->setText(FilesChoices::speedLimitText(*store)); });
    // With the focus in the field the text is left alone: typing stores the limit as it goes, and
    // rewriting the field from the store would disturb half-typed text and move the cursor. A
    // write from elsewhere during that time appears when editing finishes.
    m_settings.onChange(Settings::FilesSpeedLimit, field, [field, store = &m_settings] {
        if (!field->hasFocus())
            field->setText(FilesChoices::speedLimitText(*store));
    });
    section->addRow(tr("Speed limit"), limit);

    addToggle(section, tr("Keep a log of transfers in a file"), m_settings,
              Settings::FilesLogTransfers);
    // The path is shortened for display alone; revealLog() asks TransferLog for the full one
    // again.
    auto *path = new HeadElidedLabel(TildePath::abbreviate(TransferLog::filePath()));
    path->setObjectName(QStringLiteral("transfersLog"));
    auto *reveal = new QPushButton(tr("Show in File Manager"));
    reveal->setObjectName(QStringLiteral("revealTransfersLog"));
    connect(reveal, &QPushButton::clicked, this, &FilesPane::revealLog);
    auto *row = new SubSetting(tr("File"), pathWithButton(path, reveal));
    section->addRow(row);
    // The file row follows the toggle above it through the stored setting, so it also appears or
    // goes when the log is switched on or off elsewhere.
    SettingBinding::visibleWhile(row, m_settings, Settings::FilesLogTransfers);

    section->setFooter(new SettingsFooter(
        tr("With Ask, an upload asks first; a download is then saved next to the file that's "
           "there, with a number added to its name. Leave the speed limit empty for no limit; it "
           "holds for all transfers together. What isn't done when you quit Quillmere comes "
           "back, stopped, the next time you open that server's files.")));
}

void FilesPane::addFilters()
{
    SettingsSection *section = addSection(tr("Filename Filters"));
    auto *field = new QLineEdit(m_settings.get(Settings::FilesFilters));
    field->setObjectName(QString(Settings::FilesFilters));
    field->setAccessibleName(tr("Skip names"));
    field->setPlaceholderText(QStringLiteral(".git, node_modules, *.log"));
    // Room for a few patterns, and for the whole placeholder.
    field->setMinimumWidth(
        field->fontMetrics().horizontalAdvance(field->placeholderText()) * 3 / 2 + 16);
    // The text is stored exactly as typed, at each keystroke, with no tidying up that could make
    // the stored text differ from the field's.
    connect(field, &QLineEdit::textEdited, field, [store = &m_settings](const QString &text) {
        store->set(Settings::FilesFilters, text);
    });
    // A keystroke's own write can come back here with the text the field already has. Setting it
    // again would throw the cursor to the end, so typing in the middle of the list would break;
    // the comparison prevents that without a look at the focus.
    m_settings.onChange(Settings::FilesFilters, field, [field](const QString &stored) {
        if (field->text() != stored)
            field->setText(stored);
    });
    section->addRow(tr("Skip names"), field);
    addToggle(section, tr("Hide filtered items in the lists"), m_settings,
              Settings::FilesHideFiltered);
    section->setFooter(new SettingsFooter(
        tr("Separate names with commas; * stands for any text. A name with a slash, such as "
           "public/uploads, is a path from the folder you synchronize; the lists don't hide "
           "those. Synchronize leaves what matches alone on both sides: it isn't copied or "
           "deleted, nor is a folder it's in deleted.")));
}

// ask() stores the choice itself, with the same FolderChoice::store() that setDownloadFolder()
// uses, so both ways save a folder in the same form.
void FilesPane::pickFolder()
{
    FolderChoice::ask(this, m_settings, Settings::FilesDownloadFolder);
}

void FilesPane::setDownloadFolder(const QString &path)
{
    FolderChoice::store(m_settings, Settings::FilesDownloadFolder, path);
}

void FilesPane::revealLog()
{
    QString shown = TransferLog::filePath();
    // Climbs until something exists. If the log were /home/u/logs/transfers.log and "logs" had not
    // been made yet, the steps would be /home/u/logs and then /home/u, which is shown. The log
    // need not have been written for the button to work.
    while (!QFileInfo::exists(shown)) {
        const QString above = QFileInfo(shown).path();
        // The root is its own parent, so without this test a path of which nothing is found would
        // loop for ever.
        if (above == shown)
            break;
        shown = above;
    }
    FileManager::reveal({shown});
}
