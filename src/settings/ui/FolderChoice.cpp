#include "settings/ui/FolderChoice.h"

#include "platform/Defaults.h"
#include "platform/TildePath.h"
#include "settings/FolderStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace FolderChoice {

void ask(QWidget *parent, Defaults &settings, const Setting<QString> &setting)
{
    QFileDialog dialog(parent, QCoreApplication::translate("FolderChoice", "Choose…"),
                       folderStart(settings.get(setting)));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty() && !chosen.constFirst().isEmpty())
        store(settings, setting, chosen.constFirst());
}

void store(Defaults &settings, const Setting<QString> &setting, const QString &path)
{
    settings.set(setting, TildePath::abbreviate(QDir::cleanPath(path)));
}

} // namespace FolderChoice
