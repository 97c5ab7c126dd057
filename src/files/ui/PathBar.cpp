#include "files/ui/PathBar.h"

#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/ScaledFont.h"
#include "kit/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Space around the bar, between its two lines and between the controls of the row.
constexpr int PathSideMargin = 8;
constexpr int PathEndMargin = 6;
constexpr int LineSpacing = 4;
constexpr int ControlSpacing = 6;
// The title's font against the surroundings'.
constexpr qreal CaptionScale = 0.85;

QFont captionFont(const QFont &base)
{
    QFont font = scaledFont(base, CaptionScale);
    font.setBold(true);
    return font;
}

// Return or the keypad's Enter, without modifiers.
bool isReturnKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           !(event->modifiers() & ~Qt::KeypadModifier);
}

// Buttons in the bar, the caller's too, are borderless, and tool buttons show their symbol
// only (their text names them to assistive tools and in tooltips).
void plainButtons(QWidget *control)
{
    QList<QToolButton *> tools = control->findChildren<QToolButton *>();
    if (auto *tool = qobject_cast<QToolButton *>(control))
        tools.prepend(tool);
    for (QToolButton *tool : tools) {
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    QList<QPushButton *> pushes = control->findChildren<QPushButton *>();
    if (auto *push = qobject_cast<QPushButton *>(control))
        pushes.prepend(push);
    for (QPushButton *push : pushes)
        push->setFlat(true);
}
} // namespace

PathBar::PathBar(const QString &title, const QString &symbol, const Controls &lead,
                 const Controls &buttons, QWidget *parent)
    : QWidget(parent), m_symbolName(symbol), m_symbol(new QLabel(this)),
      m_title(new HeadElidedLabel(title, this)), m_row(new QWidget(this)),
      m_up(new QToolButton(m_row)), m_field(new QLineEdit(m_row))
{
    setObjectName(QStringLiteral("pathBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(PathSideMargin, PathEndMargin, PathSideMargin, PathEndMargin);
    column->setSpacing(LineSpacing);

    // The title line, quieter than the list under it.
    auto *titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(LineSpacing);
    m_symbol->setObjectName(QStringLiteral("pathBarSymbol"));
    m_title->setObjectName(QStringLiteral("pathBarTitle"));
    m_title->setFont(captionFont(m_title->font()));
    m_title->setForegroundRole(QPalette::PlaceholderText);
    showSymbol();
    titleLine->addWidget(m_symbol);
    titleLine->addWidget(m_title, 1);
    column->addLayout(titleLine);

    m_row->setObjectName(QStringLiteral("pathBarControls"));
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ControlSpacing);

    m_up->setObjectName(QStringLiteral("enclosingFolder"));
    plainButtons(m_up);
    m_up->setIcon(Symbols::icon(QStringLiteral("chevron.up")));
    m_up->setText(tr("Enclosing Folder"));
    m_up->setAccessibleName(tr("Enclosing Folder"));
    m_up->setToolTip(tr("Enclosing Folder"));
    connect(m_up, &QToolButton::clicked, this, &PathBar::up);
    row->addWidget(m_up, 0, Qt::AlignVCenter);

    const auto place = [&](const Controls &controls) {
        if (!controls)
            return;
        for (QWidget *control : controls()) {
            if (!control)
                continue;
            plainButtons(control);
            row->addWidget(control, 0, Qt::AlignVCenter);
        }
    };
    place(lead);

    m_field->setObjectName(QStringLiteral("pathField"));
    m_field->setPlaceholderText(tr("Folder"));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1, Qt::AlignVCenter);

    place(buttons);
    column->addWidget(m_row);
}

void PathBar::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Only a changed folder replaces what the user typed, so that an edit under way stays
    // while the list is drawn again for other reasons.
    m_field->setText(path);
    m_up->setEnabled(path != QLatin1String("/"));
}

void PathBar::setControlsEnabled(bool enabled)
{
    m_row->setEnabled(enabled);
}

bool PathBar::controlsEnabled() const
{
    return m_row->isEnabled();
}

bool PathBar::eventFilter(QObject *watched, QEvent *event)
{
    // (Filters see the keys of a disabled field too.)
    if (watched == m_field && m_field->isEnabled() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return belongs to the field (no shortcut or default button of the window takes
        // it) and opens what it says, exactly as typed: a name may begin or end with a space.
        if (isReturnKey(key)) {
            key->accept();
            if (event->type() == QEvent::KeyPress)
                Q_EMIT go(m_field->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PathBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        showSymbol();
    QWidget::changeEvent(event);
}

void PathBar::showSymbol()
{
    // The symbol stands as high as the title's letters, in the title's colour.
    const int side = m_title->fontMetrics().height();
    m_symbol->setFixedSize(side, side);
    m_symbol->setPixmap(Symbols::icon(m_symbolName, palette().color(QPalette::PlaceholderText))
                            .pixmap(QSize(side, side), devicePixelRatioF()));
}

void PathBar::setTitle(const QString &title)
{
    m_title->setFullText(title);
}
