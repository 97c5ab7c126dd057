#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

class ClampedLabel;
class QLabel;
class QProgressBar;
class QToolButton;
class TransfersDrawerState;

// One transfer as the drawer shows it: its symbol, name (with its destination in the open
// drawer), status text, progress while it runs, error text when it failed, and its Resume and
// Stop or Dismiss buttons, which act through the drawer's state. It shows an entry of the transfer
// list and reads it again on refresh(). Main thread only.
class TransferRow : public QWidget {
    Q_OBJECT
public:
    TransferRow(const QModelIndex &entry, bool detail, TransfersDrawerState &state,
                QWidget *parent = nullptr);

    // Reads the entry again; nothing changes that did not.
    void refresh();
    QModelIndex entry() const { return m_entry; }
    // Shows another entry (a row that only measures).
    void setEntry(const QModelIndex &entry);
    // The height every row of the open drawer gets at least: the name line and two lines
    // below it.
    static int rowHeight(const QWidget *styled);
    // The height this row needs at a width: more than rowHeight() for a long message.
    int heightFor(int width) const;

    QLabel *statusLabel() const { return m_status; }
    ClampedLabel *errorLabel() const { return m_error; }
    QProgressBar *progressBar() const { return m_progress; }
    QToolButton *resumeButton() const { return m_resume; }
    QToolButton *stopButton() const { return m_stop; }

private:
    QPersistentModelIndex m_entry;
    bool m_detail;
    TransfersDrawerState &m_state;
    QLabel *m_symbol;
    QLabel *m_name;
    QLabel *m_to;
    QLabel *m_status;
    QProgressBar *m_progress;
    ClampedLabel *m_error;
    QToolButton *m_resume;
    QToolButton *m_stop;
};
