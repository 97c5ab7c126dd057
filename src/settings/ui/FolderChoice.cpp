/*
 * Runs the folder dialog for a setting and writes the result in one stored form, which both the
 * Files and General panes use.
 */
#include "settings/ui/FolderChoice.h"

#include "kit/ui/FolderDialog.h"
#include "platform/Defaults.h"
#include "platform/TildePath.h"
#include "settings/FolderStart.h"

#include <QCoreApplication>
#include <QDir>

namespace FolderChoice {

void ask(QWidget *parent, Defaults &settings, const Setting<QString> &setting)
{
    const std::optional<QString> chosen =
        FolderDialog::choose(parent, {QCoreApplication::translate("FolderChoice", "Choose…"),
                                      folderStart(settings.get(setting))});
    if (chosen)
        store(settings, setting, *chosen);
}

void store(Defaults &settings, const Setting<QString> &setting, const QString &path)
{
    // Cleaned first, so the home folder is recognised: with home /home/u, "/home/u/x/../logs/"
    // becomes "/home/u/logs" and then "~/logs".
    settings.set(setting, TildePath::abbreviate(QDir::cleanPath(path)));
}

} // namespace FolderChoice
