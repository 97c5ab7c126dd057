#pragma once

class QWidget;

// A widget that takes the Edit menu's actions (a terminal view, a file list): which of them
// it can carry out now, and carrying one out. The menu bars reach the focus widget only
// through this interface, never by a key or a slot name, and show an item disabled while
// its action is not available.
class EditTarget {
public:
    enum class Action { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

    virtual ~EditTarget() = default;
    // Whether the action acts now (a selection to copy, text to paste, …). An action the
    // widget doesn't take is never available.
    virtual bool canEdit(Action action) const = 0;
    // Called only while canEdit(action) holds.
    virtual void edit(Action action) = 0;

    // The routing of every menu bar's Edit items: the nearest of widget and its ancestors,
    // within its window, that takes Edit actions answers: one that implements this
    // interface, or one of Qt's own fields, text editors, spin boxes, editable combo boxes
    // and item views, through one adapter. Without one nothing is available.
    static bool available(QWidget *widget, Action action);
    // Carries the action out there when it is available; otherwise nothing happens.
    static void perform(QWidget *widget, Action action);
};
