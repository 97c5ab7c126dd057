#pragma once

#include <QStringList>

// The desktop's file manager.
namespace FileManager {

// Shows the local files selected in the file manager (org.freedesktop.FileManager1); without
// one on the session bus, opens the folder of the first. Returns at once.
void reveal(const QStringList &paths);

} // namespace FileManager
