#include "app/ui/MenuFileActions.h"

#include "app/OutputFileName.h"
#include "app/ServerList.h"
#include "model/HostStore.h"
#include "model/Json.h"
#include "model/SSHConfig.h"
#include "platform/Logging.h"
#include "terminal/TerminalRef.h"
#include "terminal/TerminalSession.h"
#include "terminal/Transcript.h"
#include "vt/TerminalEmulator.h"

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(MenuFileActions)
};

// A backup is a few megabytes at most; anything larger, or anything but a regular file (a
// FIFO, a device), is no export and would only block the application while it is read.
constexpr qint64 MaxBackupBytes = 50 * 1024 * 1024;

// A plain alert for the whole application: the message as plain text and one OK button.
void alert(const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// The file chosen in a panel for the whole application; none when the user cancels.
std::optional<QString> choose(QFileDialog::AcceptMode mode, const QString &mimeType,
                              const QString &suggestedName)
{
    QFileDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setMimeTypeFilters({mimeType});
    if (!suggestedName.isEmpty())
        dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

// Replaces the file at path as a whole: a failure leaves what was there as it was. The
// error's description, or none when written.
std::optional<QString> writeAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// The whole file when it may be a backup: a regular file of at most MaxBackupBytes.
std::optional<QByteArray> readBackupFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxBackupBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since it was looked at: read no more than a backup can hold.
    QByteArray data = file.read(MaxBackupBytes + 1);
    if (data.size() > MaxBackupBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

QString notAnExport()
{
    return Texts::tr("This file is not a Quillmere export.");
}

QCoro::Task<> mergeBackup(QPointer<HostStore> store, QByteArray data)
{
    HostStore::BackupImport done;
    try {
        done = co_await store->importBackup(std::move(data));
    } catch (const Json::DecodingError &) {
        alert(notAnExport());
        co_return;
    }
    if (!store)
        co_return;
    QStringList lines{
        Texts::tr("Imported %n server(s). Existing servers with the same ID were updated.", nullptr,
                  done.count)};
    for (const HostStore::BackupImport::RefusedPort &refused : std::as_const(done.refusedPorts))
        lines.append(Texts::tr("“%1” had the port %2, which is not between 1 and 65535: it was "
                               "imported with port %3.")
                         .arg(ServerList::title(refused.host), QString::number(refused.port),
                              QString::number(refused.host.port)));
    alert(lines.join(QStringLiteral("\n\n")));
}

} // namespace

namespace MenuFileActions {

void saveOutput(const std::optional<FocusedTerminal> &terminal)
{
    if (!terminal || !terminal->ref || !terminal->ref->session())
        return;
    const std::shared_ptr<TerminalRef> ref = terminal->ref;
    const std::optional<QString> path =
        choose(QFileDialog::AcceptSave, QStringLiteral("text/plain"),
               OutputFileName::make(terminal->title, QDateTime::currentDateTime()));
    if (!path)
        return;
    // The session may have ended while the panel was open.
    TerminalSession *session = ref->session();
    if (!session)
        return;
    const QString text = transcript(session->emulator()->exportText());
    if (const std::optional<QString> error = writeAtomically(*path, text.toUtf8()))
        alert(*error);
}

void importSSHConfig(HostStore &store)
{
    const QString home = QDir::homePath();
    const QString file = QDir(home).filePath(QStringLiteral(".ssh/config"));
    const std::optional<QList<Host>> parsed = SSHConfig::hosts(file, home);
    if (!parsed) {
        // A file that is there but can't be read must not be called missing: the user would
        // look for it in vain.
        if (QFileInfo::exists(file))
            alert(Texts::tr("Quillmere couldn't read ~/.ssh/config: it must be a readable file "
                            "of UTF-8 text."));
        else
            alert(Texts::tr("No ~/.ssh/config found."));
        return;
    }
    const int added = store.importSSHConfig(*parsed);
    if (added > 0)
        alert(Texts::tr("Imported %n server(s) from ~/.ssh/config.", nullptr, added));
    else
        alert(Texts::tr("No new servers found in ~/.ssh/config."));
}

void exportBackup(HostStore &store)
{
    const QPointer<HostStore> kept(&store);
    const std::optional<QString> path =
        choose(QFileDialog::AcceptSave, QStringLiteral("application/json"),
               QStringLiteral("Quillmere-servers.json"));
    if (!path || !kept)
        return;
    if (const std::optional<QString> error = writeAtomically(*path, kept->exportBackup()))
        alert(*error);
}

void importBackup(HostStore &store)
{
    const QPointer<HostStore> kept(&store);
    const std::optional<QString> path =
        choose(QFileDialog::AcceptOpen, QStringLiteral("application/json"), QString());
    if (!path || !kept)
        return;
    const std::optional<QByteArray> data = readBackupFile(*path);
    if (!data) {
        qCWarning(lcApp) << "Not a readable backup file:" << *path;
        alert(notAnExport());
        return;
    }
    mergeBackup(kept, *data);
}

} // namespace MenuFileActions
