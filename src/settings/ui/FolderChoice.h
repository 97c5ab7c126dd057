#pragma once

#include "platform/Setting.h"

#include <QString>

class Defaults;
class QWidget;

// A folder setting chosen by the user, as the settings panes offer it: a folder dialog that
// starts at the stored folder (folderStart), and the folder stored cleaned, a folder inside
// the home folder as "~/…".
namespace FolderChoice {

// Asks for the folder over parent and stores the chosen one; a cancelled choice changes
// nothing.
void ask(QWidget *parent, Defaults &settings, const Setting<QString> &setting);
void store(Defaults &settings, const Setting<QString> &setting, const QString &path);

} // namespace FolderChoice
