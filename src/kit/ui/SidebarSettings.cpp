/*
 * Keeps a list selection, a detail view and a window title in step with one current pane. A choice
 * in the list reaches chosen(), which calls setPane(), the same entry a caller uses. That stores
 * the pane, moves the selection, rebuilds the detail view when the id differs, updates the title
 * and announces the change last. The selection is moved with signals blocked, so it does not come
 * back through chosen().
 */
#include "kit/ui/SidebarSettings.h"

#include "kit/SidebarModel.h"
#include "kit/ui/SidebarDelegate.h"
#include "kit/ui/SwitchStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>

namespace {

// A list whose selection the user can move but never empty: a click that would deselect the
// selected row (Ctrl-click, Ctrl+Space), a click beside the rows and a click on a header
// change nothing.
class SidebarList : public QListView {
public:
    using QListView::QListView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override
    {
        if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        const QItemSelectionModel::SelectionFlags command =
            QListView::selectionCommand(index, event);
        // Choosing another row gives ClearAndSelect, which holds neither flag and so passes
        // through.
        if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
            return QItemSelectionModel::NoUpdate;
        return command;
    }
};

// "[*]" in a window title marks where Qt shows the modified mark; doubled it shows as itself.
QString literalWindowTitle(const QString &title)
{
    QString literal = title;
    // The replacement is not scanned again, so each marker is doubled exactly once.
    return literal.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

SidebarSettings::SidebarSettings(const QList<SidebarGroup> &groups, const SidebarPane &pane,
                                 const QSize &size, int sidebarWidth, Detail detail,
                                 QWidget *parent)
    : QWidget(parent), m_pane(pane), m_detail(std::move(detail))
{
    setFixedSize(size);

    // A view does not take ownership of its model or delegate, so both are given parents that
    // delete them.
    m_model = new SidebarModel(groups, this);
    m_list = new SidebarList(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFixedWidth(sidebarWidth);
    m_list->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setBackgroundRole(QPalette::Window);

    auto *detailColumn = new QWidget(this);
    m_detailColumn = new QVBoxLayout(detailColumn);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    layout->addWidget(detailColumn, 1);

    SwitchStyle::applyWithin(this);

    // The selection model exists only after setModel(), and the connection is to that one object.
    // The first pane is shown without emitting paneChanged().
    selectRow();
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarSettings::chosen);
    showDetail();
    applyTitle();
}

void SidebarSettings::setPane(const SidebarPane &pane)
{
    // An unchanged pane stops here, so a caller may write a setting on paneChanged() and call
    // setPane() from that setting's change without looping.
    if (pane.id == m_pane.id && pane.title == m_pane.title && pane.icon == m_pane.icon)
        return;
    // Must be worked out before m_pane is overwritten. With the same id but a new title or icon,
    // the detail view is kept and only the title is applied.
    const bool other = pane.id != m_pane.id;
    m_pane = pane;
    if (other) {
        selectRow();
        showDetail();
    }
    applyTitle();
    // Emitted for calls from code as well as for the user's choices, once the new detail view and
    // title are in place.
    Q_EMIT paneChanged(m_pane);
}

bool SidebarSettings::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The title goes to whichever window holds the view.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyTitle();
    return handled;
}

void SidebarSettings::chosen()
{
    // An empty selection or a row without a pane id leaves the current pane as it is.
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const SidebarPane pane = selected.first().data(SidebarModel::PaneRole).value<SidebarPane>();
    if (!pane.id.isNull())
        setPane(pane);
}

void SidebarSettings::selectRow()
{
    const int row = m_model->rowOf(m_pane.id);
    QItemSelectionModel *selection = m_list->selectionModel();
    // The block also keeps the signal from the list itself, which would otherwise repaint the
    // changed rows; hence the explicit viewport updates below.
    const QSignalBlocker blocker(selection);
    // A pane that is not in the list leaves no row selected, though it stays current and its
    // detail is still shown.
    if (row < 0) {
        selection->clear();
        m_list->viewport()->update();
        return;
    }
    const QModelIndex index = m_model->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
    m_list->viewport()->update();
}

void SidebarSettings::showDetail()
{
    if (m_detailView) {
        m_detailColumn->removeWidget(m_detailView);
        m_detailView->hide();
        // Deleted later, because the change of pane may have been started by a handler inside this
        // very view.
        m_detailView->deleteLater();
        m_detailView = nullptr;
    }
    if (!m_detail)
        return;
    // With no builder, or one that returns null, the column stays empty.
    m_detailView = m_detail(m_pane);
    if (m_detailView)
        m_detailColumn->addWidget(m_detailView);
}

void SidebarSettings::applyTitle()
{
    const QString title = literalWindowTitle(m_pane.title);
    setWindowTitle(title);
    // When embedded, the view sets its own title and that of the window around it.
    if (window() != this)
        window()->setWindowTitle(title);
}
