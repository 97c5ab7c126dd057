/*
 * Shows a message over another widget, with its symbol, texts and button labels supplied by a
 * ServerList::Overlay. setOverlay() drives it: it stores the value, fills the parts, then shows,
 * raises and centres the widget, or hides it for Kind::None. An event filter centres it again when
 * the covered widget is resized, and a palette change redraws the symbol from the stored value.
 * Clicks are passed on as signals.
 */
#include "app/ui/ListOverlay.h"

#include "kit/ui/CentredText.h"
#include "kit/ui/SymbolMenu.h"
#include "kit/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int SymbolSize = 40;
// The widest the texts get before they wrap.
constexpr int TextWidth = 360;

QColor faint(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}
} // namespace

ListOverlay::ListOverlay(QWidget *over)
    : QWidget(over), m_symbol(new QLabel(this)), m_title(new QLabel(this)),
      m_description(new QLabel(this)), m_connect(new QPushButton(this)),
      m_save(new QPushButton(tr("Save and Connect"), this))
{
    setObjectName(QStringLiteral("listOverlay"));
    m_symbol->setAlignment(Qt::AlignCenter);
    // The typed text is part of these: never read as markup.
    for (QLabel *label : {m_title, m_description}) {
        CentredText::setUp(label);
        label->setMaximumWidth(TextWidth);
    }
    QFont title = m_title->font();
    title.setBold(true);
    // A font sized in pixels reports -1 here and is only made bold. A 10 point font becomes 14
    // point.
    if (title.pointSizeF() > 0)
        title.setPointSizeF(title.pointSizeF() * 1.4);
    m_title->setFont(title);
    m_title->setObjectName(QStringLiteral("overlayTitle"));
    m_description->setObjectName(QStringLiteral("overlayDescription"));
    m_connect->setObjectName(QStringLiteral("quickConnect"));
    m_save->setObjectName(QStringLiteral("saveAndConnect"));
    m_connect->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_connect);
    buttons->addWidget(m_save);
    buttons->addStretch();
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_symbol);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addSpacing(4);
    column->addLayout(buttons);

    connect(m_connect, &QPushButton::clicked, this, &ListOverlay::connectClicked);
    connect(m_save, &QPushButton::clicked, this, &ListOverlay::saveClicked);
    // The overlay is placed by hand, not by a layout of the covered widget, so it learns of a new
    // size only through this filter.
    over->installEventFilter(this);
    hide();
}

void ListOverlay::setOverlay(const ServerList::Overlay &overlay)
{
    m_overlay = overlay;
    if (overlay.kind == ServerList::Overlay::Kind::None) {
        hide();
        return;
    }
    showSymbol();
    m_title->setText(overlay.title());
    const QString description = overlay.description();
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
    const bool quick = overlay.kind == ServerList::Overlay::Kind::QuickConnect;
    // A button's "&" marks a shortcut key; the typed text shows as it is.
    m_connect->setText(SymbolMenu::literal(overlay.connectLabel()));
    m_save->setText(SymbolMenu::literal(overlay.saveLabel()));
    m_connect->setVisible(quick);
    m_save->setVisible(quick);
    show();
    raise();
    // Comes last, since the size depends on the texts and on which parts are visible.
    place();
}

void ListOverlay::showSymbol()
{
    const QString symbol = m_overlay.symbol();
    m_symbol->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        m_symbol->setPixmap(Symbols::icon(symbol, faint(palette()))
                                .pixmap(QSize(SymbolSize, SymbolSize), devicePixelRatioF()));
}

void ListOverlay::place()
{
    const QWidget *over = parentWidget();
    if (!over)
        return;
    adjustSize();
    // Never larger than the covered widget: a hint of 400 x 200 over 300 x 500 gives 300 x 200,
    // placed at (0, 150).
    const QSize size = sizeHint().boundedTo(over->size());
    resize(size);
    move((over->width() - size.width()) / 2, (over->height() - size.height()) / 2);
}

bool ListOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // isHidden() tells whether the overlay itself was hidden, so a resize still centres it while
    // its window is not on screen.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        place();
    return QWidget::eventFilter(watched, event);
}

void ListOverlay::changeEvent(QEvent *event)
{
    // A hidden overlay can skip this: setOverlay() draws the symbol anew before showing it.
    if (event->type() == QEvent::PaletteChange && !isHidden())
        showSymbol();
    QWidget::changeEvent(event);
}
