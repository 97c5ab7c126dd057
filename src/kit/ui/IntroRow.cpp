/*
 * Lays out one option row, with the labels taking the spare width on the left and the caller's
 * control at its own width on the right, and paints a translucent rounded background behind them.
 * Two of the constructors delegate to the first, which builds the labels, asks for the control and
 * then sets the colours. Text colours are stored in the labels' palettes, so a palette change must
 * set them again, while the background reads the palette at each paint.
 */
#include "kit/ui/IntroRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
QLabel *introLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}
} // namespace

IntroRow::IntroRow(const QString &name, const std::optional<QString> &detail, bool highlighted,
                   const Trailing &trailing, QWidget *parent)
    : QWidget(parent), m_highlighted(highlighted)
{
    // The background is drawn inside 8 points of space below it, which spaces the rows.
    auto *layout = new QHBoxLayout(this);
    // The extra 8 at the bottom matches the strip paintEvent leaves unpainted, so the two numbers
    // must change together.
    layout->setContentsMargins(12, 9, 12, 9 + 8);
    layout->setSpacing(10);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_name = introLabel(name, this);
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(13);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    text->addWidget(m_name);
    if (detail) {
        m_detail = introLabel(*detail, this);
        QFont detailFont = m_detail->font();
        detailFont.setPointSizeF(12);
        m_detail->setFont(detailFont);
        text->addWidget(m_detail);
    }
    layout->addLayout(text, 1);

    // An empty function must not be called, as std::function would throw. The function may also
    // return null, which gives a row without a control.
    m_trailing = trailing ? trailing() : nullptr;
    if (m_trailing)
        layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    applyColors();
}

// Turns an empty string into no value, so that no blank second line takes up height.
IntroRow::IntroRow(const QString &name, const QString &detail, bool highlighted,
                   const Trailing &trailing, QWidget *parent)
    : IntroRow(name, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail), highlighted,
               trailing, parent)
{
}

IntroRow::IntroRow(const QString &name, const std::optional<QString> &detail, bool highlighted,
                   QWidget *parent)
    : IntroRow(name, detail, highlighted, Trailing(), parent)
{
}

void IntroRow::applyColors()
{
    // Taken from the row's palette, since the labels' palettes hold the colours set here earlier.
    const QColor accent = palette().color(QPalette::Highlight);
    QPalette name = m_name->palette();
    name.setColor(QPalette::WindowText,
                  m_highlighted ? accent : palette().color(QPalette::WindowText));
    m_name->setPalette(name);
    if (m_detail) {
        QPalette detail = m_detail->palette();
        detail.setColor(QPalette::WindowText,
                        m_highlighted ? accent : palette().color(QPalette::PlaceholderText));
        m_detail->setPalette(detail);
    }
}

void IntroRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void IntroRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_highlighted ? palette().color(QPalette::Highlight)
                                : palette().color(QPalette::WindowText);
    fill.setAlphaF(m_highlighted ? 0.14f : 0.05f);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect().adjusted(0, 0, 0, -8)), 12, 12);
    painter.fillPath(background, fill);
}
