#include "terminal/ui/TerminalFrame.h"

#include "kit/ui/WindowShow.h"
#include "platform/MainThread.h"
#include "platform/Shortcuts.h"
#include "terminal/TerminalTitles.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Where a tab moved out opens, from its old window's corner: beside it, so both show (and
// whole on the screen).
constexpr QPoint NewFrameOffset(32, 32);
} // namespace

TerminalFrame::TerminalFrame(QWidget *parent) : QWidget(parent, Qt::Window)
{
    QM_ASSERT_MAIN_THREAD();
    // Translucent terminals show what lies behind the window; it must be asked for before
    // the window exists.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);

    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabBarAutoHide(true);
    m_tabs->setMovable(true);
    m_tabs->setTabsClosable(true);
    QTabBar *bar = m_tabs->tabBar();
    // The keyboard stays with the terminals; tabs switch by their keys and the mouse.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    bar->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);

    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (QWidget *content = m_tabs->widget(index))
            closeContent(content);
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        updateTitle();
        Q_EMIT currentContentChanged(current());
    });
    connect(bar, &QWidget::customContextMenuRequested, this, &TerminalFrame::showTabMenu);

    // Window-wide, so they work while a terminal has the keyboard (it leaves Ctrl+Shift keys
    // other than its own to the window).
    auto *previous = new QShortcut(Shortcuts::PreviousTab, this);
    previous->setContext(Qt::WindowShortcut);
    connect(previous, &QShortcut::activated, this, [this] { step(-1); });
    auto *next = new QShortcut(Shortcuts::NextTab, this);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] { step(1); });
}

TerminalFrame::~TerminalFrame()
{
    for (QWidget *content : contents())
        unfollow(content);
}

void TerminalFrame::setMenuBar(QMenuBar *bar)
{
    m_menuBar = bar;
    // Opaque, as the tab bar's row is, over a window that is translucent for its terminals.
    bar->setAutoFillBackground(true);
    static_cast<QVBoxLayout *>(layout())->setMenuBar(bar);
}

QList<QWidget *> TerminalFrame::contents() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_tabs->count(); ++i)
        list.append(m_tabs->widget(i));
    return list;
}

int TerminalFrame::count() const
{
    return m_tabs->count();
}

bool TerminalFrame::holds(const QWidget *content) const
{
    return content && m_tabs->indexOf(const_cast<QWidget *>(content)) >= 0;
}

QWidget *TerminalFrame::current() const
{
    return m_tabs->currentWidget();
}

void TerminalFrame::addContent(QWidget *content)
{
    QM_ASSERT_MAIN_THREAD();
    if (!content || holds(content))
        return;
    m_tabs->addTab(content, labelFor(content->windowTitle()));
    follow(content);
    updateTitle();
}

void TerminalFrame::select(QWidget *content)
{
    if (holds(content))
        m_tabs->setCurrentWidget(content);
}

bool TerminalFrame::closeContent(QWidget *content)
{
    QM_ASSERT_MAIN_THREAD();
    if (!holds(content))
        return false;
    const QPointer<QWidget> guard(content);
    if (!content->close())
        return false;
    if (guard) {
        unfollow(content);
        const int index = m_tabs->indexOf(content);
        if (index >= 0)
            m_tabs->removeTab(index);
        content->deleteLater();
    }
    Q_EMIT contentClosed(content);
    closeIfEmpty();
    return true;
}

void TerminalFrame::takeContent(QWidget *content)
{
    QM_ASSERT_MAIN_THREAD();
    const int index = m_tabs->indexOf(content);
    if (index < 0)
        return;
    unfollow(content);
    m_tabs->removeTab(index);
    closeIfEmpty();
}

TerminalFrame *TerminalFrame::moveToNewWindow(QWidget *content)
{
    QM_ASSERT_MAIN_THREAD();
    if (!holds(content) || count() < 2)
        return nullptr;
    auto *frame = new TerminalFrame;
    WindowShow::place(frame, geometry().translated(NewFrameOffset), size());
    takeContent(content);
    frame->addContent(content);
    Q_EMIT movedToNewWindow(content, frame);
    WindowShow::bringForward(frame);
    return frame;
}

QString TerminalFrame::labelFor(const QString &title) const
{
    const QString line = TerminalTitles::title(title);
    QString label = m_tabs->tabBar()->fontMetrics().elidedText(line, Qt::ElideRight, MaxLabelWidth);
    // A tab bar reads '&' as the mark of a keyboard mnemonic; doubled it shows as itself.
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return label;
}

void TerminalFrame::follow(QWidget *content)
{
    connect(content, &QWidget::windowTitleChanged, this, [this, content] {
        updateLabel(content);
        if (content == current())
            updateTitle();
    });
    // A content deleted by someone else loses its tab by itself; the frame then closes when
    // it was the last.
    connect(content, &QObject::destroyed, this, [this, content] {
        Q_EMIT contentClosed(content);
        QTimer::singleShot(0, this, &TerminalFrame::closeIfEmpty);
    });
}

void TerminalFrame::unfollow(QWidget *content)
{
    disconnect(content, nullptr, this, nullptr);
}

void TerminalFrame::updateLabel(QWidget *content)
{
    const int index = m_tabs->indexOf(content);
    if (index >= 0)
        m_tabs->setTabText(index, labelFor(content->windowTitle()));
}

void TerminalFrame::updateTitle()
{
    QWidget *content = current();
    QString title = content ? TerminalTitles::title(content->windowTitle()) : QString();
    // A window title reads "[*]" as the place of the modified mark; doubled it shows as
    // itself.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
    // The tab bar's row takes the colours of the window shown, light or dark.
    if (content)
        setPalette(content->palette());
}

void TerminalFrame::showTabMenu(const QPoint &position)
{
    QTabBar *bar = m_tabs->tabBar();
    const int index = bar->tabAt(position);
    if (index < 0 || count() < 2)
        return;
    const QPointer<QWidget> content = m_tabs->widget(index);
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Move Tab to New Window"), this, [this, content] {
        if (content)
            moveToNewWindow(content);
    });
    menu->popup(bar->mapToGlobal(position));
}

void TerminalFrame::step(int by)
{
    const int tabs = count();
    if (tabs < 2)
        return;
    m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + tabs) % tabs);
}

void TerminalFrame::closeIfEmpty()
{
    if (!m_closing && count() == 0)
        close();
}

void TerminalFrame::closeEvent(QCloseEvent *event)
{
    // Each tab is asked in turn; the first that refuses keeps itself and the rest, and the
    // window stays.
    m_closing = true;
    const QList<QWidget *> all = contents();
    for (QWidget *content : all) {
        if (holds(content) && !closeContent(content)) {
            m_closing = false;
            event->ignore();
            return;
        }
    }
    m_closing = false;
    event->accept();
}

bool TerminalFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The row of the tab bar is painted here; it changes with the bar.
    if (watched == m_tabs->tabBar()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalFrame::paintEvent(QPaintEvent *)
{
    // The window is translucent so that translucent terminals show through; everything but
    // them is opaque. The contents paint their own; the tab bar leaves the rest of its row
    // bare, so the row is filled here.
    QTabBar *bar = m_tabs->tabBar();
    if (!bar->isVisibleTo(this))
        return;
    const QPoint barTop = bar->mapTo(this, QPoint(0, 0));
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), barTop.y() + bar->height()), palette().window());
}
