/*
 * Sets up Qt's file dialog for several existing items and replaces its accept step, so that
 * folders can be chosen too.
 */
#include "panel/ui/UploadDialog.h"

#include <QFileInfo>

UploadDialog::UploadDialog(const QString &folder, QWidget *parent)
    : QFileDialog(parent, QString(), folder)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, tr("Upload"));
    setWindowTitle(tr("Upload"));
}

void UploadDialog::accept()
{
    const QStringList selected = selectedFiles();
    const bool allThere = !selected.isEmpty() &&
                          std::all_of(selected.cbegin(), selected.cend(),
                                      [](const QString &path) { return QFileInfo::exists(path); });
    // With nothing selected or a name that doesn't exist, QFileDialog decides, and m_chosen stays
    // unchanged.
    if (!allThere) {
        QFileDialog::accept();
        return;
    }
    m_chosen = selected;
    // Bypasses QFileDialog::accept(), which would enter a selected folder.
    QDialog::accept();
}
