/*
 * Steps through pages that are built on demand, one at a time, and draws the dots that show the
 * position. The button and the Return key both lead to advance, which either raises the step and
 * has showPage swap the page, or calls the finish function on the last step. showPage reads the
 * current step for the page, the dots and the button's text, so the step must be set before it is
 * called.
 */
#include "kit/ui/IntroSteps.h"

#include "kit/ui/SwitchStyle.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// The row of page dots: the shown page's in the accent colour, the others faint.
class IntroDots : public QWidget {
public:
    IntroDots(int count, QWidget *parent) : QWidget(parent), m_count(count) { setFixedHeight(Dot); }

    void setCurrent(int index)
    {
        m_current = index;
        update();
    }
    int current() const { return m_current; }

    // Counts one gap fewer than dots: 3 dots need 3 * 6 + 2 * 6 = 30 across.
    QSize sizeHint() const override { return {m_count * Dot + (m_count - 1) * Spacing, Dot}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor faint = palette().color(QPalette::WindowText);
        faint.setAlphaF(0.15f);
        const int width = m_count * Dot + (m_count - 1) * Spacing;
        // Starts the dots so that they stay centred when the widget is wider than its hint.
        int x = (this->width() - width) / 2;
        for (int i = 0; i < m_count; ++i, x += Dot + Spacing) {
            painter.setBrush(i == m_current ? palette().color(QPalette::Highlight) : faint);
            painter.drawEllipse(QRectF(x, (height() - Dot) / 2.0, Dot, Dot));
        }
    }

private:
    static constexpr int Dot = 6;
    static constexpr int Spacing = 6;
    int m_count;
    int m_current = 0;
};

// Out-of-range arguments are clamped: 0 steps become 1, and with 3 steps a start of 7 becomes 2
// and a start of -1 becomes 0. The step is computed from m_count, which therefore has to stay
// declared before m_step.
IntroSteps::IntroSteps(int steps, int start, std::function<void()> finish, PageBuilder page,
                       QWidget *parent)
    : QWidget(parent), m_count(std::max(steps, 1)),
      m_step(std::min(m_count - 1, std::max(start, 0))), m_finish(std::move(finish)),
      m_build(std::move(page))
{
    // This is the static size() of IntroSteps, which hides QWidget::size().
    setFixedSize(size());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 34, 24, 24);
    layout->setSpacing(0);

    m_pageArea = new QVBoxLayout;
    m_pageArea->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_pageArea, 1);

    m_dots = new IntroDots(m_count, this);
    m_dots->setAccessibleName(QString()); // decoration; the button tells where the user is
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    layout->addSpacing(14);

    m_button = new QPushButton(this);
    m_button->setDefault(true);
    m_button->setMinimumWidth(120);
    connect(m_button, &QPushButton::clicked, this, &IntroSteps::advance);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);

    // Check boxes on the pages are drawn as switches.
    SwitchStyle::applyWithin(this);
    showPage();
}

void IntroSteps::keyPressEvent(QKeyEvent *event)
{
    // Return reaches here when the focused control did not take it: the default button's key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through the button's clicked signal, so the key and the mouse take the same path.
        m_button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntroSteps::advance()
{
    if (m_step < m_count - 1) {
        ++m_step;
        showPage();
        return;
    }
    if (m_finish)
        m_finish();
}

void IntroSteps::showPage()
{
    QWidget *const old = m_page;
    // Without a builder, or when it returns null, an empty page stands in, so m_page is not null
    // after this.
    m_page = m_build ? m_build(m_step) : nullptr;
    if (!m_page)
        m_page = new QWidget;
    m_pageArea->addWidget(m_page, 1, Qt::AlignTop);
    // The first page has no predecessor and appears at once, without a fade.
    if (old) {
        // Asked before the old page is hidden, because hiding a focused widget moves the focus
        // away.
        const bool hadFocus = old->isAncestorOf(QApplication::focusWidget());
        m_pageArea->removeWidget(old);
        old->hide();
        old->deleteLater();
        if (hadFocus)
            m_button->setFocus();
        // The new page fades in, easing out over 0.2 s.
        auto *fade = new QGraphicsOpacityEffect(m_page);
        fade->setOpacity(0);
        m_page->setGraphicsEffect(fade);
        auto *animation = new QPropertyAnimation(fade, "opacity", m_page);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // Setting a null effect deletes the old one, so the page is painted directly again. With
        // the page as context and as the animation's parent, both go away if the page is replaced
        // in the middle of the fade.
        connect(animation, &QPropertyAnimation::finished, m_page,
                [page = m_page] { page->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_dots->setCurrent(m_step);
    m_button->setText(m_step < m_count - 1 ? tr("Continue") : tr("Start"));
}
