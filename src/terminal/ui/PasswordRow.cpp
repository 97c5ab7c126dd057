/*
 * Turns a stored password into an action that hands its cleaned reference to the caller's function
 * when triggered.
 */
#include "terminal/ui/PasswordRow.h"

#include <QAction>

QAction *PasswordRow::action(const Host::Password &password, QObject *parent,
                             std::function<void(const QString &reference)> chosen)
{
    const Host::Password clean = password.cleaned();
    QString title = clean.title();
    // A title "R&D" becomes "R&&D", which menus and buttons draw as "R&D".
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto *row = new QAction(title, parent);
    row->setData(clean.ref);
    const QString reference = clean.ref;
    QObject::connect(row, &QAction::triggered, row,
                     [reference, chosen = std::move(chosen)] { chosen(reference); });
    return row;
}
