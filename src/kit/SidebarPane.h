#pragma once

#include "kit/PaneIcon.h"

#include <QMetaType>
#include <QString>

// One pane of a settings window's sidebar. `id` is the pane's stable identity (what a
// setting stores); `title` is already localized by whoever makes the pane and is shown
// verbatim. A pane that is not enabled is listed dimmed and cannot be chosen. Two panes are
// the same pane when their identities are.
struct SidebarPane {
    QString id;
    QString title;
    PaneIcon icon;
    bool enabled = true;

    bool operator==(const SidebarPane &other) const { return id == other.id; }
};

inline size_t qHash(const SidebarPane &pane, size_t seed = 0)
{
    return qHash(pane.id, seed);
}

Q_DECLARE_METATYPE(SidebarPane)
