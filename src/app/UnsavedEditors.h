#pragma once

#include <QStringList>

// The open editors whose changes are not saved yet, by name, in the order they got them: the
// editors keep it current, the quit question reads it. Main thread only.
class UnsavedEditors {
public:
    // The names, oldest first.
    static QStringList names();
    // `editor` stands for one editor (its address is only compared): with `unsaved` it is
    // listed under `name` (kept in its place when listed already), without it leaves the list.
    static void set(const void *editor, const QString &name, bool unsaved);
    // Keeps the list as the editors report it (EditorEvents), from now on.
    static void followEditors();
};
