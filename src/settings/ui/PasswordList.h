#pragma once

#include "model/Host.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// An editable list of password references: one row per reference (name, reference, remove),
// "Add Password" and a caption that explains the reference forms or warns in orange when a
// reference has none of them. It only holds and edits the list it is given; whoever owns the
// list saves it. Main thread only.
class PasswordList : public QWidget {
    Q_OBJECT
public:
    explicit PasswordList(QWidget *parent = nullptr);

    const QList<Host::Password> &passwords() const { return m_passwords; }
    // Shows another list; rows are rebuilt, so a list that changed elsewhere is shown as it is.
    void setPasswords(const QList<Host::Password> &passwords);

    // Whether the caption warns (a reference of no known form).
    bool warns() const;
    QLabel *caption() const { return m_caption; }
    QPushButton *addButton() const { return m_add; }
    // The rows' widgets in list order, for the tests and the form's tab order.
    QList<QWidget *> rows() const;

Q_SIGNALS:
    // After every keystroke, removal or addition.
    void passwordsChanged(const QList<Host::Password> &passwords);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The widgets that show one password of the list, at the same place in m_rows as the
    // password in m_passwords.
    struct Row {
        QWidget *widget;
        QLineEdit *name;
        QLineEdit *reference;
    };

    void rebuild();
    Row makeRow(const Host::Password &password);
    void add();
    qsizetype indexOf(const QWidget *row) const;
    void remove(const QWidget *row);
    void edited(const QWidget *row);
    void updateCaption();

    QList<Host::Password> m_passwords;
    QList<Row> m_rows;
    QVBoxLayout *m_rowLayout;
    QPushButton *m_add;
    QLabel *m_caption;
};
