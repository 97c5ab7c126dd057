/*
 * Shows one file of QuickLook's shared list at a time on a stack of pages: blank while reading,
 * then a picture, a text or an information page. reload and step settle m_index; showCurrent then
 * refreshes the bar, the title and m_path and starts load, which hands the finished page to
 * present. Each showCurrent raises m_generation, so a read that ends under an older number is
 * dropped. Keys come to handleKey from the window itself and, through the event filter, from the
 * text view.
 */
#include "files/ui/PreviewWindow.h"

#include "files/FileListModel.h"
#include "files/FileSource.h"
#include "files/ui/PictureView.h"
#include "files/ui/QuickLook.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/Symbols.h"
#include "platform/FileManager.h"
#include "platform/MainThread.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QToolButton *arrow(const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // The window keeps the keys: Space closes it rather than pressing a button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Empty for a URL that isn't a local file, including the default QUrl that showCurrent uses for an
// empty list.
QString localPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("preview"));
    setFocusPolicy(Qt::StrongFocus);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_stepBar = new QWidget(this);
    auto *steps = new QHBoxLayout(m_stepBar);
    steps->setContentsMargins(8, 4, 8, 4);
    m_previous = arrow(QStringLiteral("chevron.left"), tr("Previous"), m_stepBar);
    m_next = arrow(QStringLiteral("chevron.right"), tr("Next"), m_stepBar);
    m_position = new QLabel(m_stepBar);
    m_position->setTextFormat(Qt::PlainText);
    m_position->setObjectName(QStringLiteral("position"));
    steps->addStretch();
    steps->addWidget(m_previous);
    steps->addWidget(m_position);
    steps->addWidget(m_next);
    steps->addStretch();
    root->addWidget(m_stepBar);
    connect(m_previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });

    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);
    // An empty page, shown from the start of a read until present switches to the page for the
    // result.
    m_waiting = new QWidget(m_pages);
    m_pages->addWidget(m_waiting);

    m_picture = new PictureView(m_pages);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_pages->addWidget(m_picture);

    m_textPage = new QWidget(m_pages);
    auto *textLayout = new QVBoxLayout(m_textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    m_text = new QPlainTextEdit(m_textPage);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setFocusPolicy(Qt::ClickFocus);
    // Once clicked, the text view has the focus and would use the arrows and Space for itself; the
    // filter lets handleKey see them first.
    m_text->installEventFilter(this);
    m_cutNote = plainLabel(m_textPage);
    m_cutNote->setObjectName(QStringLiteral("cutNote"));
    m_cutNote->setContentsMargins(8, 4, 8, 4);
    m_cutNote->setText(tr("Only the beginning of this file is shown."));
    textLayout->addWidget(m_text, 1);
    textLayout->addWidget(m_cutNote);
    m_pages->addWidget(m_textPage);

    m_information = new QWidget(m_pages);
    m_information->setObjectName(QStringLiteral("information"));
    auto *about = new QVBoxLayout(m_information);
    about->setContentsMargins(24, 24, 24, 24);
    about->setSpacing(8);
    m_icon = new QLabel(m_information);
    m_icon->setAlignment(Qt::AlignHCenter);
    m_name = new HeadElidedLabel(QString(), m_information);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setElideMode(Qt::ElideMiddle);
    m_name->setAlignment(Qt::AlignHCenter);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_details = plainLabel(m_information);
    m_details->setObjectName(QStringLiteral("details"));
    m_reason = plainLabel(m_information);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_refusal = plainLabel(m_information);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_open = new QPushButton(tr("Open in Default Application"), m_information);
    m_open->setObjectName(QStringLiteral("open"));
    m_reveal = new QPushButton(tr("Show in File Manager"), m_information);
    m_reveal->setObjectName(QStringLiteral("reveal"));
    for (QPushButton *button : {m_open, m_reveal}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    connect(m_open, &QPushButton::clicked, this, &PreviewWindow::openCurrent);
    // m_path is read at the click, so the button follows whichever file is current by then.
    connect(m_reveal, &QPushButton::clicked, this, [this] { FileManager::reveal({m_path}); });
    about->addStretch();
    about->addWidget(m_icon);
    about->addWidget(m_name);
    about->addWidget(m_details);
    about->addWidget(m_reason);
    about->addWidget(m_refusal);
    about->addWidget(m_open, 0, Qt::AlignHCenter);
    about->addWidget(m_reveal, 0, Qt::AlignHCenter);
    about->addStretch();
    m_pages->addWidget(m_information);
}

void PreviewWindow::reload()
{
    // Goes straight to showCurrent, since step does nothing when the index stays the same, and the
    // list behind index 0 may be a new one.
    m_index = 0;
    showCurrent();
}

void PreviewWindow::step(int by)
{
    const int count = int(QuickLook::shared().urls().size());
    // With 3 files and m_index 2, step(1) clamps 3 to 2 and returns below without reading the file
    // again. The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs
    // bounds in order.
    const int to = std::clamp(m_index + by, 0, std::max(count - 1, 0));
    if (to == m_index)
        return;
    m_index = to;
    showCurrent();
}

void PreviewWindow::showCurrent()
{
    QM_ASSERT_MAIN_THREAD();
    const QList<QUrl> urls = QuickLook::shared().urls();
    const int count = int(urls.size());
    // The list is fetched afresh on each call, so an index beyond its end is pulled back to the
    // last file, and an empty list gives 0. The urls.at call below relies on this.
    m_index = std::clamp(m_index, 0, std::max(count - 1, 0));
    m_stepBar->setVisible(count > 1);
    m_position->setText(
        tr("%1 of %2").arg(QLocale().toString(m_index + 1), QLocale().toString(count)));
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < count);
    const QUrl url = count > 0 ? urls.at(m_index) : QUrl();
    m_path = localPath(url);
    setWindowTitle(PreviewContent::elidedName(url.isLocalFile() ? QFileInfo(m_path).fileName()
                                                                : url.fileName()));
    // Nothing of the previous file stays under the new title while this one is read.
    m_shown.reset();
    m_pages->setCurrentWidget(m_waiting);
    // Raised before the read starts, so reads still under way stop matching. If two quick steps
    // raise it from 4 to 6, the read that carries 5 is dropped when it ends, even if it ends last.
    load(m_path, ++m_generation);
}

