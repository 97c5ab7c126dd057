#pragma once

#include <vterm.h>

// How libvterm's state layer drives a TerminalEmulator (passed as the user data): glyphs,
// scrolling and erasing go to its screen, pen and modes to its state, what libvterm answers
// to the program to its output.
const VTermStateCallbacks &terminalStateCallbacks();
VTermOutputCallback *terminalOutputCallback();
