/*
 * Finds the widget that answers for an Edit action, then asks it or has it act. Both entry points
 * go through withTarget, which walks from the given widget up to its window and stops at the first
 * taker: an EditTarget of its own, or a Qt widget wrapped for the moment in a StandardTarget. The
 * adapter pairs a check with an act for each kind of widget; perform runs the check first, and the
 * acts rely on it.
 */
#include "kit/ui/EditTarget.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace {
using Action = EditTarget::Action;

// Empty text counts as no text, so a clipboard that holds only an image leaves a field's Paste
// off.
bool clipboardHasText()
{
    return !QGuiApplication::clipboard()->text().isEmpty();
}

// The field of a line edit, a spin box or an editable combo box; none for other widgets.
QLineEdit *fieldOf(QWidget *widget)
{
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field;
    // A combo box that is not editable has no line edit, so this gives null and the search goes on
    // to its parent.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->lineEdit();
    // A spin box's lineEdit() is protected, so the field is looked up as its direct child.
    if (qobject_cast<QAbstractSpinBox *>(widget))
        return widget->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// Qt's own editable widgets, each offering the actions as its own context menu does: a
// field, a text editor, an item view (Copy takes the current item's text, as the view's own
// Ctrl+C does).
class StandardTarget final : public EditTarget {
public:
    // At most one pointer is set, as none of the four classes derives from another. The widgets
    // are borrowed, not owned.
    explicit StandardTarget(QWidget *widget)
        : m_field(fieldOf(widget)), m_plain(qobject_cast<QPlainTextEdit *>(widget)),
          m_rich(qobject_cast<QTextEdit *>(widget)),
          m_view(qobject_cast<QAbstractItemView *>(widget))
    {
    }

    bool takesEdits() const { return m_field || m_plain || m_rich || m_view; }

    bool canEdit(Action action) const override
    {
        if (m_field)
            return fieldCan(*m_field, action);
        if (m_plain)
            return textCan(*m_plain, action);
        if (m_rich)
            return textCan(*m_rich, action);
        if (m_view)
            return viewCan(*m_view, action);
        return false;
    }

    void edit(Action action) override
    {
        if (m_field)
            fieldEdit(*m_field, action);
        else if (m_plain)
            textEdit(*m_plain, action);
        else if (m_rich)
            textEdit(*m_rich, action);
        else if (m_view)
            viewEdit(*m_view, action);
    }

private:
    static bool fieldCan(const QLineEdit &field, Action action)
    {
        const bool editable = !field.isReadOnly();
        // A password's text is never copied out of its field.
        const bool shown = field.echoMode() == QLineEdit::Normal;
        const bool selected = field.hasSelectedText();
        switch (action) {
        case Action::Undo:
            return editable && field.isUndoAvailable();
        case Action::Redo:
            return editable && field.isRedoAvailable();
        case Action::Cut:
            return editable && shown && selected;
        case Action::Copy:
            return shown && selected;
        case Action::Paste:
            return editable && clipboardHasText();
        case Action::Delete:
            // Delete stays possible in a password field: it takes the text away without revealing
            // it.
            return editable && selected;
        case Action::SelectAll:
            // Off once everything is selected: with "abc" in the field, selecting "ab" leaves it
            // on and selecting "abc" turns it off.
            return !field.text().isEmpty() && field.selectedText() != field.text();
        }
        return false;
    }

    static void fieldEdit(QLineEdit &field, Action action)
    {
        switch (action) {
        case Action::Undo:
            field.undo();
            break;
        case Action::Redo:
            field.redo();
            break;
        case Action::Cut:
            field.cut();
            break;
        case Action::Copy:
            field.copy();
            break;
        case Action::Paste:
            field.paste();
            break;
        case Action::Delete:
            field.del(); // the selection, which it has
            break;
        case Action::SelectAll:
            field.selectAll();
            break;
        }
    }

    // One template serves both editors, which share these calls but no base class that declares
    // them.
    template <typename Editor> static bool textCan(const Editor &editor, Action action)
    {
        const bool editable = !editor.isReadOnly();
        const bool selected = editor.textCursor().hasSelection();
        const QTextDocument *document = editor.document();
        switch (action) {
        case Action::Undo:
            return editable && document->isUndoAvailable();
        case Action::Redo:
            return editable && document->isRedoAvailable();
        case Action::Cut:
        case Action::Delete:
            return editable && selected;
        case Action::Copy:
            return selected;
        case Action::Paste:
            return editable && editor.canPaste();
        case Action::SelectAll:
            return !document->isEmpty();
        }
        return false;
    }

    template <typename Editor> static void textEdit(Editor &editor, Action action)
    {
        switch (action) {
        case Action::Undo:
            editor.undo();
            break;
        case Action::Redo:
            editor.redo();
            break;
        case Action::Cut:
            editor.cut();
            break;
        case Action::Copy:
            editor.copy();
            break;
        case Action::Paste:
            editor.paste();
            break;
        case Action::Delete: {
            // textCursor() returns a copy: the removal reaches the document through it, and
            // setTextCursor then gives the editor the cursor as the removal left it.
            QTextCursor cursor = editor.textCursor();
            cursor.removeSelectedText();
            editor.setTextCursor(cursor);
            break;
        }
        case Action::SelectAll:
            editor.selectAll();
            break;
        }
    }

    static bool viewCan(const QAbstractItemView &view, Action action)
    {
        const QAbstractItemModel *model = view.model();
        // A view may have no model set, and the row count below needs one.
        if (!model)
            return false;
        switch (action) {
        case Action::Copy:
            // An invalid current index gives an invalid QVariant, hence an empty string and no
            // Copy.
            return !view.currentIndex().data().toString().isEmpty();
        case Action::SelectAll: {
            // Single selection and no selection can't hold all rows, so only the modes that take
            // several items qualify.
            const auto mode = view.selectionMode();
            return (mode == QAbstractItemView::MultiSelection ||
                    mode == QAbstractItemView::ExtendedSelection ||
                    mode == QAbstractItemView::ContiguousSelection) &&
                   model->rowCount(view.rootIndex()) > 0;
        }
        default:
            return false;
        }
    }

    static void viewEdit(QAbstractItemView &view, Action action)
    {
        if (action == Action::Copy)
            QGuiApplication::clipboard()->setText(view.currentIndex().data().toString());
        else if (action == Action::SelectAll)
            view.selectAll();
    }

    QLineEdit *m_field;
    QPlainTextEdit *m_plain;
    QTextEdit *m_rich;
    QAbstractItemView *m_view;
};

// Calls act with the target that answers for widget: the nearest of it and its ancestors,
// within its window, that takes Edit actions; false when none does.
template <typename Act> bool withTarget(QWidget *widget, Act act)
{
    for (QWidget *each = widget; each; each = each->parentWidget()) {
        // The widget's own interface is tried before the adapter, so a subclass of a Qt editor
        // that implements EditTarget keeps its own rules.
        if (auto *own = dynamic_cast<EditTarget *>(each))
            return act(*own);
        StandardTarget standard(each);
        // The adapter lives on the stack for this one step, so act must not keep a reference to
        // it.
        if (standard.takesEdits())
            return act(standard);
        // The window itself has had its turn by now; going past it would let an action in a dialog
        // reach the window that owns the dialog.
        if (each->isWindow())
            break;
    }
    return false;
}
} // namespace

bool EditTarget::available(QWidget *widget, Action action)
{
    return withTarget(widget,
                      [action](const EditTarget &target) { return target.canEdit(action); });
}

void EditTarget::perform(QWidget *widget, Action action)
{
    withTarget(widget, [action](EditTarget &target) {
        // Checked again at the moment of acting, since the clipboard or the selection may have
        // changed after available() was asked.
        if (target.canEdit(action))
            target.edit(action);
        return true;
    });
}
