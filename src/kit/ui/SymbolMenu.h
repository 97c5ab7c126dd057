#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>

class Defaults;
class QAction;
class QObject;
template <typename T> struct Setting;

// Menu items built in code: an action that runs a function, with a symbol from the symbol map
// as its icon. The function lives with the action and runs once each time it is triggered.
// Titles show exactly as given ("&" is no mnemonic).
namespace SymbolMenu {
// Symbol names of common menu items.
namespace Symbol {
inline constexpr char settings[] = "gearshape";
inline constexpr char about[] = "info.circle";
inline constexpr char quit[] = "power";
inline constexpr char search[] = "magnifyingglass";
inline constexpr char quitOthers[] = "xmark.app";
inline constexpr char clearNotifications[] = "bell.slash";
inline constexpr char ejectDisks[] = "eject";
inline constexpr char cleaningMode[] = "bubbles.and.sparkles";
inline constexpr char keepAwake[] = "cup.and.saucer";
inline constexpr char workspaces[] = "rectangle.3.group";
inline constexpr char window[] = "macwindow";
inline constexpr char apps[] = "square.grid.3x3";
inline constexpr char help[] = "questionmark.circle";
} // namespace Symbol

// A new action titled `title` with the symbol's icon (none without a symbol or for an unknown
// one) and the key (none when empty), owned by `parent`, that calls `action`.
QAction *item(const QString &title, const std::optional<QString> &symbol, const QKeySequence &key,
              std::function<void()> action, QObject *parent = nullptr);
// A new checkable action titled `title`, checked when `on`, owned by `parent`, that calls `set`
// with its new state each time it is toggled.
QAction *toggle(const QString &title, bool on, std::function<void(bool)> set,
                QObject *parent = nullptr);
// A toggle that shows the flag setting and stores what the user makes of it.
QAction *toggle(const QString &title, Defaults &settings, const Setting<bool> &setting,
                QObject *parent = nullptr);
// Sets the item's icon to the symbol, or clears it; leaves everything else alone.
void show(const std::optional<QString> &symbol, QAction *item);
// The text to give an action or menu so that it shows `title` literally.
QString literal(const QString &title);
} // namespace SymbolMenu
