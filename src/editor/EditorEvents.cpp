/*
 * Provides the shared signal source, created on first use and never deleted.
 */
#include "editor/EditorEvents.h"

EditorEvents &EditorEvents::instance()
{
    static EditorEvents *events = new EditorEvents();
    return *events;
}
