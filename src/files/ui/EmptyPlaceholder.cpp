/*
 * Works out from the model's row count, the loading flag and the filter what to lay over an item
 * view, and fills a symbol and two lines of text to match. Model signals, a changed loading flag
 * and palette or font changes lead to refresh(), which decides anew from the present state. The
 * viewport's moves and resizes arrive through an event filter and lead to place(). A new size then
 * brings a "no results" text back to refresh(), because its cut depends on the width.
 */
#include "files/ui/EmptyPlaceholder.h"

#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "kit/ui/ScaledFont.h"
#include "kit/ui/Symbols.h"
#include "platform/Text.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int SymbolSize = 40;
constexpr qreal TitleScale = 1.3;
// Space kept free at the sides, so that a long filter text is cut rather than clipped.
constexpr int SideMargin = 16;
} // namespace

EmptyPlaceholder::EmptyPlaceholder(QAbstractItemView *view, FileListModel *model)
    : QWidget(view), m_view(view), m_model(model), m_symbol(new QLabel(this)),
      m_title(new QLabel(this)), m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("emptyPlaceholder"));
    // Clicks, drops and menus belong to the table underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    QFont titleFont = scaledFont(font(), TitleScale);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    for (QLabel *label : {m_symbol, m_title, m_detail}) {
        // The title carries what the user typed, so a filter that looks like markup must be shown
        // as typed.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        // Ignored across: the labels take the width the column gives them, however long their text
        // is.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_detail->setWordWrap(true);
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(SideMargin, 0, SideMargin, 0);
    column->addStretch(1);
    column->addWidget(m_symbol);
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addStretch(1);

    // This widget is a child of the view, not of the viewport, so it has to watch the viewport to
    // stay over the rows' area.
    view->viewport()->installEventFilter(this);
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyPlaceholder::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyPlaceholder::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyPlaceholder::refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyPlaceholder::refresh);
    connect(model, &FileListModel::filterChanged, this, &EmptyPlaceholder::refresh);
    // Placed first, because refresh() cuts the filter text by width().
    place();
    refresh();
}

void EmptyPlaceholder::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    refresh();
}

EmptyPlaceholder::Kind EmptyPlaceholder::kindFor(int rows, bool loading, const QString &filter)
{
    // Rows or a running listing rule out both texts: 0 rows with the filter "abc" give NoResults,
    // but None while loading.
    if (rows > 0 || loading)
        return Kind::None;
    return filter.isEmpty() ? Kind::EmptyFolder : Kind::NoResults;
}

QString EmptyPlaceholder::title() const
{
    // The labels keep their last words while the placeholder is hidden, so the kind decides
    // whether there is a title.
    return m_kind == Kind::None ? QString() : m_title->text();
}

QString EmptyPlaceholder::detail() const
{
    return m_kind == Kind::None ? QString() : m_detail->text();
}

void EmptyPlaceholder::refresh()
{
    m_kind = kindFor(m_model->rowCount(), m_loading, m_model->filter());
    setVisible(m_kind != Kind::None);
    if (m_kind == Kind::None)
        return;
    const QColor color = palette().color(QPalette::PlaceholderText);
    if (m_kind == Kind::EmptyFolder) {
        m_symbol->setPixmap(Symbols::icon(QStringLiteral("folder"), color)
                                .pixmap(QSize(SymbolSize, SymbolSize), devicePixelRatioF()));
        m_title->setText(tr("Empty Folder"));
        m_detail->clear();
        m_detail->hide();
        return;
    }
    m_symbol->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), color)
                            .pixmap(QSize(SymbolSize, SymbolSize), devicePixelRatioF()));
    // The filter is what the user typed, shown literally on one line; a long one is cut in the
    // middle so that the quotes stay in sight.
    const QString filter = Text::oneLine(m_model->filter());
    // The sentence with nothing between its quotes measures the fixed words. At a width of 300
    // with 150 pixels of such words, 300 - 32 - 150 leaves 118 for the filter; a narrower table
    // leaves 0, never less.
    const QString empty = tr("No Results for “%1”").arg(QString());
    const QFontMetrics metrics(m_title->font());
    const int room = std::max(0, width() - 2 * SideMargin - metrics.horizontalAdvance(empty));
    m_title->setText(
        tr("No Results for “%1”").arg(metrics.elidedText(filter, Qt::ElideMiddle, room)));
    m_detail->setText(tr("Check the spelling or try a new search."));
    m_detail->show();
}

void EmptyPlaceholder::place()
{
    setGeometry(m_view->viewport()->geometry());
    // The viewport is a sibling, so this must lie above it to be seen.
    raise();
}

bool EmptyPlaceholder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void EmptyPlaceholder::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap drawn in the earlier palette's colour and does not follow a new one
    // by itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        refresh();
}

void EmptyPlaceholder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The filter text is cut to the width.
    if (m_kind == Kind::NoResults)
        refresh();
}
