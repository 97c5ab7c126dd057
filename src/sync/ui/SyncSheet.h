#pragma once

#include "sync/SyncComparison.h"
#include "sync/SyncRequest.h"

#include <QDialog>
#include <functional>

class ClampedLabel;
class Defaults;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class SyncSummaryModel;

// The sheet in which the user synchronizes a local folder with a server folder: both trees
// are scanned when it shows, then it says what a sync in the chosen direction would do, made
// again at every change of the direction or of deleting. "Synchronize" hands the plan to run
// once and closes the sheet; closing it in any way stops the scans. It never touches a
// browser itself: the server's tree comes from scanServer. A fixed 560 × 520. Main thread
// only.
class SyncSheet : public QDialog {
    Q_OBJECT
public:
    using Run = std::function<void(const SyncPlan &plan)>;

    SyncSheet(const SyncRequest &request, const QString &serverTitle,
              SyncComparison::ServerScan scanServer, Run run, Defaults &settings,
              QWidget *parent = nullptr);
    ~SyncSheet() override;

    SyncComparison &comparison() const { return *m_comparison; }
    SyncSummaryModel &summaryModel() const { return *m_model; }

    // The texts of the deletion toggle for a direction.
    static QString deletingTitle(SyncDirection direction);
    // The left-out line for patterns; empty for none.
    static QString leftOutLine(const QStringList &patterns);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDirection();
    void showDeleting();
    void showPatterns();
    void showComparison();
    void synchronize();

    SyncComparison *m_comparison;
    SyncSummaryModel *m_model;
    Run m_run;
    // Synchronize was chosen, or the sheet closed: nothing runs any more.
    bool m_done = false;
    QButtonGroup *m_directions;
    QCheckBox *m_deleting;
    ClampedLabel *m_leftOut;
    QStackedWidget *m_summary;
    QWidget *m_comparing;
    QWidget *m_unavailable;
    QLabel *m_unavailableSymbol;
    QLabel *m_unavailableTitle;
    QLabel *m_unavailableText;
    QListView *m_list;
    QWidget *m_warning;
    QPushButton *m_cancel;
    QPushButton *m_synchronize;
};
