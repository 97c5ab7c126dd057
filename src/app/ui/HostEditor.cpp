/*
 * Edits a working copy of one server in a window-modal sheet and hands it out only on Save. The
 * form's controls write into m_host and call changed(), which updates what depends on it: the
 * agent socket row, the hint and the Save button. Favourites are held apart in m_favorites, read
 * from the store at the first show and written back by save(). present() raises a visible editor
 * of the same server or makes one, connects saved() to the store and opens it. Rows that come and
 * go adjust the sheet's height through eventFilter() and fitHeight().
 */
#include "app/ui/HostEditor.h"

#include "app/HostEditing.h"
#include "kit/ui/FolderDialog.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/SettingsFooter.h"
#include "kit/ui/SettingsSection.h"
#include "kit/ui/SymbolButton.h"
#include "kit/ui/Symbols.h"
#include "kit/ui/WindowShow.h"
#include "model/HostStore.h"
#include "model/Theme.h"
#include "platform/MainThread.h"
#include "platform/Shortcuts.h"
#include "platform/TildePath.h"
#include "platform/Ungrouped.h"
#include "settings/ui/PasswordList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int SheetWidth = 440;
// One width for the labels of all rows made by labelled(), so that their controls start at the
// same place.
constexpr int LabelWidth = 110;
constexpr int FavoriteNameWidth = 150;
const char *const IdProperty = "favoriteId";

// The editors that exist, by the server they edit.
QHash<QUuid, HostEditor *> &editors()
{
    // The constructor enters an editor and the destructor takes it out, so a pointer found here
    // belongs to an editor that still exists.
    static QHash<QUuid, HostEditor *> open;
    return open;
}

QFont captionFont(const QWidget *widget)
{
    // Scaled from the widget's own font, so that captions follow the user's font size: 10 points
    // become 8.5.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// A labelled line of the form: the label, then the control taking the rest of the width.
QWidget *labelled(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    text->setFixedWidth(LabelWidth);
    // The buddy ties the label to the control, for assistive tools and for a mnemonic in the
    // label.
    text->setBuddy(control);
    layout->addWidget(text);
    // Adding the control to the row's layout makes the row its parent, so it is deleted together
    // with the row.
    layout->addWidget(control, 1);
    return row;
}

QLineEdit *field(const QString &text, const QString &placeholder, const QString &objectName)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Picks the item whose value is `value`; a value the picker does not list shows no item and
// stays stored until the user picks one.
void select(QComboBox *box, const QString &value)
{
    // findData() gives -1 for an unlisted value, and setting the index to -1 clears the picker.
    // Setting it in code does not emit activated(), the signal the pickers are connected to, so
    // m_host keeps the value it came with.
    box->setCurrentIndex(box->findData(value));
}
} // namespace

