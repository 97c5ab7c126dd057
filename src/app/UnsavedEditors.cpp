/*
 * Keeps one process-wide list of editor addresses with their names, which set() changes and
 * names() reads. followEditors() connects the editors' editedChanged signal to set(), so the list
 * follows them from that call on.
 */
#include "app/UnsavedEditors.h"

#include "editor/EditorEvents.h"
#include "platform/MainThread.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace {
// Created on first use, so it does not depend on the order in which other files' statics are set
// up.
QList<std::pair<const void *, QString>> &listed()
{
    static QList<std::pair<const void *, QString>> list;
    return list;
}
} // namespace

QStringList UnsavedEditors::names()
{
    QM_ASSERT_MAIN_THREAD();
    QStringList names;
    for (const auto &[editor, name] : std::as_const(listed()))
        names << name;
    return names;
}

void UnsavedEditors::set(const void *editor, const QString &name, bool unsaved)
{
    QM_ASSERT_MAIN_THREAD();
    auto &list = listed();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [editor](const auto &entry) { return entry.first == editor; });
    if (!unsaved) {
        // An editor that was never listed may report itself saved; that changes nothing.
        if (found != list.end())
            list.erase(found);
    } else if (found != list.end()) {
        found->second = name;
    } else {
        list.append({editor, name});
    }
}

void UnsavedEditors::followEditors()
{
    QM_ASSERT_MAIN_THREAD();
    // Guards against a second connection, which would run set() twice for each report.
    static bool following = false;
    if (following)
        return;
    following = true;
    QObject::connect(&EditorEvents::instance(), &EditorEvents::editedChanged,
                     &EditorEvents::instance(), &UnsavedEditors::set);
}
