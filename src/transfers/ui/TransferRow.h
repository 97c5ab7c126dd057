#pragma once

#include <QPersistentModelIndex>
#include <QWidget>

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
    // The height every row of the open drawer gets: the name line and two lines below it.
    static int rowHeight(const QWidget *styled);

    QLabel *statusLabel() const { return m_status; }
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
    QLabel *m_error;
    QToolButton *m_resume;
    QToolButton *m_stop;
};