HostEditor::HostEditor(const Host &host, const QStringList &groups, HostStore &store,
                       const Defaults &settings, QWidget *parent)
    : QDialog(parent), m_host(host), m_store(store)
{
    QM_ASSERT_MAIN_THREAD();
    // Takes over the entry of a closed editor of the same server that still waits for its
    // deletion.
    editors().insert(m_host.id, this);
    setObjectName(QStringLiteral("hostEditor"));
    // The title goes by the name the sheet was opened with and does not follow the typing.
    setWindowTitle(host.name.isEmpty() ? tr("New Server") : tr("Edit Server"));
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself after it is closed, so a pointer from present() must not be kept
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(SheetWidth);

    // The sections scroll when the sheet would be higher than its screen; the buttons stay.
    auto *outer = new QVBoxLayout(this);
    m_body = new QWidget;
    // Rows keep their height: where there is less room, the sections scroll.
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sections"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps m_body as wide as the visible area, so that captions wrap there; with the horizontal
    // bar off, anything wider would be cut.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll, 1);
    auto *connection = new SettingsSection({}, this);
    buildConnection(connection);
    layout->addWidget(connection);
    auto *identification = new SettingsSection(tr("Identification"), this);
    buildIdentification(identification, groups, settings);
    layout->addWidget(identification);

    auto *passwords = new SettingsSection(tr("Passwords for this server"), this);
    m_passwords = new PasswordList;
    // Filled before the connection is made, so that loading the stored list cannot come back as an
    // edit.
    m_passwords->setPasswords(m_host.passwords);
    connect(m_passwords, &PasswordList::passwordsChanged, this,
            [this](const QList<Host::Password> &list) {
                m_host.passwords = list;
                changed();
            });
    passwords->addRow(m_passwords);
    passwords->setFooter(
        new SettingsFooter(tr("Set passwords for all servers in Settings (%1).")
                               .arg(Shortcuts::Settings.toString(QKeySequence::NativeText))));
    layout->addWidget(passwords);

    m_favoritesSection = new SettingsSection(tr("Favorites"), this);
    m_favoriteList = new QListWidget;
    m_favoriteList->setObjectName(QStringLiteral("favorites"));
    // InternalMove accepts only this list's own rows, so a drag can reorder favourites but not
    // bring in anything else.
    m_favoriteList->setDragDropMode(QAbstractItemView::InternalMove);
    m_favoriteList->setDefaultDropAction(Qt::MoveAction);
    m_favoriteList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_favoriteList->setFrameShape(QFrame::NoFrame);
    // The section's group shows through, as behind every other row.
    m_favoriteList->viewport()->setAutoFillBackground(false);
    // rebuildFavorites() makes the list as high as its rows, so it has nothing to scroll; the
    // sheet's sections scroll instead.
    m_favoriteList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_favoriteList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A drag moves only the rows of the list widget. The new order is carried over to m_favorites
    // from here, or save() would write the old one.
    connect(m_favoriteList->model(), &QAbstractItemModel::rowsMoved, this,
            &HostEditor::readFavoriteOrder);
    m_favoritesSection->addRow(m_favoriteList);
    m_favoritesSection->setFooter(new SettingsFooter(tr(
        "Add a folder with the star in the files' path bar. A local folder opens along with it.")));
    // The favourites are not read yet; rebuildFavorites() shows the section if there are any.
    m_favoritesSection->hide();
    layout->addWidget(m_favoritesSection);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &HostEditor::save);
    outer->addWidget(buttons);
    m_buttons = buttons;

    // Rows come and go (passwords, favourites, the key source's hint): the sheet follows.
    m_body->installEventFilter(this);
    // What has the keyboard (the button that just added a row) stays in sight as the sections
    // grow, once they have their new places.
    connect(
        m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        [this] {
            QWidget *focused = focusWidget();
            if (focused && m_body->isAncestorOf(focused))
                m_scroll->ensureWidgetVisible(focused);
        },
        Qt::QueuedConnection);
    // Has to come after the building steps: it uses m_agentPathRow, m_hint and m_save, which exist
    // only now.
    changed();
    fitHeight();
}

// m_body gets a LayoutRequest when something in its layout changes size, is shown or is hidden.
// The event is passed on, because the layout needs it to place the rows.
bool HostEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QDialog::eventFilter(watched, event);
}

// Adds the height up from its parts, because a scroll area limits its own size hint and would not
// ask for the full height of long contents. The parts are the outer margins, the sections, the
// scroll area's frame, one spacing and the buttons. With side margins of 9, the sections are
// measured at 440 - 9 - 9 = 422 pixels across.
void HostEditor::fitHeight()
{
    const QMargins margins = layout()->contentsMargins();
    const int across = SheetWidth - margins.left() - margins.right();
    const QLayout *sections = m_body->layout();
    // Wrapped captions make the height depend on the width, so it is asked for the width the
    // sections really get.
    const int body = sections->hasHeightForWidth() ? sections->totalHeightForWidth(across)
                                                   : sections->totalSizeHint().height();
    const int wanted = margins.top() + body + 2 * m_scroll->frameWidth() + layout()->spacing() +
                       m_buttons->sizeHint().height() + margins.bottom();
    // Beyond the room on the screen the height stops growing and the scroll area takes up the
    // rest.
    setFixedHeight(std::min(wanted, WindowShow::room(this).height()));
    // Before the first show the position is still open; present() places the sheet after the
    // constructor has run.
    if (isVisible())
        WindowShow::keepOnScreen(this);
}

