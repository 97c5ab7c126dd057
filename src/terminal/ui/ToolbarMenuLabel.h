#pragma once

#include <QIcon>
#include <QImage>
#include <QToolButton>

// The button of a toolbar menu: its symbol (at least `MinimumWidth` wide, so that the menus
// of a toolbar line up whatever their symbols), the menu's name for assistive tools, and its
// menu on a press.
class ToolbarMenuLabel : public QToolButton {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 26;
    // The size the symbol is drawn at.
    static constexpr int SymbolSize = 15;

    explicit ToolbarMenuLabel(QWidget *parent = nullptr);

    void setLabel(const QString &title, const QString &symbol);

    // The symbol centred in an image of width max(width, the symbol's width) and the symbol's
    // height, as a shape whose colour is given when drawn; a null image for a symbol the
    // symbol map doesn't know.
    static QImage image(const QString &symbol, int width);
    // image() as an icon drawn in the palette's text colour, as every symbol is.
    static QIcon symbolIcon(const QString &symbol, int width = MinimumWidth);

private:
    QString m_symbol;
};
