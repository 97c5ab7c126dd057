// A small program with one server's services and their transfer queue, for the tests that kill a
// program in the middle of a transfer. It reads what to do from its arguments:
//
//   transferclient start <settings> <socket> <host id> <port> <ssh> <sftp> <folder>
//       upload <local>
//   transferclient start <settings> <socket> <host id> <port> <ssh> <sftp> <folder>
//       download <remote> <local folder>
//   transferclient resume <settings> <socket> <host id> <port> <ssh> <sftp> <folder>
//
// "start" queues the transfer at the server folder shown and, at its first progress report,
// writes the saved transfers and prints "READY" with its process id; then it waits to be
// killed. "run" does the same but leaves the saved transfers as the queue itself last wrote
// them, as a crash in the middle of a batch finds them. Either flushes the settings file
// before "READY": what the killed program leaves on disk is then exactly that record.
// "resume" connects, which takes up the saved transfers of the host into the list; once they
// are all listed, stopped, it resumes them and exits 0 when all are done (1 with the failure
// on standard error otherwise), and followed up: an upload listed again.

#include "ServerOnSshd.h"
#include "app/ProductDefaults.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "remote/ServerSession.h"
#include "transfers/QueuedTransfer.h"
#include "transfers/SavedTransfers.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 8)
        return 2;
    const QString mode = args.at(0);
    Defaults settings(args.at(1));
    Settings::registerDefaults(settings);
    OpenSSH::setPrograms(args.at(5), args.at(6));
    OpenSSH::setAskpass(QStringLiteral("/bin/false"));
    const QString folder = args.at(7);
    Host host;
    host.id = QUuid::fromString(args.at(3));
    host.name = QStringLiteral("Fixture");
    // The sshd fixture's test user, as the fixture names it.
    host.user = qEnvironmentVariable("QUILLMERE_TEST_USER", QStringLiteral("quillmere-test"));
    host.address = QStringLiteral("127.0.0.1");
    host.port = args.at(4).toInt();

    const bool starts = mode == QLatin1String("start") || mode == QLatin1String("run");
    SavedTransfers keeper(settings, 0);
    // A resume shows the root folder, not the saved transfer's: the restore must find that
    // by its record.
    ServerOnSshd server(host, args.at(2), settings, starts ? folder : QStringLiteral("/"));
    TransferQueue &queue = server.queue();
    const TransferList &list = queue.transfers();

    if (starts) {
        bool announced = false;
        const bool writes = mode == QLatin1String("start");
        QObject::connect(&list, &QAbstractItemModel::dataChanged, &app, [&] {
            for (qsizetype row = 0; row < list.count() && !announced; ++row) {
                if (list.at(row).progress == SFTP::Progress())
                    continue;
                announced = true;
                if (writes)
                    keeper.write();
                // The settings are otherwise written at the next turn of the loop, which a kill
                // right after "READY" may never let come.
                settings.sync();
                std::printf("READY %lld\n", qlonglong(::getpid()));
                std::fflush(stdout);
            }
        });
        QTimer::singleShot(0, &app, [&] {
            [](ServerOnSshd &server, QString folder, QStringList args) -> QCoro::Task<void> {
                if (!co_await server.start()) {
                    fail(server.shown().problem().value_or(QString()));
                    co_return;
                }
                if (args.value(8) == QLatin1String("upload"))
                    server.queue().upload({args.value(9)}, folder);
                else
                    server.queue().download({args.value(9)}, args.value(10), false);
            }(server, folder, args);
        });
        return app.exec();
    }

    const qsizetype saved = QueuedTransfer::load(settings).size();
    if (saved == 0) {
        fail(QStringLiteral("Nothing saved."));
        return 1;
    }
    // The restore puts each record back stopped, waiting for the user's Resume, which comes
    // once the server's folder has also been listed, as a user's browser would show it.
    bool shown = false;
    bool resumed = false;
    const auto resume = [&] {
        if (resumed || !shown || list.count() < saved)
            return;
        for (qsizetype row = 0; row < list.count(); ++row) {
            if (!list.at(row).isStopped()) {
                fail(QStringLiteral("A restored transfer is not stopped."));
                return;
            }
        }
        resumed = true;
        queue.resumeAll();
    };
    QTimer::singleShot(0, &app, [&] {
        [](ServerOnSshd &server, bool &shown, std::function<void()> resume) -> QCoro::Task<void> {
            if (!co_await server.start()) {
                fail(server.shown().problem().value_or(QString()));
                co_return;
            }
            shown = true;
            resume();
        }(server, shown, resume);
    });
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, &app, resume);
    // Once done, an upload is listed again by its follow-up, whose end the queue tells by
    // transferEnded: the program ends after that, with nothing of its own still running.
    qsizetype followedUp = 0;
    const auto check = [&] {
        if (!resumed)
            return;
        bool pending = false;
        for (qsizetype row = 0; row < list.count(); ++row) {
            const Transfer &entry = list.at(row);
            if (entry.error) {
                fail(*entry.error);
                return;
            }
            pending = pending || !entry.isDone();
        }
        if (!pending && list.count() > 0 && followedUp >= list.count())
            QCoreApplication::exit(0);
    };
    QObject::connect(&list, &QAbstractItemModel::dataChanged, &app, check);
    QObject::connect(&queue, &FileTransfers::transferEnded, &app, [&] {
        ++followedUp;
        check();
    });
    return app.exec();
}
