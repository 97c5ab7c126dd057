/*
 * Draws a key label on a rounded, faintly filled cap whose look is held in one Measures value. The
 * measures come either from a font size or from the fixed prominent set, and both ways end in the
 * private constructor. sizeHint works out the cap from the label font and the insets, and
 * paintEvent uses the same result, so layout and drawing agree.
 */
#include "kit/ui/KeyCap.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

// The insets and the radius grow with the font: size 20 gives 11 at each side, 3.6 above and
// below, and a radius of 9.
KeyCap::Measures KeyCap::measures(qreal size)
{
    Measures measures;
    measures.fontSize = size;
    measures.fontWeight = QFont::DemiBold;
    measures.horizontalInset = size * 0.55;
    measures.verticalInset = size * 0.18;
    measures.cornerRadius = size * 0.45;
    measures.fillOpacity = 0.08;
    measures.secondaryLabel = true;
    return measures;
}

KeyCap::Measures KeyCap::prominentMeasures()
{
    Measures measures;
    measures.fontSize = 11;
    measures.fontWeight = QFont::Medium;
    measures.horizontalInset = 5;
    measures.verticalInset = 0;
    measures.cornerRadius = 5;
    // Keeps the cap of a single narrow letter from shrinking below 20 by 18.
    measures.minimumSize = QSizeF(20, 18);
    measures.fillOpacity = 0.1;
    measures.secondaryLabel = false;
    return measures;
}

KeyCap::KeyCap(const QString &label, qreal size, QWidget *parent)
    : KeyCap(label, measures(size), parent)
{
}

KeyCap *KeyCap::prominent(const QString &label, QWidget *parent)
{
    return new KeyCap(label, prominentMeasures(), parent);
}

KeyCap::KeyCap(const QString &label, const Measures &measures, QWidget *parent)
    : QWidget(parent), m_label(label), m_measures(measures)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// Replaces just the size and weight, so the family still follows the widget's font.
QFont KeyCap::labelFont() const
{
    QFont labelFont = font();
    labelFont.setPointSizeF(m_measures.fontSize);
    labelFont.setWeight(m_measures.fontWeight);
    return labelFont;
}

QSize KeyCap::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const QSizeF text(metrics.horizontalAdvance(m_label), metrics.height());
    const QSizeF cap = QSizeF(text.width() + 2 * m_measures.horizontalInset,
                              text.height() + 2 * m_measures.verticalInset)
                           .expandedTo(m_measures.minimumSize);
    // Rounded up, since rounding down could cut the label by a fraction of a point.
    return QSize(qCeil(cap.width()), qCeil(cap.height()));
}

QSize KeyCap::minimumSizeHint() const
{
    // Equal to the hint, so a layout does not squeeze the cap below its label.
    return sizeHint();
}

void KeyCap::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The family affects the text width, so the layout has to ask for the size again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The cap is as large as the inset label, centred in the widget.
    const QSizeF capSize = QSizeF(sizeHint()).boundedTo(QSizeF(size()));
    const QRectF cap(QPointF((width() - capSize.width()) / 2, (height() - capSize.height()) / 2),
                     capSize);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(m_measures.fillOpacity);
    QPainterPath path;
    path.addRoundedRect(cap, m_measures.cornerRadius, m_measures.cornerRadius);
    painter.fillPath(path, fill);

    painter.setFont(labelFont());
    painter.setPen(palette().color(m_measures.secondaryLabel ? QPalette::PlaceholderText
                                                             : QPalette::WindowText));
    // Drawn as it stands: no mnemonic, no markup.
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}
