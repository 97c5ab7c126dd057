#include "kit/ui/MainMenu.h"

#include "kit/ui/EditTarget.h"
#include "kit/ui/SymbolMenu.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace {
QAction *add(QMenu *menu, const QString &title, const QKeySequence &key,
             std::function<void()> action)
{
    QAction *item = SymbolMenu::item(title, std::nullopt, key, std::move(action), menu);
    menu->addAction(item);
    return item;
}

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

QMenuBar *make(const QString &appName, std::function<void()> settings, std::function<void()> about,
               QWidget *parent)
{
    auto *bar = new QMenuBar(parent);

    QMenu *app = bar->addMenu(SymbolMenu::literal(appName));
    add(app, QCoreApplication::translate("MainMenu", "About %1").arg(appName), QKeySequence(),
        std::move(about));
    app->addSeparator();
    add(app, QCoreApplication::translate("MainMenu", "Settings…"), Shortcuts::Settings,
        std::move(settings));
    app->addSeparator();
    add(app, QCoreApplication::translate("MainMenu", "Quit %1").arg(appName), Shortcuts::Quit,
        [] { QCoreApplication::quit(); });

    // The Edit items act on the focus widget of the bar's window.
    QMenu *edit = bar->addMenu(QCoreApplication::translate("MainMenu", "Edit"));
    using Action = EditTarget::Action;
    const auto focus = [bar] { return bar->window()->focusWidget(); };
    QList<std::pair<QAction *, Action>> items;
    const auto addEdit = [&](const QString &title, const QKeySequence &key, Action action) {
        items.append(
            {add(edit, title, key, [focus, action] { EditTarget::perform(focus(), action); }),
             action});
    };
    addEdit(QCoreApplication::translate("MainMenu", "Undo"), Shortcuts::Undo, Action::Undo);
    addEdit(QCoreApplication::translate("MainMenu", "Redo"), Shortcuts::Redo, Action::Redo);
    edit->addSeparator();
    addEdit(QCoreApplication::translate("MainMenu", "Cut"), Shortcuts::Cut, Action::Cut);
    addEdit(QCoreApplication::translate("MainMenu", "Copy"), Shortcuts::EditCopy, Action::Copy);
    addEdit(QCoreApplication::translate("MainMenu", "Paste"), Shortcuts::EditPaste, Action::Paste);
    addEdit(QCoreApplication::translate("MainMenu", "Select All"), Shortcuts::SelectAll,
            Action::SelectAll);
    const auto follow = [focus, items] {
        for (const auto &[item, action] : items)
            item->setEnabled(EditTarget::available(focus(), action));
    };
    followEdits(edit, edit, follow);
    follow();

    QMenu *window = bar->addMenu(QCoreApplication::translate("MainMenu", "Window"));
    add(window, QCoreApplication::translate("MainMenu", "Minimize"), Shortcuts::Minimize, [] {
        if (QWidget *active = QApplication::activeWindow())
            active->showMinimized();
    });
    add(window, QCoreApplication::translate("MainMenu", "Close"), Shortcuts::CloseWindow, [] {
        if (QWidget *active = QApplication::activeWindow())
            active->close();
    });
    return bar;
}
} // namespace MainMenu
