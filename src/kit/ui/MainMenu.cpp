#include "kit/ui/MainMenu.h"

#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace {
// Calls a function when what an Edit menu acts on may have changed (MainMenu::followEdits).
class EditFollower : public QObject {
public:
    EditFollower(QMenu *edit, const QObject *context, std::function<void()> changed)
        : QObject(edit), m_edit(edit), m_context(context), m_changed(std::move(changed))
    {
        connect(edit, &QMenu::aboutToShow, this, &EditFollower::notify);
        connect(qApp, &QApplication::focusChanged, this, &EditFollower::notify);
        qApp->installEventFilter(this);
    }

protected:
    // A key is offered to the focus widget before the shortcuts are matched: the items are
    // brought up to date first.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
            inWindow(static_cast<QWidget *>(watched)) &&
            isItemKey(Shortcuts::pressed(static_cast<QKeyEvent *>(event))))
            notify();
        return false;
    }

private:
    bool inWindow(const QWidget *widget) const
    {
        const QWidget *bar = m_edit->parentWidget();
        return bar && widget->window() == bar->window();
    }

    bool isItemKey(const QKeySequence &pressed) const
    {
        for (const QAction *item : m_edit->actions()) {
            if (item->shortcuts().contains(pressed))
                return true;
        }
        return false;
    }

    void notify()
    {
        if (m_context)
            m_changed();
    }

    QMenu *m_edit;
    QPointer<const QObject> m_context;
    std::function<void()> m_changed;
};
} // namespace

namespace MainMenu {
void followEdits(QMenu *edit, const QObject *context, std::function<void()> changed)
{
    new EditFollower(edit, context, std::move(changed));
}
} // namespace MainMenu
