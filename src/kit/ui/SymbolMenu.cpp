#include "kit/ui/SymbolMenu.h"

#include "kit/ui/Symbols.h"
#include "platform/Defaults.h"

#include <QAction>

namespace SymbolMenu {
QString literal(const QString &title)
{
    // Menus draw text as plain text; only "&" means something to them, and "&&" is a
    // literal "&".
    QString text = title;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

QAction *item(const QString &title, const std::optional<QString> &symbol, const QKeySequence &key,
              std::function<void()> action, QObject *parent)
{
    auto *result = new QAction(literal(title), parent);
    result->setShortcut(key);
    // The action is the context: the function is kept by the connection, which ends with the
    // action.
    QObject::connect(result, &QAction::triggered, result, [action = std::move(action)] {
        if (action)
            action();
    });
    show(symbol, result);
    return result;
}

QAction *toggle(const QString &title, bool on, std::function<void(bool)> set, QObject *parent)
{
    auto *item = new QAction(literal(title), parent);
    item->setCheckable(true);
    item->setChecked(on);
    QObject::connect(item, &QAction::toggled, item,
                     [set = std::move(set)](bool checked) { set(checked); });
    return item;
}

QAction *toggle(const QString &title, Defaults &settings, const Setting<bool> &setting,
                QObject *parent)
{
    return toggle(
        title, settings.get(setting), [&settings, &setting](bool on) { settings.set(setting, on); },
        parent);
}

void show(const std::optional<QString> &symbol, QAction *item)
{
    item->setIcon(symbol ? Symbols::icon(*symbol) : QIcon());
    item->setIconVisibleInMenu(true);
}
} // namespace SymbolMenu
