#include "terminal/ui/QuillmereTerminalView.h"

#include "platform/Defaults.h"
#include "platform/OwnMimeData.h"
#include "platform/RemotePaths.h"
#include "platform/Shortcuts.h"
#include "platform/ui/OutsideText.h"
#include "terminal/PasteText.h"
#include "terminal/TerminalSettings.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

QuillmereTerminalView::QuillmereTerminalView(TerminalSession *session, const Defaults &settings,
                                             QWidget *parent)
    : TerminalView(session, parent), m_settings(settings)
{
    setAcceptDrops(true); // remote paths from the file panel only, see dragEnterEvent
}

QuillmereTerminalView::~QuillmereTerminalView() = default;

void QuillmereTerminalView::setTypingAlong(Along along)
{
    m_along = std::move(along);
}

void QuillmereTerminalView::typeAsPaste(const QString &text)
{
    send(PasteText::asPaste(text, emulator()->bracketedPaste()));
}

void QuillmereTerminalView::pasteText(const QString &text)
{
    TerminalView::pasteText(PasteText::sanitized(text));
}

void QuillmereTerminalView::paste()
{
    QList<QPointer<QuillmereTerminalView>> others;
    const QList<QuillmereTerminalView *> along =
        m_along ? m_along(session()) : QList<QuillmereTerminalView *>();
    for (QuillmereTerminalView *view : along) {
        if (view != this)
            others << view;
    }
    // The clipboard is read once: what the question shows is what every view types, even
    // if a program sets the clipboard while the question is open.
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = PasteText::lines(text);
    const auto goAhead = [self = QPointer(this), others, text] {
        if (self)
            self->pasteText(text);
        for (const auto &view : others) {
            if (view)
                view->pasteText(text);
        }
    };
    if (lines.size() < 2 || !m_settings.get(Settings::AskMultilinePaste) || !window() ||
        !isVisible()) {
        goAhead();
        return;
    }
    // The preview is the clipboard's text, which a program may have put there: plain text.
    QMessageBox *sheet = OutsideText::messageBox(
        QMessageBox::Question, tr("Paste"), PasteText::question(lines.size(), others.size() + 1),
        PasteText::preview(lines), window());
    QAbstractButton *pasteButton = sheet->addButton(tr("Paste"), QMessageBox::AcceptRole);
    sheet->addButton(QMessageBox::Cancel);
    sheet->setDefaultButton(qobject_cast<QPushButton *>(pasteButton));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QMessageBox::finished, this, [sheet, pasteButton, goAhead] {
        if (sheet->clickedButton() == pasteButton)
            goAhead();
    });
    sheet->open();
}

void QuillmereTerminalView::selectionChanged()
{
    QTimer::singleShot(0, this, [this] {
        const QString text = selectedText();
        if (m_settings.get(Settings::CopyOnSelect) && !text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
}

void QuillmereTerminalView::keyPressEvent(QKeyEvent *event)
{
    // The setting is read only for the two keys it changes, not for every key typed.
    const QKeySequence pressed = Shortcuts::pressed(event);
    const bool undo = pressed == Shortcuts::UndoInLine;
    if ((undo || pressed == Shortcuts::ClearLine) && m_settings.get(Settings::MacShortcuts)) {
        send(undo ? QStringLiteral("\x1f") : QStringLiteral("\x15"));
        return;
    }
    TerminalView::keyPressEvent(event);
}

void QuillmereTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    // Another program's data under our type would type whatever it names into the shell.
    if (OwnMimeData::isOwn(event->mimeData()) &&
        event->mimeData()->hasFormat(QLatin1String(RemotePaths::MimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuillmereTerminalView::dropEvent(QDropEvent *event)
{
    if (!OwnMimeData::isOwn(event->mimeData())) {
        event->ignore();
        return;
    }
    // A name with a line break would end the command line where no quote helps (csh, or any
    // program without bracketed paste): such names are not typed.
    QStringList paths;
    for (const QString &path :
         RemotePaths::decode(event->mimeData()->data(QLatin1String(RemotePaths::MimeType)))) {
        if (!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')))
            paths << path;
    }
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    typeAsPaste(PasteText::dropText(paths));
    setFocus(Qt::OtherFocusReason);
    event->acceptProposedAction();
}

void QuillmereTerminalView::setHiddenBehindFiles(bool hidden)
{
    m_hiddenBehindFiles = hidden;
    if (hidden && hasFocus())
        clearFocus();
    // A view not yet placed in a window is only marked: showing it would make it a window.
    if (parentWidget() || hidden)
        setVisible(!hidden);
    if (!hidden)
        update();
}
