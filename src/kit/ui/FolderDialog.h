#pragma once

#include <QString>
#include <optional>

class QWidget;

// Asking the user for an existing folder on this computer: one dialog that shows folders only.
namespace FolderDialog {

struct Request {
    QString title;
    // Where the dialog opens; empty: where the dialog opens by itself.
    QString start;
    // The accept button's text; none keeps the dialog's own. The desktop's dialogs show neither
    // our text nor our start folder, so a request with a text takes Qt's own dialog.
    QString accept;
    // The dialog's object name, for a caller that finds it again; none leaves it unnamed.
    QString name;
};

// The chosen folder, modal over `parent`; none when the user cancels or chooses nothing.
std::optional<QString> choose(QWidget *parent, const Request &request);

} // namespace FolderDialog
