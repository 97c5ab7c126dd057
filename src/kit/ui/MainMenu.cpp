#include "kit/ui/MainMenu.h"

#include "kit/ui/SymbolMenu.h"
#include "platform/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

namespace {
using MainMenu::toFocused;

void add(QMenu *menu, const QString &title, const QKeySequence &key, std::function<void()> action)
{
    QAction *item = SymbolMenu::item(title, std::nullopt, key, std::move(action), menu);
    menu->addAction(item);
}
} // namespace

namespace MainMenu {
void toFocused(const char *slot)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    const QByteArray signature = QByteArray(slot) + "()";
    if (focused->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(focused, slot);
}

void deleteInFocused()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // Sent straight to the widget, past the shortcuts, so the menu item's own key is not
    // matched again.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(focused, &release);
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

    QMenu *edit = bar->addMenu(QCoreApplication::translate("MainMenu", "Edit"));
    add(edit, QCoreApplication::translate("MainMenu", "Undo"), Shortcuts::Undo,
        [] { toFocused("undo"); });
    add(edit, QCoreApplication::translate("MainMenu", "Redo"), Shortcuts::Redo,
        [] { toFocused("redo"); });
    edit->addSeparator();
    add(edit, QCoreApplication::translate("MainMenu", "Cut"), Shortcuts::Cut,
        [] { toFocused("cut"); });
    add(edit, QCoreApplication::translate("MainMenu", "Copy"), Shortcuts::EditCopy,
        [] { toFocused("copy"); });
    add(edit, QCoreApplication::translate("MainMenu", "Paste"), Shortcuts::EditPaste,
        [] { toFocused("paste"); });
    add(edit, QCoreApplication::translate("MainMenu", "Select All"), Shortcuts::SelectAll,
        [] { toFocused("selectAll"); });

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
