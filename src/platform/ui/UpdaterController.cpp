/*
 * Turns the updater's signals into message boxes, with at most one open at a time. Every outcome
 * goes through show(), which replaces the box held in m_window and decides whether the new one
 * takes the focus. The boxes have no parent widget, so they delete themselves on closing, or the
 * destructor deletes the one still open.
 */
#include "platform/ui/UpdaterController.h"

#include "platform/ui/OutsideText.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

UpdaterController::UpdaterController(bool startUpdater, Defaults &settings,
                                     Updater::Options options, QObject *parent)
    : QObject(parent), m_updater(new Updater(settings, std::move(options), this))
{
    connect(m_updater, &Updater::updateFound, this, &UpdaterController::showFound);
    connect(m_updater, &Updater::noUpdateFound, this, [this] {
        show(OutsideText::messageBox(
                 QMessageBox::Information, tr("Software Update"), tr("Quillmere is up to date."),
                 tr("Version %1 is the newest version available.").arg(Updater::runningVersion()),
                 nullptr),
             true);
    });
    connect(m_updater, &Updater::checkFailed, this, [this](const QString &message) {
        show(OutsideText::messageBox(QMessageBox::Warning, tr("Software Update"),
                                     tr("Quillmere can't check for updates."), message, nullptr),
             true);
    });
    // Started only after the connections above, so that no outcome of a first check is missed.
    if (startUpdater)
        m_updater->start();
}

UpdaterController::~UpdaterController()
{
    // The QPointer is null once a closed box has been deleted, and deleting null does nothing.
    delete m_window;
}

void UpdaterController::checkForUpdates()
{
    m_updater->checkForUpdates();
}

void UpdaterController::showFound(const UpdateFeed::Item &item, bool userInitiated)
{
    // Directly connected receivers run here, before the box is built.
    Q_EMIT willHandleShowingUpdate(true, item, userInitiated);
    QMessageBox *box = OutsideText::messageBox(QMessageBox::Information, tr("Software Update"),
                                               tr("Quillmere %1 is available.").arg(item.version),
                                               item.notes, nullptr);
    QPushButton *download = box->addButton(tr("Download…"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(download);
    // Copied because the box outlives this call, and the item is only a reference.
    const QUrl page = item.page;
    connect(download, &QPushButton::clicked, box, [page] {
        // The feed is refused unless its page is https; checked again where it opens.
        if (page.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(page);
    });
    show(box, userInitiated);
}

void UpdaterController::show(QMessageBox *box, bool userInitiated)
{
    // An earlier outcome goes away even if its box is still open; the box is freed at once, so
    // pointers taken from window() must not be kept across checks.
    delete m_window;
    m_window = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    // The attribute has to be set before show(), which is when the window would be activated.
    if (!userInitiated) {
        // Found by a scheduled check: shown, but it takes no focus from what the user does.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->show();
        return;
    }
    box->show();
    box->raise();
    box->activateWindow();
}
