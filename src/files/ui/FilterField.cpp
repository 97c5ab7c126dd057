/*
 * Lays out the filter row and turns its keys and clicks into signals. The widgets hold the text
 * and the Subfolders choice, and the getters read them from there; only the searching flag is kept
 * separately. Return is caught by the filter on the text field before the field sees it, while
 * Escape climbs from the focused child to event() and then keyPressEvent(). The placeholder
 * depends on the checkbox and the symbols on the palette, so a change of either needs a redraw.
 */
#include "files/ui/FilterField.h"

#include "kit/ui/ScaledFont.h"
#include "kit/ui/Symbols.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolButton>

namespace {
constexpr int FilterSideMargin = 10;
constexpr int EndMargin = 5;
constexpr int Spacing = 6;
constexpr int SymbolSide = 16;
constexpr QSize BusySize{48, 8};
// The small checkbox's font against the surroundings'.
constexpr qreal SmallScale = 0.85;
// The line's background: the text colour, faintly.
constexpr qreal BackgroundAlpha = 0.05;

QFont smallFont(const QFont &font)
{
    return scaledFont(font, SmallScale);
}

// The keypad flag is masked out because the keypad's Enter carries it: that key alone leaves 0 and
// counts as plain, while Shift+Return leaves the Shift bit and doesn't.
bool isPlainKey(const QKeyEvent *event)
{
    return !(event->modifiers() & ~Qt::KeypadModifier);
}

bool isReturn(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isPlainKey(event);
}

bool isEscape(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Escape && isPlainKey(event);
}
} // namespace

FilterField::FilterField(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_field(new QLineEdit(this)),
      m_busy(new QProgressBar(this)), m_subfolders(new QCheckBox(this)),
      m_stop(new QToolButton(this))
{
    setObjectName(QStringLiteral("filterField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(FilterSideMargin, EndMargin, FilterSideMargin, EndMargin);
    row->setSpacing(Spacing);

    m_symbol->setObjectName(QStringLiteral("filterSymbol"));
    m_symbol->setFixedSize(SymbolSide, SymbolSide);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_field->setObjectName(QStringLiteral("filterText"));
    m_field->setFrame(false);
    // A plain field: the line's background shows through it.
    QPalette plain = m_field->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(plain);
    m_field->installEventFilter(this);
    // textEdited, unlike textChanged, stays silent when setText() is called, so the panel's own
    // text doesn't come back to it as a user's change.
    connect(m_field, &QLineEdit::textEdited, this, &FilterField::textEdited);
    row->addWidget(m_field, 1, Qt::AlignVCenter);

    m_busy->setObjectName(QStringLiteral("filterSearching"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(BusySize);
    m_busy->hide();
    row->addWidget(m_busy, 0, Qt::AlignVCenter);

    m_subfolders->setObjectName(QStringLiteral("filterSubfolders"));
    m_subfolders->setText(tr("Subfolders"));
    m_subfolders->setToolTip(tr("Search in all folders below this one; press Return to search"));
    m_subfolders->setFont(smallFont(m_subfolders->font()));
    // The user's click alone, not the panel's setDeep().
    connect(m_subfolders, &QCheckBox::clicked, this, [this](bool checked) {
        // clicked arrives after the box has changed, so the placeholder reads the new state and is
        // right before anyone hears deepToggled().
        showPlaceholder();
        Q_EMIT deepToggled(checked);
    });
    row->addWidget(m_subfolders, 0, Qt::AlignVCenter);

    m_stop->setObjectName(QStringLiteral("stopFiltering"));
    m_stop->setAutoRaise(true);
    m_stop->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_stop->setText(tr("Stop Filtering"));
    m_stop->setAccessibleName(tr("Stop Filtering"));
    m_stop->setToolTip(tr("Stop Filtering"));
    connect(m_stop, &QToolButton::clicked, this, &FilterField::closeRequested);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    setFocusProxy(m_field);
    showPlaceholder();
    showSymbols();
}

void FilterField::setText(const QString &text)
{
    // The same text again leaves the cursor and selection where the user has them.
    if (text != m_field->text())
        m_field->setText(text);
}

QString FilterField::text() const
{
    return m_field->text();
}

// setChecked() doesn't emit clicked, so the handler in the constructor doesn't run and the
// placeholder has to be renewed here.
void FilterField::setDeep(bool deep)
{
    m_subfolders->setChecked(deep);
    showPlaceholder();
}

bool FilterField::deep() const
{
    return m_subfolders->isChecked();
}

void FilterField::setSearching(bool searching)
{
    // Kept apart from the bar, whose isVisible() is false whenever the line itself is hidden, even
    // during a search.
    m_searching = searching;
    m_busy->setVisible(searching);
}

bool FilterField::event(QEvent *event)
{
    // Escape belongs to the line while the keyboard is in it: no shortcut of the window
    // takes it.
    if (event->type() == QEvent::ShortcutOverride && isEscape(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press, which then
        // reaches keyPressEvent(); nothing is emitted yet.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void FilterField::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the line and goes no further (a dialog around it stays open).
    if (isEscape(event)) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool FilterField::eventFilter(QObject *watched, QEvent *event)
{
    // (Filters see the keys of a disabled field too.)
    if (watched == m_field && m_field->isEnabled() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        isReturn(static_cast<QKeyEvent *>(event))) {
        // Return comes as an override and then as a press. Both are consumed, but only the press
        // emits, so done() isn't sent twice and the field doesn't handle the key itself.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            Q_EMIT done();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FilterField::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // they leave the focus where it was.
    QWidget::showEvent(event);
    // Opened, the line takes the keyboard, so typing goes straight into it.
    if (!event->spontaneous())
        m_field->setFocus(Qt::OtherFocusReason);
}

void FilterField::paintEvent(QPaintEvent *)
{
    QColor fill = palette().color(QPalette::WindowText);
    // Black text on white gives a grey of about 242 (255 × 0.95); light text on a dark window
    // brightens it instead, so one constant serves both.
    fill.setAlphaF(BackgroundAlpha);
    QPainter(this).fillRect(rect(), fill);
}

void FilterField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        showSymbols();
    QWidget::changeEvent(event);
}

void FilterField::showPlaceholder()
{
    m_field->setPlaceholderText(m_subfolders->isChecked() ? tr("Search in Subfolders (Return)")
                                                          : tr("Filter"));
}

void FilterField::showSymbols()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // Sized in logical pixels: at a ratio of 2 the 16 by 16 symbol is requested as 32 by 32 device
    // pixels and stays sharp.
    m_symbol->setPixmap(Symbols::icon(QStringLiteral("line.3.horizontal.decrease"), secondary)
                            .pixmap(QSize(SymbolSide, SymbolSide), devicePixelRatioF()));
    m_stop->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), secondary));
}
