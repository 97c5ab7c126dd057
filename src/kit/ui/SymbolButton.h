#pragma once

class QString;
class QToolButton;
class QWidget;

// The small borderless tool buttons that show a symbol from the symbol map: named for assistive
// tools, with the same name as their tooltip unless one is given.
namespace SymbolButton {

// Sets the button up: borderless, the symbol as its icon, `name` as its accessible name and
// tooltip.
void setUp(QToolButton *button, const QString &symbol, const QString &name);
// A new button set up as above.
QToolButton *make(const QString &symbol, const QString &name, QWidget *parent = nullptr);
// A new button whose text is `text` too (for styles and bars that show text) and whose tooltip
// is `tip`.
QToolButton *labelled(const QString &symbol, const QString &text, const QString &tip,
                      QWidget *parent = nullptr);

} // namespace SymbolButton
