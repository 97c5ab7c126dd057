#pragma once

class QObject;
class TerminalWindow;

// What the application answers for the terminal windows, which lie below it: the server
// editor a window asks for. Main thread only.
namespace WindowRequests {

// Answers window's requests from now on: the server editor opens over it on the server asked
// for, and its closing, saved or not, ends the window's editing. When that server's editor
// is open elsewhere, that one comes forward and the window edits nothing.
void answer(TerminalWindow *window);
// Answers every terminal window placed in a frame from now on, while context lives.
void answerPlaced(QObject *context);

} // namespace WindowRequests
