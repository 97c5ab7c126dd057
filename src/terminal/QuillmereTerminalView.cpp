/*
 * Feeds a pane from the clipboard, from dropped remote paths and from two line-editing shortcuts.
 * paste() picks the receiving panes, may ask when several lines are to go out, and then has each
 * pane run its own pasteClipboard. Drops go through typeAsPaste without a question. Selection and
 * bell callbacks put their work off to the event loop, and other keys are left to the base class.
 */
#include "terminal/QuillmereTerminalView.h"

#include "files/RemotePaths.h"
#include "platform/Defaults.h"
#include "platform/Shortcuts.h"
#include "terminal/PasswordPrompt.h"
#include "terminal/PasteText.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

QuillmereTerminalView::QuillmereTerminalView(QWidget *parent) : TerminalView(parent)
{
    // The clipboard guard: a program on the server may set the clipboard, never read it.
    setClipboardReadHandler([] { return false; });
    setAcceptDrops(true); // remote paths from the file panel only, see dragEnterEvent
}

void QuillmereTerminalView::typeAsPaste(const QString &text)
{
    send(PasteText::asPaste(text, bracketedPasteMode()));
}

void QuillmereTerminalView::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        emulator().paste(PasteText::sanitized(text));
}

void QuillmereTerminalView::paste()
{
    const bool here = isAtPasswordPrompt(&emulator(), true);
    QList<QPointer<QuillmereTerminalView>> others;
    for (QuillmereTerminalView *view : pasteAlong()) {
        // Panes have to agree on standing at a password prompt: with this one at a prompt and
        // another at a shell, the other gets nothing, so a password does not land on its command
        // line, nor a command in a prompt.
        if (view && view != this && isAtPasswordPrompt(&view->emulator(), true) == here)
            others << view;
    }
    const QStringList lines = PasteText::lines(QGuiApplication::clipboard()->text());
    // Panes may close while the question is open, so guarded pointers are checked again before
    // each paste.
    const auto goAhead = [self = QPointer(this), others] {
        if (self)
            self->pasteClipboard();
        for (const auto &view : others) {
            if (view)
                view->pasteClipboard();
        }
    };
    // Breaks at the ends do not count: "ls\n" is one line and goes straight out, "cd x\nls" is two
    // and may ask.
    if (lines.size() < 2 || !Defaults::shared().boolean(QStringLiteral("askMultilinePaste")) ||
        !window() || !isVisible()) {
        goAhead();
        return;
    }
    auto *sheet = new QMessageBox(QMessageBox::Question, tr("Paste"),
                                  PasteText::question(lines.size(), others.size() + 1),
                                  QMessageBox::NoButton, window());
    sheet->setInformativeText(PasteText::preview(lines));
    sheet->setTextFormat(Qt::PlainText);
    QAbstractButton *pasteButton = sheet->addButton(tr("Paste"), QMessageBox::AcceptRole);
    sheet->addButton(QMessageBox::Cancel);
    sheet->setDefaultButton(qobject_cast<QPushButton *>(pasteButton));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // With this view as context, the answer is dropped once the view is gone, for the other panes
    // as well.
    connect(sheet, &QMessageBox::finished, this, [sheet, pasteButton, goAhead] {
        if (sheet->clickedButton() == pasteButton)
            goAhead();
    });
    sheet->open();
}

void QuillmereTerminalView::selectionChanged()
{
    // Runs after the current call has returned, and not at all if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const QString text = selectedText();
        if (Defaults::shared().boolean(QStringLiteral("copyOnSelect")) && !text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
}

void QuillmereTerminalView::bellRang()
{
    QTimer::singleShot(0, this, [this] {
        if (onBell)
            onBell();
    });
}

void QuillmereTerminalView::keyPressEvent(QKeyEvent *event)
{
    // Keys on the numeric pad carry an extra modifier that would keep them from matching a
    // shortcut.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(event->key())));
    if (Defaults::shared().boolean(QStringLiteral("macShortcuts"))) {
        if (pressed == Shortcuts::UndoInLine) {
            send(QStringLiteral("\x1f"));
            return;
        }
        if (pressed == Shortcuts::ClearLine) {
            send(QStringLiteral("\x15"));
            return;
        }
    }
    TerminalView::keyPressEvent(event);
}

void QuillmereTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(RemotePaths::MimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QuillmereTerminalView::dropEvent(QDropEvent *event)
{
    const QStringList paths =
        RemotePaths::decode(event->mimeData()->data(QLatin1String(RemotePaths::MimeType)));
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
    // Qt passes the focus of a widget being hidden on to the next one; clearing it first prevents
    // that.
    if (hidden && hasFocus())
        clearFocus();
    setVisible(!hidden);
    if (!hidden)
        update();
}
