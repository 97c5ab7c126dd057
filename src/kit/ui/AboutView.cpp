#include "kit/ui/AboutView.h"

#include "kit/BuildInfo.h"
#include "kit/VersionLine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {
// Replaces the alpha rather than scaling it, so a transparency the colour already had is lost.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Keeps the application font's family but overrides its size in pixels, so a larger application
// font does not outgrow the fixed panel.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    // Changes only this label's palette, overriding the white text colour inherited from the
    // panel.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The panel's own palette: white on black, whatever the application's palette is.
QPalette darkPalette(const QPalette &base)
{
    QPalette palette = base;
    // The Disabled group is not touched and keeps the colours of the base palette.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::Base, Qt::black);
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
        palette.setColor(group, QPalette::Button, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0x3d, 0x6f, 0xb4));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return palette;
}
} // namespace

AboutView::AboutView(const QString &name, const QString &copyright,
                     const std::optional<QUrl> &changelog, const QPair<QColor, QColor> &colors,
                     QWidget *parent)
    : QWidget(parent), colors(colors)
{
    setPalette(darkPalette(palette()));
    // Resolves to the size() of this class, which hides QWidget::size(), so the panel is fixed at
    // 320 by 340.
    setFixedSize(size());

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 50, 24, 20);
    stack->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(96, 96);
    // Passing the device pixel ratio yields a pixmap with enough pixels for a dense screen while
    // it still occupies 96 by 96 in the layout.
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(96, 96), devicePixelRatioF()));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(withAlpha(colors.first, 0.35));
    shadow->setBlurRadius(22);
    shadow->setOffset(0, 8);
    // The label takes ownership of the effect.
    icon->setGraphicsEffect(shadow);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addSpacing(20);

    QLabel *title = plainLabel(name, sized(30, QFont::Bold), Qt::white, this);
    title->setObjectName(QStringLiteral("name"));
    stack->addWidget(title);
    stack->addSpacing(14);

    QLabel *versionLine =
        plainLabel(version(BuildInfo::dictionary()), sized(12), withAlpha(Qt::white, 0.4), this);
    versionLine->setObjectName(QStringLiteral("version"));
    versionLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(versionLine);

    // Without an address neither the link nor its spacing is added, so no gap remains under the
    // version line.
    if (changelog) {
        stack->addSpacing(10);
        auto *link = new QPushButton(tr("What's New"), this);
        link->setObjectName(QStringLiteral("changelog"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(sized(12, QFont::Medium));
        link->setToolTip(changelog->toDisplayString());
        // name() gives the #rrggbb form that style sheets accept, leaving out any alpha.
        link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }")
                                .arg(colors.first.name()));
        // The lambda captures its own copy, because a click can come long after the constructor's
        // reference parameter has ended.
        const QUrl address = *changelog;
        connect(link, &QPushButton::clicked, this,
                [address] { QDesktopServices::openUrl(address); });
        stack->addWidget(link, 0, Qt::AlignHCenter);
    }

    stack->addSpacing(20);
    stack->addStretch(1);

    QLabel *copyrightLine = plainLabel(copyright, sized(10), withAlpha(Qt::white, 0.35), this);
    copyrightLine->setObjectName(QStringLiteral("copyright"));
    copyrightLine->setWordWrap(true);
    stack->addWidget(copyrightLine);
}

QSize AboutView::size()
{
    return {320, 340};
}

QString AboutView::version(const QVariantMap &info)
{
    return VersionLine::text(info);
}

void AboutView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The opaque fill comes first because the glow's colours are translucent and blend with what
    // lies beneath.
    painter.fillRect(rect(), Qt::black);
    // Centred on the top edge with radius 280: the second colour peaks 140 from that point, and
    // the lowest 60 of the 340 height stays plain black.
    QRadialGradient glow(QPointF(width() / 2.0, 0), 280);
    glow.setColorAt(0, withAlpha(colors.first, 0.3));
    glow.setColorAt(0.5, withAlpha(colors.second, 0.1));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), glow);
}