void HostEditor::buildConnection(SettingsSection *section)
{
    auto *name = field(m_host.name, tr("My server"), QStringLiteral("name"));
    // textEdited reports only the user's typing, not setText(). Code that fills a field itself,
    // such as pickKey() and the group menu, therefore has to set m_host and call changed() on its
    // own.
    connect(name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.name = text;
        changed();
    });
    section->addRow(labelled(tr("Name"), name));

    auto *address =
        field(m_host.address, tr("server.example.com or 192.0.2.10"), QStringLiteral("address"));
    connect(address, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.address = text;
        changed();
    });
    section->addRow(labelled(tr("Address"), address));

    auto *user = field(m_host.user, tr("root"), QStringLiteral("user"));
    connect(user, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.user = text;
        changed();
    });
    section->addRow(labelled(tr("User"), user));

    // A plain field rather than a spin box: a stored port out of range shows as it is (and
    // keeps Save disabled) instead of being clamped behind the user's back.
    auto *port = field(Ungrouped::text(m_host.port), {}, QStringLiteral("port"));
    connect(port, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Parsed at each edit, so that changed() judges the port as it stands now and switches
        // Save to match.
        m_host.port = HostEditing::typedPort(text);
        changed();
    });
    section->addRow(labelled(tr("Port"), port));

    // The key source, its socket while it is "custom", and the hint under them: one row, so
    // that the parts shown and hidden leave no empty row behind.
    auto *keys = new QWidget;
    auto *keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    m_agent = new QComboBox;
    m_agent->setObjectName(QStringLiteral("agent"));
    for (const Host::Agent &agent : Host::agents()) {
        // Secretive has no agent here; offered only to a server that already uses it.
        if (agent.key == QLatin1String("secretive") && m_host.agent != agent.key)
            continue;
        // The key is what m_host stores and what select() looks for; the title is only shown.
        m_agent->addItem(agent.title(), agent.key);
    }
    select(m_agent, m_host.agent);
    // activated() comes from the user's choice alone, so filling the picker and selecting the
    // stored key above leave m_host untouched.
    connect(m_agent, &QComboBox::activated, this, [this](int index) {
        m_host.agent = m_agent->itemData(index).toString();
        changed();
    });
    keysLayout->addWidget(labelled(tr("SSH keys"), m_agent));
    auto *agentPath =
        field(m_host.agentPath, tr("~/path/to/agent.sock"), QStringLiteral("agentPath"));
    connect(agentPath, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.agentPath = text;
        changed();
    });
    // Keeps the whole row rather than the field, so that changed() can hide the label along with
    // it.
    m_agentPathRow = labelled(tr("Agent socket"), agentPath);
    keysLayout->addWidget(m_agentPathRow);
    m_hint = new QLabel;
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(captionFont(m_hint));
    keysLayout->addWidget(m_hint);
    section->addRow(keys);

    auto *keyLine = new QWidget;
    auto *keyLayout = new QHBoxLayout(keyLine);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    m_keyPath = field(m_host.keyPath, tr("Optional, otherwise your default keys"),
                      QStringLiteral("keyPath"));
    connect(m_keyPath, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.keyPath = text;
        changed();
    });
    auto *chooseKey = new QPushButton(tr("Choose…"));
    chooseKey->setObjectName(QStringLiteral("chooseKey"));
    // Push buttons in a dialog are auto-default unless told otherwise and become the default
    // button while they have the focus. Switched off here, Return still means Save.
    chooseKey->setAutoDefault(false);
    connect(chooseKey, &QPushButton::clicked, this, &HostEditor::pickKey);
    keyLayout->addWidget(m_keyPath, 1);
    keyLayout->addWidget(chooseKey);
    section->addRow(labelled(tr("Key file"), keyLine));

    auto *startup = field(m_host.startupCommand, tr("Optional, for example cd /var/www"),
                          QStringLiteral("startupCommand"));
    connect(startup, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.startupCommand = text;
        changed();
    });
    section->addRow(labelled(tr("Startup command"), startup));

    auto *root = new QWidget;
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(4);
    auto *asRoot = new QCheckBox(tr("Files as root"));
    asRoot->setObjectName(QStringLiteral("filesAsRoot"));
    // Set before the connection, since toggled() is emitted for changes made in code as well,
    // unlike textEdited() and activated().
    asRoot->setChecked(m_host.filesAsRoot);
    connect(asRoot, &QCheckBox::toggled, this, [this](bool on) {
        m_host.filesAsRoot = on;
        changed();
    });
    auto *rootCaption =
        new QLabel(tr("The files next to the terminal are root's, through sudo. "
                      "That works when sudo doesn't ask this user for a password."));
    rootCaption->setTextFormat(Qt::PlainText);
    rootCaption->setWordWrap(true);
    rootCaption->setFont(captionFont(rootCaption));
    rootCaption->setForegroundRole(QPalette::PlaceholderText);
    rootLayout->addWidget(asRoot, 0, Qt::AlignLeading);
    rootLayout->addWidget(rootCaption);
    section->addRow(root);
}

