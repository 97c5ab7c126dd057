#include "kit/ui/SymbolMenu.h"

#include "kit/ui/Symbols.h"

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

void show(const std::optional<QString> &symbol, QAction *item)
{
    item->setIcon(symbol ? Symbols::icon(*symbol) : QIcon());
    item->setIconVisibleInMenu(true);
}
} // namespace SymbolMenu
