/*
 * Sets up tool buttons in layers: labelled() builds on make(), which builds on setUp(), so the
 * shared look is decided in one place.
 */
#include "kit/ui/SymbolButton.h"

#include "kit/ui/Symbols.h"

#include <QToolButton>

namespace SymbolButton {

void setUp(QToolButton *button, const QString &symbol, const QString &name)
{
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(name);
    button->setAccessibleName(name);
}

QToolButton *make(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    setUp(button, symbol, name);
    return button;
}

QToolButton *labelled(const QString &symbol, const QString &text, const QString &tip,
                      QWidget *parent)
{
    QToolButton *button = make(symbol, text, parent);
    button->setText(text);
    // Replaces the tooltip that setUp() took from the text; the accessible name remains the text.
    button->setToolTip(tip);
    return button;
}

} // namespace SymbolButton
