#include "BrowserSockets.h"
#include "QueueOf.h"
#include "TempSettings.h"
#include "editor/EditedServer.h"
#include "files/FileBrowser.h"
#include "model/Host.h"
#include "platform/Defaults.h"
#include "remote/ServerSession.h"
#include "transfers/ClashQuestion.h"
#include "transfers/TransferQueue.h"
#include "window/WindowServices.h"

#include <QTest>
#include <memory>
#include <optional>

// The file services a window composes for its browsers: a browser's transfers are the queue
// its maker made, found again on each use. The browsers are never connected.
class TestWindowServices : public QObject {
    Q_OBJECT

    // A server the browsers here are made for and never reach.
    static Host nowhere()
    {
        Host host;
        host.name = QStringLiteral("Nowhere");
        host.address = QStringLiteral("127.0.0.1");
        return host;
    }

private Q_SLOTS:
    // A browser's queue asks about names already taken through the question its maker was
    // given, whenever the queue is reached; a queue made without a question has none, and
    // every clash there is cancelled.
    void asksThroughItsMakersQuestion_data()
    {
        QTest::addColumn<bool>("withTransfers");
        QTest::newRow("made with a question") << true;
        QTest::newRow("made without a question") << false;
    }
    void asksThroughItsMakersQuestion()
    {
        QFETCH(bool, withTransfers);
        using Answer = ClashQuestion::Answer;
        TempSettings settings(TempSettings::ProductDefaults);
        QList<ClashQuestion> asked;
        ClashQuestion::Handler ask;
        if (withTransfers) {
            ask = [&asked](const ClashQuestion &question, std::function<void(Answer)> answered) {
                asked.append(question);
                answered(Answer::Skip);
            };
        }
        BrowserSockets sockets(BrowserServices().withTransfers(WindowServices::transfers(ask)));
        QVERIFY(sockets.isValid());
        const std::unique_ptr<FileBrowser> b = sockets.browser(nowhere(), settings.defaults());
        TransferQueue &found = queueOf(*b);
        QCOMPARE(b->services().transfers(*b), static_cast<FileTransfers *>(&found));
        QCOMPARE(&queueOf(*b), &found);
        const ClashQuestion question = ClashQuestion::of({QStringLiteral("a.txt")}, 0);
        if (!withTransfers)
            QTest::ignoreMessage(QtWarningMsg,
                                 "A name clash was not asked: nothing shows questions");
        std::optional<Answer> answer;
        found.askClash(question, [&answer](Answer given) { answer = given; });
        // Asked from a later turn of the event loop.
        QVERIFY(!answer);
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, withTransfers ? Answer::Skip : Answer::Cancel);
        QCOMPARE(asked, withTransfers ? QList<ClashQuestion>{question} : QList<ClashQuestion>{});
    }

    // An editor of a file of a browser composed without single files gets the browser's
    // session and settings and no single files: it refuses to read or write.
    void editedServerWithoutSingleFiles()
    {
        TempSettings settings(TempSettings::ProductDefaults);
        BrowserSockets bare;
        QVERIFY(bare.isValid());
        const std::unique_ptr<FileBrowser> b = bare.browser(nowhere(), settings.defaults());
        const EditedServer server = WindowServices::editedServer(*b);
        QVERIFY(!server.files);
        QCOMPARE(server.session, &b->session());
        QCOMPARE(server.settings, &settings.defaults());
    }
};

QTEST_GUILESS_MAIN(TestWindowServices)
#include "tst_windowservices.moc"
