/*
 * Offers to move the running program into the user's own program folder and carries the move out.
 * offerIfNeeded resolves the executable's path, asks wanted whether the offer applies, shows the
 * question and, on consent, calls move. move copies the file, writes a menu entry, trashes the
 * original where that is possible and arranges the start of the copy. Its failures are thrown as
 * Failure and shown to the user by offerIfNeeded.
 */
#include "kit/ui/MoveToApplications.h"

#include "kit/AppSettings.h"
#include "kit/DesktopEntry.h"
#include "kit/Relaunch.h"
#include "kit/ui/Activation.h"
#include "platform/Defaults.h"
#include "platform/ProgramRunner.h"
#include "platform/Trash.h"
#include "platform/ui/OutsideText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

namespace {

// Gives the free functions here a tr() with a translation context of its own.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(MoveToApplications)
};

// The closing slash makes the prefix test match whole folder names: /opt/ does not match
// /optional/app. Symbolic links are resolved because the executable's path is resolved too. A
// folder that does not exist has no canonical path, so its cleaned path is used.
QString underFolder(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return (resolved.isEmpty() ? QDir::cleanPath(folder) : resolved) + QLatin1Char('/');
}

// Removable disks and unpacked application images: the copy there is not ours to trash.
bool temporaryPlace(const QString &executable)
{
    return executable.startsWith(QLatin1String("/media/")) ||
           executable.startsWith(QLatin1String("/run/media/")) ||
           executable.startsWith(QLatin1String("/tmp/.mount_"));
}

// An empty option means the running program. If the path can't be resolved, it is used as given.
QString resolvedExecutable(const MoveToApplications::Options &options)
{
    const QString path =
        options.executable.isEmpty() ? QCoreApplication::applicationFilePath() : options.executable;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

namespace MoveToApplications {

QString destinationFolder()
{
    return QDir::homePath() + QLatin1String("/.local/bin");
}

QString desktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1String("/applications/") + DesktopEntry::Id + QLatin1String(".desktop");
}

// Expects a resolved path. A program already under one of these folders gets no offer, whatever
// the setting says.
bool wanted(const QString &executable, const Defaults &settings)
{
    for (const QString &folder :
         {QStringLiteral("/usr"), QStringLiteral("/opt"), destinationFolder()}) {
        if (executable.startsWith(underFolder(folder)))
            return false;
    }
    return !settings.get(Settings::MoveToApplicationsDeclined);
}

QString place(const QString &executable)
{
    if (temporaryPlace(executable))
        return Texts::tr("its disk image or a temporary place");
    // Names the containing folder alone: /home/user/Downloads/app gives "Downloads".
    return QFileInfo(QFileInfo(executable).absolutePath()).fileName();
}

// The original is trashed after the copy and the menu entry have succeeded, so a failure before
// that leaves it in place. Returns the path of the copy.
QString move(const QString &executable, qint64 pid)
{
    const QString folder = destinationFolder();
    const QString destination = folder + QLatin1Char('/') + QFileInfo(executable).fileName();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw Failure(Texts::tr("The folder %1 can't be made.").arg(folder));
    // QFile::copy does not overwrite, so the destination has to be free. exists() follows links
    // and is false for a dangling one, hence the separate link test.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        if (const std::optional<QString> refused = Trash().move(QFile::encodeName(destination)))
            throw Failure(Texts::tr("The older copy at %1 can't be moved to the trash: %2")
                              .arg(destination, *refused));
    }
    QFile source(executable);
    if (!source.copy(destination))
        throw Failure(Texts::tr("Copying to %1 failed: %2").arg(destination, source.errorString()));
    // Adds to the permissions the copy already has, so that the owner can read and run it.
    QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOwner);

    // Listed with the user's other applications.
    const QString entryPath = desktopEntryPath();
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    // QSaveFile replaces the target on commit, so a failed write leaves an earlier entry intact.
    // The entry names the copy, not the original.
    QSaveFile entry(entryPath);
    if (!entry.open(QIODevice::WriteOnly) ||
        entry.write(DesktopEntry::forExecutable(destination)) < 0 || !entry.commit())
        throw Failure(Texts::tr("The menu entry %1 can't be written: %2")
                          .arg(entryPath, entry.errorString()));

    // Removing a file needs write access to its folder. The result is not examined: if the trash
    // refuses, the original stays and the move goes on.
    if (!temporaryPlace(executable) && QFileInfo(QFileInfo(executable).absolutePath()).isWritable())
        Trash().move(QFile::encodeName(executable));

    try {
        Relaunch::startAfterExit(destination, pid);
    } catch (const ProgramRunner::Failure &failure) {
        // Rethrown as this namespace's Failure, the type that offerIfNeeded catches.
        throw Failure(failure.message());
    }
    return destination;
}

// Returns true after a completed move, when the program is about to quit, and false in the other
// cases.
bool offerIfNeeded(Defaults &settings, const Options &options)
{
    const QString executable = resolvedExecutable(options);
    if (!wanted(executable, settings))
        return false;
    const QString name = QFileInfo(executable).fileName();

    // The name and the folder come from the file system: shown as they are.
    std::unique_ptr<QMessageBox> offer(OutsideText::messageBox(
        QMessageBox::Question, Texts::tr("Move %1 to your applications?").arg(name),
        Texts::tr("Move %1 to your applications?").arg(name),
        Texts::tr("%1 is running from %2. Moved to ~/.local/bin, it is listed with your other "
                  "applications.")
            .arg(name, place(executable)),
        nullptr));
    QPushButton *moveButton =
        offer->addButton(Texts::tr("Move to Applications"), QMessageBox::AcceptRole);
    offer->addButton(Texts::tr("Not Now"), QMessageBox::RejectRole);
    offer->setDefaultButton(moveButton);
    Activation::becomeRegular(offer.get());
    offer->exec();

    if (offer->clickedButton() == moveButton) {
        try {
            move(executable, options.pid);
            // Queued so that the quit is handled by the event loop. Called directly before the
            // loop runs, quit would have no effect.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return true;
        } catch (const Failure &failure) {
            std::unique_ptr<QMessageBox> alert(OutsideText::messageBox(
                QMessageBox::Warning, Texts::tr("%1 couldn't be moved").arg(name),
                Texts::tr("%1 couldn't be moved").arg(name),
                Texts::tr("Copy %1 to ~/.local/bin yourself, then open it from there.").arg(name) +
                    QLatin1String("\n\n") + failure.message(),
                nullptr));
            alert->addButton(QMessageBox::Ok);
            alert->exec();
            // Returns before the refusal is stored, so a failed move does not stop a later offer.
            return false;
        }
    }
    // Closing the question without choosing the move button counts as a refusal too, and wanted
    // then returns false from now on while the setting stands.
    settings.set(Settings::MoveToApplicationsDeclined, true);
    return false;
}

} // namespace MoveToApplications
