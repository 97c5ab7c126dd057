#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

// What a key press sends to the program. Keys whose sequence depends on the terminal's
// modes (cursor keys, keypad, Enter, function keys) are encoded by libvterm; keys that type
// text, and Ctrl combinations, are encoded here the way xterm does: Ctrl with a letter or
// one of @[\]^_ gives the C0 control, Alt (when it acts as Meta) prefixes ESC.
namespace TerminalKeys {

// libvterm's VTermKey for the key, or 0 when the key types text.
int specialKey(int qtKey, Qt::KeyboardModifiers modifiers);

// libvterm's VTermModifier bits.
int modifierBits(Qt::KeyboardModifiers modifiers, bool altAsMeta);

// The bytes of a key that types text; empty when it types nothing.
QByteArray textBytes(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text,
                     bool altAsMeta);

} // namespace TerminalKeys
