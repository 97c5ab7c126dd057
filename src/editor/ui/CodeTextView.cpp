#include "editor/ui/CodeTextView.h"

#include "editor/EditorText.h"
#include "remote/ReadingPool.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace {

// A document made off the main thread, on its way to the view: one that no view takes is
// deleted on the main thread, which it belongs to.
struct MadeDocument {
    QTextDocument *document = nullptr;
    MadeDocument() = default;
    MadeDocument(const MadeDocument &) = delete;
    MadeDocument &operator=(const MadeDocument &) = delete;
    ~MadeDocument()
    {
        if (document)
            document->deleteLater();
    }
};

// The number of characters of text to show first: a piece of whole lines where it has them,
// never ending inside a surrogate pair.
qsizetype firstPiece(const QString &text)
{
    if (text.size() <= CodeTextView::PieceChars)
        return text.size();
    const qsizetype lineBreak = text.lastIndexOf(u'\n', CodeTextView::PieceChars);
    if (lineBreak > 0)
        return lineBreak;
    return text.at(CodeTextView::PieceChars - 1).isHighSurrogate() ? CodeTextView::PieceChars - 1
                                                                   : CodeTextView::PieceChars;
}

} // namespace

CodeTextView::CodeTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("codeText"));
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    // Room around the text: 6 pixels beside it, 8 above and below.
    setViewportMargins(6, 8, 6, 8);
    adopt(document());
}

CodeTextView::~CodeTextView()
{
    // A document made for a large text holds a block and a layout per line: freeing tens of
    // thousands of them would hold the window as it closes. The text control, which goes with
    // this view, may keep cursors on it until then, so it is let go of (no parent, no
    // connection to this view) and handed over in the next turn of the event loop: with no
    // thread of its own, it is then the reading pool's alone, which frees it. A document the
    // text control made is small: the control frees it.
    QTextDocument *text = document();
    if (text->parent() != this)
        return;
    text->disconnect(this);
    text->setParent(nullptr);
    // Not queued to the document itself: delivering an event to it touches it after the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] {
            text->moveToThread(nullptr);
            readingPool().start([text] { delete text; });
        },
        Qt::QueuedConnection);
}

QString CodeTextView::rawText() const
{
    return EditorText::fromView(document()->toRawText());
}

void CodeTextView::adopt(QTextDocument *text)
{
    text->setDocumentMargin(0);
    connect(text, &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            Q_EMIT edited();
    });
    if (text == document())
        return;
    // The view deletes a document its text control owns as it takes another; one it took
    // before is this one's own.
    QTextDocument *old = document();
    const bool own = old->parent() == this;
    text->setParent(this);
    // The font may have changed while the document was made.
    if (text->defaultFont() != font())
        text->setDefaultFont(font());
    setDocument(text);
    if (own)
        delete old;
}

void CodeTextView::load(const QString &text)
{
    const quint64 load = ++m_load;
    m_loading = true;
    // Clearing empties the undo stack: undo can't go back past the file as read. The first
    // lines leave no undo step, and nobody types until the whole text is in.
    setPlainText(QString());
    setUndoRedoEnabled(false);
    setReadOnly(true);
    const qsizetype first = firstPiece(text);
    QTextCursor(document()).insertText(text.left(first));
    if (first == text.size()) {
        finishLoad();
        return;
    }
    // The whole document is made from the next turn on: until the turn that loaded the view
    // ends, it reads as loading, however quick the pool is.
    QMetaObject::invokeMethod(
        this,
        [this, text, load] {
            if (load == m_load)
                made(text, load);
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> CodeTextView::made(QString text, quint64 load)
{
    // Splitting a text of megabytes into its blocks grows the document's tables many times;
    // made off the main thread, it reaches the view whole. A document is plain data until a
    // view lays it out: it is made, given its layout and handed to the main thread there.
    const QFont font = this->font();
    QThread *main = QCoreApplication::instance()->thread();
    QFuture<std::shared_ptr<MadeDocument>> making =
        QtConcurrent::run(&readingPool(), [text, font, main] {
            auto made = std::make_shared<MadeDocument>();
            auto *document = new QTextDocument();
            document->setUndoRedoEnabled(false);
            document->setDefaultFont(font);
            document->setDocumentMargin(0);
            QTextCursor(document).insertText(text);
            auto *layout = new QPlainTextDocumentLayout(document);
            document->setDocumentLayout(layout);
            // Each block's layout object is made here: the view would make them all at once
            // when it takes the document.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                block.layout();
            document->moveToThread(main);
            made->document = document;
            return made;
        });
    std::shared_ptr<MadeDocument> result;
    try {
        result = co_await m_guard.awaited<std::shared_ptr<MadeDocument>>(std::move(making));
    } catch (const AwaitGuard::Gone &) {
        co_return;
    }
    if (load != m_load)
        co_return;
    // Taking a document lays out every block of it afresh, and the first look at a block after
    // that walks them all again for the widest line: each a pass over tens of thousands of
    // lines on the window's thread. The view is made editable a turn later, so that the two
    // don't hold one turn together.
    adopt(std::exchange(result->document, nullptr));
    QMetaObject::invokeMethod(
        this,
        [this, load] {
            if (load == m_load)
                finishLoad();
        },
        Qt::QueuedConnection);
}

void CodeTextView::finishLoad()
{
    setReadOnly(false);
    setUndoRedoEnabled(true);
    document()->setModified(false);
    m_loading = false;
    Q_EMIT loaded();
}
