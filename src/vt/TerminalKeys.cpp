/*
 * Turns a Qt key press into what the terminal program receives, by one of two routes. specialKey
 * looks the key up among libvterm's key numbers, trying the keypad ones first when Qt marks the
 * press as coming from there, and modifierBits gives the modifier flags to go with it. When
 * specialKey finds nothing, textBytes builds the bytes itself, with controlCode supplying the
 * control characters for Ctrl. Nothing here keeps state between presses.
 */
#include "vt/TerminalKeys.h"

#include <vterm.h>

namespace {

constexpr char Esc = 0x1b;

// Returns -1 when Ctrl and the key have no control code, since 0 is a real result: Ctrl+Space
// sends a NUL byte.
int controlCode(int qtKey)
{
    // Qt numbers the letter keys in order, so C gives 2 + 1 = 3, with or without Shift.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey - Qt::Key_A + 1;
    switch (qtKey) {
    case Qt::Key_Space:
    case Qt::Key_At:
    case Qt::Key_2:
        return 0x00;
    case Qt::Key_BracketLeft:
    case Qt::Key_3:
        return 0x1b;
    case Qt::Key_Backslash:
    case Qt::Key_4:
        return 0x1c;
    case Qt::Key_BracketRight:
    case Qt::Key_5:
        return 0x1d;
    case Qt::Key_AsciiCircum:
    case Qt::Key_AsciiTilde:
    case Qt::Key_6:
        return 0x1e;
    case Qt::Key_Underscore:
    case Qt::Key_Slash:
    case Qt::Key_Minus:
    case Qt::Key_7:
        return 0x1f;
    case Qt::Key_Question:
    case Qt::Key_8:
        return 0x7f;
    default:
        return -1;
    }
}

// Keys without a keypad number, such as arrows, give VTERM_KEY_NONE, and specialKey then goes on
// to its general table.
int keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VTERM_KEY_KP_0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return VTERM_KEY_KP_MULT;
    case Qt::Key_Plus:
        return VTERM_KEY_KP_PLUS;
    case Qt::Key_Comma:
        return VTERM_KEY_KP_COMMA;
    case Qt::Key_Minus:
        return VTERM_KEY_KP_MINUS;
    case Qt::Key_Period:
        return VTERM_KEY_KP_PERIOD;
    case Qt::Key_Slash:
        return VTERM_KEY_KP_DIVIDE;
    case Qt::Key_Enter:
        // libvterm 0.1.4 sends a line feed for it; programs expect what Return sends.
        return VTERM_KEY_ENTER;
    case Qt::Key_Equal:
        return VTERM_KEY_KP_EQUAL;
    default:
        return VTERM_KEY_NONE;
    }
}

} // namespace

namespace TerminalKeys {

int specialKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const int key = keypadKey(qtKey); key != VTERM_KEY_NONE)
            return key;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return int(VTERM_KEY_FUNCTION(qtKey - Qt::Key_F1 + 1));
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    // Qt reports Shift+Tab as Backtab; the Shift itself reaches libvterm through modifierBits.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        return VTERM_KEY_NONE;
    }
}

int modifierBits(Qt::KeyboardModifiers modifiers, bool altAsMeta)
{
    int bits = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        bits |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::ControlModifier)
        bits |= VTERM_MOD_CTRL;
    // Alt that does not act as Meta is dropped, as in textBytes.
    if (altAsMeta && (modifiers & Qt::AltModifier))
        bits |= VTERM_MOD_ALT;
    return bits;
}

QByteArray textBytes(int qtKey, Qt::KeyboardModifiers modifiers, const QString &text,
                     bool altAsMeta)
{
    const bool meta = altAsMeta && (modifiers & Qt::AltModifier);
    QByteArray bytes;
    // Tested before Ctrl, because controlCode has no entry for Backspace.
    if (qtKey == Qt::Key_Backspace) {
        bytes = QByteArray(1, (modifiers & Qt::ControlModifier) ? char(0x08) : char(0x7f));
    } else if (modifiers & Qt::ControlModifier) {
        const int code = controlCode(qtKey);
        // Ctrl+1 has no control code, so it sends a plain "1"; text that starts with an
        // unprintable character is not sent.
        if (code >= 0)
            bytes = QByteArray(1, char(code));
        else if (!text.isEmpty() && text.at(0).isPrint())
            bytes = text.toUtf8();
    } else if (!text.isEmpty()) {
        bytes = text.toUtf8();
    }
    // Alt with a key that types nothing must not send a lone ESC.
    if (meta && !bytes.isEmpty())
        bytes.prepend(Esc);
    return bytes;
}

} // namespace TerminalKeys