// The parameters are taken by value because the coroutine outlives the call: m_path may already
// name another file when the read ends. The caller drops the returned task, and the coroutine runs
// on without it.
QCoro::Task<void> PreviewWindow::load(QString path, quint64 generation)
{
    try {
        // When the guard reports Gone, the coroutine ends without touching a member, as the window
        // may no longer exist.
        const PreviewPage page = co_await m_guard.awaited<PreviewPage>(PreviewContent::read(path));
        // A later step or list overtook this one.
        if (generation == m_generation)
            present(page);
    } catch (const AwaitGuard::Gone &) {
    }
}

void PreviewWindow::present(const PreviewPage &page)
{
    // Set before pageShown is emitted, so a slot that asks shownKind gets the kind of the new
    // page.
    m_shown = page.kind;
    switch (page.kind) {
    case PreviewPage::Kind::Image:
        m_picture->setPicture(page.image);
        m_pages->setCurrentWidget(m_picture);
        break;
    case PreviewPage::Kind::Text:
        m_text->setPlainText(page.text);
        // The page is reused from file to file, so the note has to be switched off as well as on.
        m_cutNote->setVisible(page.cut);
        m_pages->setCurrentWidget(m_textPage);
        break;
    case PreviewPage::Kind::Information: {
        const QIcon fallback = style()->standardIcon(QStyle::SP_FileIcon);
        // Tried in order: the theme's icon for the exact name, its generic icon, then the style's
        // plain file icon.
        const QIcon icon =
            QIcon::fromTheme(page.iconName, QIcon::fromTheme(page.genericIconName, fallback));
        m_icon->setPixmap(icon.pixmap(64, 64));
        m_name->setFullText(page.name);
        QStringList details;
        // Unknown parts are left out rather than shown blank, so the label has between none and
        // three lines.
        if (!page.kindName.isEmpty())
            details.append(page.kindName);
        if (page.size)
            details.append(FileListModel::sizeText(*page.size));
        if (page.modified.isValid())
            details.append(
                tr("Modified %1")
                    .arg(QLocale().toString(page.modified.toLocalTime(), QLocale::ShortFormat)));
        m_details->setText(details.join(QLatin1Char('\n')));
        m_reason->setText(page.reason);
        m_reason->setVisible(!page.reason.isEmpty());
        // The label may still hold a refusal from openCurrent or an earlier file, so it is set and
        // shown or hidden each time.
        m_refusal->setText(page.openRefusal.value_or(QString()));
        m_refusal->setVisible(page.openRefusal.has_value());
        // A refused file is offered to the file manager instead, where the user decides.
        m_open->setVisible(!page.openRefusal && page.size.has_value());
        // Offered only for a refused file that is still on disk; a path that has vanished leaves
        // nothing to point at.
        m_reveal->setVisible(page.openRefusal.has_value() && QFileInfo::exists(m_path));
        m_pages->setCurrentWidget(m_information);
        break;
    }
    }
    Q_EMIT pageShown();
}

void PreviewWindow::openCurrent()
{
    // Checked again: the file may have changed since it was read.
    const std::optional<QString> notOpened = FileManager::open(m_path);
    // No value means the file was opened, and the page stays as it is. Otherwise the value is the
    // reason, and the page changes to the state present gives a refused file: reason shown, Open
    // hidden, and the file manager offered if the file exists.
    if (!notOpened)
        return;
    m_refusal->setText(*notOpened);
    m_refusal->setVisible(true);
    m_open->setVisible(false);
    m_reveal->setVisible(QFileInfo::exists(m_path));
}

bool PreviewWindow::handleKey(const QKeyEvent *event)
{
    // Arrows on the number pad carry the keypad modifier and still count. With Shift, Ctrl, Alt or
    // Meta held the key isn't ours, so Ctrl+Left in the text keeps its usual meaning.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The key counts as handled even at the end of the list, where step does nothing;
        // otherwise the text view would move its view or cursor there.
        step(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        return true;
    default:
        return false;
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the text view. Keys that handleKey declines, such as Page
    // Down or Ctrl+C, go on to it for scrolling and copying.
    if (watched == m_text && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}
