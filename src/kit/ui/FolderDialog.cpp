/*
 * Builds a QFileDialog from the request, runs it and returns the first selected path.
 */
#include "kit/ui/FolderDialog.h"

#include <QFileDialog>

namespace FolderDialog {

std::optional<QString> choose(QWidget *parent, const Request &request)
{
    QFileDialog dialog(parent, request.title, request.start);
    if (!request.name.isEmpty())
        dialog.setObjectName(request.name);
    if (!request.accept.isEmpty()) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, request.accept);
    }
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // exec() blocks until the dialog closes, so the dialog can live on the stack.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // Tested before constFirst() is used, which needs a non-empty list.
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return std::nullopt;
    return chosen.constFirst();
}

} // namespace FolderDialog
