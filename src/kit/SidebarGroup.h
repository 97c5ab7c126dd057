#pragma once

#include "kit/SidebarPane.h"

#include <QList>
#include <QString>
#include <optional>

// A section of the sidebar: its panes in display order, under a header when `title` is set.
struct SidebarGroup {
    int id = 0;
    std::optional<QString> title;
    QList<SidebarPane> panes;
};