void HostEditor::buildIdentification(SettingsSection *section, const QStringList &groups,
                                     const Defaults &settings)
{
    auto *groupLine = new QWidget;
    auto *groupLayout = new QHBoxLayout(groupLine);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    m_group = field(m_host.group, tr("Optional, for example Clients"), QStringLiteral("group"));
    connect(m_group, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_host.group = text;
        changed();
    });
    groupLayout->addWidget(m_group, 1);
    const QStringList choices = HostEditing::groupChoices(groups);
    // With no group to choose, the button would open an empty menu; it is left out and the field
    // takes the whole line.
    if (!choices.isEmpty()) {
        m_groupMenu =
            SymbolButton::make(QStringLiteral("chevron.down"), tr("Choose an existing group"));
        m_groupMenu->setObjectName(QStringLiteral("groupMenu"));
        m_groupMenu->setPopupMode(QToolButton::InstantPopup);
        // Removes the arrow that Qt adds to a button with a menu, as the symbol is a chevron
        // already.
        m_groupMenu->setStyleSheet(
            QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        auto *menu = new QMenu(m_groupMenu);
        for (const QString &group : choices) {
            // Outside text: an ampersand is not a shortcut marker here.
            QString text = group;
            // "R&D" becomes "R&&D", which the menu shows as "R&D". The action holds on to `group`,
            // so the doubled ampersand never gets into m_host.
            text.replace(QLatin1Char('&'), QLatin1String("&&"));
            menu->addAction(text, this, [this, group] {
                m_host.group = group;
                m_group->setText(group);
                changed();
            });
        }
        m_groupMenu->setMenu(menu);
        groupLayout->addWidget(m_groupMenu);
    }
    section->addRow(labelled(tr("Group"), groupLine));

    auto *color = new QComboBox;
    color->setObjectName(QStringLiteral("color"));
    // Carries an empty key, so that select() lands on this item for a server without a colour.
    color->addItem(tr("None"), QString());
    // Lightness runs from 0 to 255 and the middle divides dark from light: a window colour of
    // #202020 has 32 and gets the dark variants. It is judged once, while the form is built.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const qreal ratio = devicePixelRatioF();
    for (const Host::Color &entry : Host::colors()) {
        QPixmap dot = QPixmap::fromImage(Host::dot(dark ? entry.dark : entry.light, ratio));
        color->addItem(QIcon(dot), entry.title(), entry.key);
    }
    select(color, m_host.color);
    connect(color, &QComboBox::activated, this, [this, color](int index) {
        m_host.color = color->itemData(index).toString();
        changed();
    });
    section->addRow(labelled(tr("Color"), color));

    auto *theme = new QComboBox;
    theme->setObjectName(QStringLiteral("theme"));
    theme->addItem(tr("Default (from Settings)"), QString());
    // A theme is stored by its name, so the name is both text and value. Should a custom theme
    // share a built-in one's name, select() finds the built-in item, because it comes first.
    for (const Theme &builtIn : Theme::builtIn())
        theme->addItem(builtIn.name, builtIn.name);
    for (const Theme &custom : Theme::custom(settings))
        theme->addItem(custom.name, custom.name);
    select(theme, m_host.theme);
    connect(theme, &QComboBox::activated, this, [this, theme](int index) {
        m_host.theme = theme->itemData(index).toString();
        changed();
    });
    section->addRow(labelled(tr("Theme"), theme));
}

void HostEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The favourites are read once, when the sheet first shows; showing it again keeps the
    // edits.
    if (!m_favoritesLoaded) {
        m_favorites = m_store.favorites(m_host.id);
        m_favoritesLoaded = true;
        rebuildFavorites();
    }
    changed();
}

void HostEditor::rebuildFavorites()
{
    // The row widgets go too, but no typed name is lost: each edit of a name has already been
    // written to m_favorites.
    m_favoriteList->clear();
    for (const Favorite &entry : std::as_const(m_favorites)) {
        auto *item = new QListWidgetItem(m_favoriteList);
        // Ties the row to its entry, so that readFavoriteOrder() can find the entry again after a
        // drag.
        item->setData(Qt::UserRole, entry.id);
        // Qt::ItemIsDropEnabled is left out on purpose: with it a drop could land on a row and
        // overwrite its data, instead of going between two rows.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        QWidget *widget = makeFavorite(entry);
        // The item takes no size from its widget; without this hint the row would be only as high
        // as an empty line of text.
        item->setSizeHint(widget->sizeHint());
        m_favoriteList->setItemWidget(item, widget);
    }
    // The list gets exactly the height of its rows: three rows of 64 pixels make 192, with nothing
    // added for the frame, which is switched off.
    int height = 0;
    for (int row = 0; row < m_favoriteList->count(); ++row)
        height += m_favoriteList->sizeHintForRow(row);
    m_favoriteList->setFixedHeight(height + 2 * m_favoriteList->frameWidth());
    m_favoritesSection->setVisible(!m_favorites.isEmpty());
}

