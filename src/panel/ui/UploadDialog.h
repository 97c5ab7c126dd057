#pragma once

#include <QFileDialog>

// The dialog that chooses local files and folders to upload, several at once, confirmed with
// "Upload". The desktop's own dialogs choose files or folders, never both, so this is Qt's.
class UploadDialog : public QFileDialog {
    Q_OBJECT
public:
    UploadDialog(const QString &folder, QWidget *parent = nullptr);

    // What was chosen, in the dialog's order, once accepted.
    QStringList chosen() const { return m_chosen; }

public Q_SLOTS:
    // Selected folders are taken as they are rather than opened.
    void accept() override;

private:
    QStringList m_chosen;
};
