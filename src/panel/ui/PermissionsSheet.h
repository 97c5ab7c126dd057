#pragma once

#include "panel/PermissionsEdit.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet in which the user edits the mode bits, owner and group of selected rows of either
// list: a checkbox per read, write and execute bit of owner, group and everyone, the mode as
// an octal number (the only way to setuid, setgid and sticky), the owner and the group, and
// for folders whether the change goes to everything inside. It only edits and decides what
// to send: Apply (the default button, Return) hands the change to whoever listens to
// applied(), even when nothing is to change, and closes; Cancel, Escape and closing send
// nothing. Window-modal over its parent when opened. Main thread only.
class PermissionsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 360;

    // The sheet for items (never empty), its mode bits starting at value.
    PermissionsSheet(QList<RemoteFile> items, int value, QWidget *parent = nullptr);

    // Opens a new sheet over parent for items, starting at the first item's mode; it deletes
    // itself when closed.
    static PermissionsSheet *present(QList<RemoteFile> items, QWidget *parent);

    const PermissionsEdit &edit() const { return m_edit; }

    QLabel *titleLabel() const { return m_title; }
    // The checkbox of row who (owner, group, everyone) and column what (read, write, execute).
    QCheckBox *box(int who, int what) const { return m_boxes[who][what]; }
    QLineEdit *numberField() const { return m_number; }
    QLineEdit *ownerField() const { return m_owner; }
    QLineEdit *groupField() const { return m_group; }
    // None unless a folder is among the items.
    QCheckBox *insideBox() const { return m_inside; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *applyButton() const { return m_apply; }

    // Closes the sheet and sends what Apply sends.
    void apply();

Q_SIGNALS:
    void applied(const PermissionsChange &change);

private:
    QString title() const;
    // Shows the edit's bits in the checkboxes and its text in the octal field.
    void showValue();

    PermissionsEdit m_edit;
    QLabel *m_title = nullptr;
    QCheckBox *m_boxes[3][3] = {};
    QLineEdit *m_number = nullptr;
    QLineEdit *m_owner = nullptr;
    QLineEdit *m_group = nullptr;
    QCheckBox *m_inside = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};