QWidget *HostEditor::makeFavorite(const Favorite &entry)
{
    // The connections below capture the id and not the entry. Removing or reordering replaces or
    // shifts the entries in m_favorites while this row still exists, and a kept reference would
    // then point to the wrong entry or to none.
    const QUuid id = entry.id;
    auto *widget = new QWidget;
    widget->setProperty(IdProperty, id);
    auto *lines = new QVBoxLayout(widget);
    lines->setContentsMargins(2, 4, 2, 4);
    lines->setSpacing(6);

    auto *first = new QHBoxLayout;
    auto *name = new QLineEdit(entry.name);
    name->setObjectName(QStringLiteral("favoriteName"));
    name->setAccessibleName(tr("Name"));
    name->setFixedWidth(FavoriteNameWidth);
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        // No rebuild here, as it would replace the field being typed in. The entry can be gone
        // already while its row waits for the queued rebuild, hence the check.
        if (Favorite *edited = favorite(id))
            edited->name = text;
    });
    auto *path = new HeadElidedLabel(entry.path);
    path->setObjectName(QStringLiteral("favoritePath"));
    path->setForegroundRole(QPalette::PlaceholderText);
    auto *remove = SymbolButton::make(QStringLiteral("minus.circle"), tr("Remove this favorite"));
    remove->setObjectName(QStringLiteral("removeFavorite"));
    connect(remove, &QToolButton::clicked, this, [this, id] { removeFavorite(id); });
    first->addWidget(name);
    first->addWidget(path, 1);
    first->addWidget(remove);
    lines->addLayout(first);

    auto *second = new QHBoxLayout;
    auto *computer = new QLabel;
    computer->setPixmap(
        Symbols::icon(QStringLiteral("laptopcomputer"), palette().color(QPalette::PlaceholderText))
            .pixmap(16, 16));
    auto *local = new HeadElidedLabel(entry.local.value_or(tr("No local folder")));
    local->setObjectName(QStringLiteral("favoriteLocal"));
    local->setForegroundRole(QPalette::PlaceholderText);
    // A tool tip helps with a path that is cut short; the placeholder text needs none.
    if (!entry.local)
        local->setToolTip({});
    second->addWidget(computer);
    second->addWidget(local, 1);
    // Made only for an entry that has a local folder to remove, so the rows must be rebuilt when
    // one is set or cleared.
    if (entry.local) {
        auto *clear =
            SymbolButton::make(QStringLiteral("xmark.circle"), tr("Remove the local folder"));
        clear->setObjectName(QStringLiteral("removeLocal"));
        connect(clear, &QToolButton::clicked, this, [this, id] {
            if (Favorite *edited = favorite(id)) {
                edited->local.reset();
                rebuildFavorites();
            }
        });
        second->addWidget(clear);
    }
    auto *choose = new QPushButton(tr("Choose…"));
    choose->setObjectName(QStringLiteral("chooseLocal"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this, id] { pickFolder(id); });
    second->addWidget(choose);
    lines->addLayout(second);
    return widget;
}

