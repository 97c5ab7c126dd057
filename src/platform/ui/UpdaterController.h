#pragma once

#include "platform/UpdateFeed.h"
#include "platform/Updater.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class Defaults;
class QMessageBox;

// The updater with its standard interface: what a check finds is shown in a small window
// ("Quillmere 1.5 is available." with the release notes and "Download…", which opens the
// release page in the browser); a check the user asked for also says when there is nothing
// new or why the check failed. A check the user did not ask for shows a found update without
// taking the focus, and shows nothing else.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    // The updater exists either way; it starts only when startUpdater is true.
    UpdaterController(bool startUpdater, Defaults &settings,
                      Updater::Options options = Updater::Options(), QObject *parent = nullptr);
    ~UpdaterController() override;

    Updater &updater() { return *m_updater; }
    // A check the user asked for.
    void checkForUpdates();
    // The window of the last outcome while it is open (for tests and for raising it).
    QMessageBox *window() const { return m_window; }

Q_SIGNALS:
    // Emitted right before a found update is shown (willShow is then true).
    void willHandleShowingUpdate(bool willShow, const UpdateFeed::Item &item, bool userInitiated);

private:
    void showFound(const UpdateFeed::Item &item, bool userInitiated);
    void show(QMessageBox *box, bool userInitiated);

    Updater *m_updater;
    QPointer<QMessageBox> m_window;
};
