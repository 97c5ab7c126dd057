/*
 * Shows either a green mark with "On" or an Allow button, whichever fits the permission's state. A
 * timer calls check() once a second, and check() alone switches between the two; the button just
 * calls ask(), so the user's answer shows at a later tick.
 */
#include "kit/ui/IntroPermission.h"

#include "kit/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

IntroPermission::IntroPermission(Permission permission, QWidget *parent)
    : QWidget(parent), m_permission(permission)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    QFont font = this->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    const QColor green(0x34, 0xc7, 0x59);

    auto *mark = new QLabel(this);
    const int markSize = QFontMetrics(font).height();
    const QIcon icon = Symbols::icon(QStringLiteral("checkmark.circle.fill"), green);
    // Without the icon the mark stays empty and the word alone tells the state.
    if (!icon.isNull())
        mark->setPixmap(icon.pixmap(markSize, markSize));
    m_on = new QLabel(tr("On"), this);
    m_on->setFont(font);
    QPalette onPalette = m_on->palette();
    onPalette.setColor(QPalette::WindowText, green);
    m_on->setPalette(onPalette);

    m_allow = new QPushButton(tr("Allow"), this);
    connect(m_allow, &QPushButton::clicked, this, [this] { m_permission.ask(); });

    layout->addWidget(mark);
    layout->addWidget(m_on);
    layout->addWidget(m_allow);

    m_granted = !m_permission.isGranted(); // so that check() lays out the first state
    check();
    m_check = new QTimer(this);
    m_check->setInterval(1000);
    connect(m_check, &QTimer::timeout, this, &IntroPermission::check);
    m_check->start();
}

void IntroPermission::check()
{
    const bool granted = m_permission.isGranted();
    if (granted == m_granted)
        return;
    m_granted = granted;
    // The mark and the word are the direct QLabel children; another QLabel added to this widget
    // would be shown and hidden with them.
    const auto children = findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel *label : children)
        label->setVisible(granted);
    m_allow->setVisible(!granted);
}
