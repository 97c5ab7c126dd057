#include "settings/ui/CommandEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

namespace {

constexpr int PaddingX = 8;
constexpr int PaddingY = 5;
constexpr qreal Radius = 6;

// Alt+Return and Shift+Return (also on the keypad) start a new line; with Ctrl or Meta the
// key is someone else's.
bool startsNewLine(const QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    return (modifiers & (Qt::AltModifier | Qt::ShiftModifier)) &&
           !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

CommandEdit::CommandEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The panel drawn behind the text shows through.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setViewportMargins(PaddingX, PaddingY, PaddingX, PaddingY);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    useMonospacedFont();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!m_setting)
            Q_EMIT commandEdited();
    });
    fitHeight();
}

QString CommandEdit::command() const
{
    // Not toPlainText(): that turns no-break spaces into spaces.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void CommandEdit::setCommand(const QString &command)
{
    m_setting = true;
    setPlainText(command);
    m_setting = false;
}

void CommandEdit::useMonospacedFont()
{
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font().pointSizeF() > 0)
        monospaced.setPointSizeF(font().pointSizeF());
    setFont(monospaced);
}

// As high as its lines, wrapped ones included, up to MaximumLines; one line when empty.
void CommandEdit::fitHeight()
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    qreal height = 0;
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < MaximumLines;
         block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out when it is not yet
        const QTextLayout *text = block.layout();
        for (int i = 0; i < text->lineCount() && lines < MaximumLines; ++i, ++lines)
            height += text->lineAt(i).height();
    }
    if (lines == 0)
        height = QFontMetricsF(font()).height();
    // The text edit counts a line as visible only with a pixel to spare below it.
    setFixedHeight(qCeil(height) + 1 + 2 * PaddingY + 2 * frameWidth());
}

void CommandEdit::paintPanel()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Text);
    fill.setAlphaF(0.04);
    QColor edge =
        hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Text);
    if (!hasFocus())
        edge.setAlphaF(0.15);
    QPainterPath panel;
    // The outline lies inside the panel.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
    painter.fillPath(panel, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(panel);
}

bool CommandEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        paintPanel();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::ShortcutOverride:
        // A window shortcut on the same key must not take the line break.
        if (startsNewLine(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QPlainTextEdit::event(event);
}

void CommandEdit::keyPressEvent(QKeyEvent *event)
{
    if (startsNewLine(event)) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommandEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the lines anew.
    fitHeight();
}

void CommandEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}
