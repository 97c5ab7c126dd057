/*
 * Offers a list of applications and hands the picked one to a callback. Each row stores the index
 * of its application in m_applications, so a search only hides rows and never rebuilds them.
 * Typing runs filter(), which keeps the selection on a shown row, and updateButton() then enables
 * "Edit" by what selected() returns. Activating a row and pressing "Edit" both test selected()
 * again before the dialog is accepted.
 */
#include "platform/ui/ApplicationChooser.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A leading slash means an image file, anything else a name in the icon theme: "/opt/a/a.png" is
// loaded from disk, "a" is looked up. An empty string gives a null icon, and the row shows its
// title alone.
QIcon iconOf(const QString &icon)
{
    if (icon.isEmpty())
        return {};
    if (icon.startsWith(QLatin1Char('/')))
        return QIcon(icon);
    return QIcon::fromTheme(icon);
}

} // namespace

ApplicationChooser::ApplicationChooser(const QList<Applications::Application> &applications,
                                       QWidget *parent)
    : QDialog(parent), m_applications(applications), m_search(new QLineEdit(this)),
      m_list(new QListWidget(this)), m_buttons(new QDialogButtonBox(QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Choose Application"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row for all of them, so every row must keep the same height.
    m_list->setUniformItemSizes(true);
    for (qsizetype i = 0; i < m_applications.size(); ++i) {
        auto *item =
            new QListWidgetItem(iconOf(m_applications[i].icon), m_applications[i].title, m_list);
        // The index stays valid because m_applications is not changed after construction.
        item->setData(Qt::UserRole, int(i));
        item->setToolTip(m_applications[i].entry);
    }
    QPushButton *edit = m_buttons->addButton(tr("Edit"), QDialogButtonBox::AcceptRole);
    edit->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_buttons);
    resize(420, 480);

    connect(m_search, &QLineEdit::textChanged, this, &ApplicationChooser::filter);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ApplicationChooser::updateButton);
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        if (selected())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (selected())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Arrow keys in the search field move through the list, as in a launcher.
    m_search->installEventFilter(this);
    // Run once by hand, as no text has changed yet: it selects the first row and sets the button's
    // state.
    filter({});
    m_search->setFocus();
}

ApplicationChooser *
ApplicationChooser::ask(QWidget *parent,
                        std::function<void(const Applications::Application &)> chosen)
{
    auto *chooser = new ApplicationChooser(Applications::all(), parent);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks only the parent's window, so without a parent the whole application
    // is blocked instead.
    chooser->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The chooser is also the connection's context, so the lambda can't run once the chooser is
    // gone.
    connect(chooser, &QDialog::accepted, chooser, [chooser, chosen = std::move(chosen)] {
        if (const std::optional<Applications::Application> application = chooser->selected())
            chosen(*application);
    });
    chooser->open();
    return chooser;
}

// The key goes to the list while the focus stays in the search field; returning true keeps the
// field from handling it too. Other keys edit the text as usual.
bool ApplicationChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<Applications::Application> ApplicationChooser::selected() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    // A row hidden by the search can still be selected in the widget; it counts as no selection.
    if (items.isEmpty() || items.first()->isHidden())
        return std::nullopt;
    return m_applications.value(items.first()->data(Qt::UserRole).toInt());
}

// Matches the trimmed text against title and entry, ignoring case. With "Kate" selected among
// "Kate" and "Gimp", typing " gi " hides "Kate" and moves the selection to "Gimp". When nothing
// matches, the selection is left empty.
void ApplicationChooser::filter(const QString &text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const Applications::Application &application =
            m_applications[item->data(Qt::UserRole).toInt()];
        const bool shown = wanted.isEmpty() ||
                           application.title.contains(wanted, Qt::CaseInsensitive) ||
                           application.entry.contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    // The selection stays on a shown row: the first one when the selected row went away.
    const QList<QListWidgetItem *> chosen = m_list->selectedItems();
    if (chosen.isEmpty() || chosen.first()->isHidden()) {
        m_list->clearSelection();
        if (first) {
            first->setSelected(true);
            m_list->setCurrentItem(first);
        }
    }
    // Needed even after the selection code above: with an empty list no selection signal comes,
    // and "Edit" would stay enabled.
    updateButton();
}

void ApplicationChooser::updateButton()
{
    const QList<QAbstractButton *> all = m_buttons->buttons();
    for (QAbstractButton *button : all) {
        if (m_buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->setEnabled(selected().has_value());
    }
}