// The pointer leads into m_favorites and holds only until that list changes. Look the entry up
// again after anything that may add, remove or reorder, as pickFolder() does after its dialog. An
// id that is no longer listed gives nullptr.
Favorite *HostEditor::favorite(const QUuid &id)
{
    for (Favorite &entry : m_favorites) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

void HostEditor::removeFavorite(const QUuid &id)
{
    // The entry leaves m_favorites at once, so a Save before the queued rebuild already goes
    // without it.
    m_favorites.removeIf([&id](const Favorite &entry) { return entry.id == id; });
    // Later: the click that asked for it is still being delivered to the row's button.
    QMetaObject::invokeMethod(this, &HostEditor::rebuildFavorites, Qt::QueuedConnection);
    m_favoritesSection->setVisible(!m_favorites.isEmpty());
}

// Sorts m_favorites by the rows' present order. When B is dragged above A in A, B, C, the rows
// read B, A, C and the entries are copied in that order, with the names as edited so far. A row
// whose entry has been removed is skipped.
void HostEditor::readFavoriteOrder()
{
    QList<Favorite> ordered;
    for (int row = 0; row < m_favoriteList->count(); ++row) {
        if (Favorite *entry = favorite(m_favoriteList->item(row)->data(Qt::UserRole).toUuid()))
            ordered.append(*entry);
    }
    // Replaced only after the loop, because favorite() searches the old list and points into it.
    m_favorites = ordered;
}

void HostEditor::pickKey()
{
    // Qt's own dialog: the desktop portal's can't be told to show hidden files, and keys
    // live in a hidden folder.
    QFileDialog dialog(this, tr("Key file"), QDir::home().filePath(QStringLiteral(".ssh")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // A cancelled dialog leaves the key path as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_host.keyPath = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    m_keyPath->setText(m_host.keyPath);
    changed();
}

HostEditor::~HostEditor()
{
    // A later editor of the same server may have taken the entry; it stays.
    if (editors().value(m_host.id) == this)
        editors().remove(m_host.id);
}

HostEditor *HostEditor::present(const Host &host, HostStore &store, const Defaults &settings,
                                QWidget *parent, bool *opened)
{
    QM_ASSERT_MAIN_THREAD();
    // A closed editor waits hidden for its deletion; it no longer counts.
    HostEditor *existing = editors().value(host.id);
    // A visible editor keeps its edits in progress: the `host` handed in is not applied to it. The
    // caller learns through `opened` that no new sheet was made.
    if (existing && !existing->isHidden()) {
        existing->raise();
        existing->activateWindow();
        if (opened)
            *opened = false;
        return existing;
    }
    // A group turns up once for each server in it; HostEditing::groupChoices() makes the menu's
    // entries from this list.
    QStringList groups;
    for (const Host &stored : store.hosts()) {
        if (!stored.group.isEmpty())
            groups.append(stored.group);
    }
    auto *editor = new HostEditor(host, groups, store, settings, parent);
    connect(editor, &HostEditor::saved, &store, &HostStore::save);
    // The constructor has fixed the size through fitHeight() already, so the sheet can be placed
    // before it appears.
    WindowShow::place(editor, std::nullopt, editor->size(), parent);
    // open() returns at once, unlike exec(), so a caller gets the result through saved() and not
    // from this call.
    editor->open();
    if (opened)
        *opened = true;
    return editor;
}

void HostEditor::pickFolder(const QUuid &id)
{
    Favorite *entry = favorite(id);
    if (!entry)
        return;
    // The dialog starts in the folder chosen so far, if there is one.
    const QString start = entry->local ? TildePath::expand(*entry->local) : QString();
    const std::optional<QString> chosen = FolderDialog::choose(this, {tr("Choose…"), start});
    if (!chosen)
        return;
    // The dialog lets events through while it is open, so the entry may have moved or gone and the
    // earlier pointer can't be relied on.
    if ((entry = favorite(id))) {
        // Stored in the abbreviated form, which expand() above turns back into a path the next
        // time.
        entry->local = TildePath::abbreviate(QFileInfo(*chosen).absoluteFilePath());
        rebuildFavorites();
    }
}

void HostEditor::save()
{
    // Save is disabled in this state; the test here holds for any other way into save().
    if (!HostEditing::canSave(m_host))
        return;
    const Host result = HostEditing::saved(m_host);
    // The connection made in present() runs HostStore::save() within this emit, so the server is
    // stored before favourites are set for its id.
    Q_EMIT saved(result);
    // If the sheet was never shown, m_favorites is empty because nothing was read, and writing it
    // would wipe the stored favourites.
    if (m_favoritesLoaded)
        m_store.setFavorites(HostEditing::savedFavorites(m_favorites), result.id);
    // Comes last, since it closes the sheet and so starts its deletion.
    accept();
}

// Works everything out from m_host afresh, so it can be called as often as needed once the form is
// built. Code that changes m_host has to call it, or the hint and Save would show the state before
// the change.
void HostEditor::changed()
{
    // Showing or hiding this row or the hint reaches m_body as a LayoutRequest, and eventFilter()
    // then adjusts the height.
    m_agentPathRow->setVisible(m_host.agent == QLatin1String("custom"));
    const std::optional<Host::AgentHint> hint = m_host.agentHint();
    m_hint->setVisible(hint.has_value());
    if (hint) {
        m_hint->setText(hint->text);
        // Starts from the sheet's palette each time, so that a warning's colour does not stay when
        // the next hint is a plain one.
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText,
                        hint->warning ? Host::warningColor(SchemePalette::isDark(palette()))
                                      : palette().color(QPalette::PlaceholderText));
        m_hint->setPalette(colors);
    }
    // The same test as in save(), so the button is enabled just when a click would store
    // something.
    m_save->setEnabled(HostEditing::canSave(m_host));
}
