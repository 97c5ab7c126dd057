#pragma once

#include "platform/Applications.h"

#include <QDialog>
#include <functional>
#include <optional>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

// Picks any application to edit a file with: a list of the applications, narrowed by what is
// typed in the search field above it, and the buttons "Cancel" and "Edit".
class ApplicationChooser : public QDialog {
    Q_OBJECT
public:
    // Offers the applications in this order.
    explicit ApplicationChooser(const QList<Applications::Application> &applications,
                                QWidget *parent = nullptr);

    // Opens a chooser over every application (Applications::all()), modal to parent's
    // window, and calls chosen with the application once the user presses "Edit"; nothing
    // when the user cancels. Returns at once.
    static ApplicationChooser *ask(QWidget *parent,
                                   std::function<void(const Applications::Application &)> chosen);

    // The selected application, or none.
    std::optional<Applications::Application> selected() const;
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    QDialogButtonBox *buttons() const { return m_buttons; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filter(const QString &text);
    void updateButton();

    QList<Applications::Application> m_applications;
    QLineEdit *m_search;
    QListWidget *m_list;
    QDialogButtonBox *m_buttons;
};
