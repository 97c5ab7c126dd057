#include "LocalFileBytes.h"
#include "QueueOf.h"
#include "RemoteChangesFixture.h"
#include "TestShards.h"
#include "kit/AppLanguage.h"
#include "platform/RuntimeDir.h"
#include "remote/LocalPaths.h"
#include "transfers/ClashQuestion.h"
#include "transfers/Downloads.h"
#include "transfers/ExistingFile.h"
#include "transfers/Relays.h"
#include "transfers/TransferList.h"
#include "transfers/TransferQueue.h"
#include "transfers/TransferSettings.h"
#include "transfers/TransferSlots.h"
#include "window/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <sys/stat.h>

using Answer = ClashQuestion::Answer;
Q_DECLARE_METATYPE(ExistingFile)
Q_DECLARE_METATYPE(ClashQuestion::Answer)

namespace {

using LocalFileBytes::localMode;

// A server name in a shell script: every byte written as printf's octal escape.
QString shellName(const QByteArray &bytes)
{
    QString escaped;
    for (const char byte : bytes)
        escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
    return QStringLiteral("\"$(printf '") + escaped + QStringLiteral("')\"");
}

const QRegularExpression RelayName(QStringLiteral("^quillmere-relay-[0-9A-F]{8}$"));

// Several of sftp's reads or writes: the transfer gate holds a transfer of it midway.
const QString MakeBig = QStringLiteral("head -c 600000 /dev/urandom > big");

} // namespace

// Copies between two servers through the real sshd, reached as two servers ("127.0.0.1" and
// "localhost", two masters), and between two browsers of one server: what arrives, the exact
// batch lines, the staging folders in the application's temporary folder and when they go.
// A transfer stopped midway is held there by the transfer gate; the tests wait on the lists,
// the browsers and the files, never on the clock.
class TestRelays : public QObject, protected RemoteChangesFixture {
    Q_OBJECT
public:
    // Its browsers' uploads and downloads go through their transfer queues, which ask the test
    // about names already taken.
    TestRelays()
        : RemoteChangesFixture(BrowserServices().withTransfers(WindowServices::transfers(
              [this](const ClashQuestion &question, std::function<void(Answer)> answered) {
                  m_asked.append(question);
                  answered(m_answer);
              })))
    {
    }

private:
    QTemporaryDir m_state;
    QTemporaryDir m_cache;
    std::unique_ptr<FileBrowser> m_source;
    std::unique_ptr<FileBrowser> m_target;
    QList<ClashQuestion> m_asked;
    Answer m_answer = Answer::Cancel;

    Defaults &settings() { return m_settings->defaults(); }
    TransferQueue &from() { return queueOf(*m_source); }
    TransferQueue &to() { return queueOf(*m_target); }
    QString source(const QString &name) const { return m_work + QStringLiteral("/from/") + name; }
    QString into() const { return m_work + QStringLiteral("/into"); }
    // This instance's temporary folder.
    static QString temporary() { return RuntimeDir::temporaryFolder().path; }

    // A server file below the test's folder, made by the test user.
    void makeRemote(const QString &relative, const QByteArray &content)
    {
        const QString path = Shell::quoted(relative);
        remote(QStringLiteral("mkdir -p -- \"$(dirname -- %1)\" && : > %1").arg(path));
        QFile file(m_work + QLatin1Char('/') + relative);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

    void bring(const QStringList &names, std::optional<QString> folder = std::nullopt)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(source(name));
        awaitTask(to().bring(paths, &queueOf(*m_source), folder.value_or(into())));
    }

    // The relay folders in the application's temporary folder.
    QStringList relayFolders() const
    {
        QStringList found;
        for (const QString &name :
             QDir(temporary()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (RelayName.match(name).hasMatch())
                found.append(QDir(temporary()).filePath(name));
        }
        return found;
    }
    // The staging folders registered as still needed, of relays.
    QStringList registered() const
    {
        QStringList found;
        for (const QString &folder : Downloads::staging()) {
            if (folder.startsWith(temporary()))
                found.append(folder);
        }
        found.sort();
        return found;
    }

    // Waits until both lists hold count entries and none is queued or running; all done.
    void settle(qsizetype count)
    {
        for (TransferQueue *queue : {&from(), &to()}) {
            const TransferList &list = queue->transfers();
            QTRY_COMPARE_WITH_TIMEOUT(list.count(), count, QuillmereTryMs);
            for (qsizetype row = 0; row < count; ++row) {
                QTRY_VERIFY_WITH_TIMEOUT(!list.at(row).isPending(), QuillmereTryMs);
                QVERIFY2(list.at(row).isDone(), qPrintable(list.at(row).error.value_or(QString())));
            }
        }
    }

    // The lines as a pattern: {w} is the test's folder, {c} the application's temporary
    // folder; {r} the tag of a relay folder and {t} that of a hidden name beside a file, each
    // the same tag every time.
    QString pattern(const QStringList &lines) const
    {
        QString joined = QRegularExpression::escape(lines.join(QLatin1Char('\n')));
        joined.replace(QStringLiteral("\\{w\\}"), QRegularExpression::escape(m_work));
        joined.replace(QStringLiteral("\\{c\\}"), QRegularExpression::escape(temporary()));
        const auto tag = [&joined](const QString &letter, int digits) {
            const QString mark = QStringLiteral("\\{%1\\}").arg(letter);
            const qsizetype first = joined.indexOf(mark);
            if (first < 0)
                return;
            joined.replace(first, mark.size(),
                           QStringLiteral("(?<%1>[0-9A-F]{%2})").arg(letter).arg(digits));
            joined.replace(mark, QStringLiteral("\\k<%1>").arg(letter));
        };
        tag(QStringLiteral("r"), 8);
        tag(QStringLiteral("t"), 6);
        return joined;
    }
    bool matches(const QStringList &batch, const QStringList &lines) const
    {
        const QRegularExpression whole(QLatin1Char('^') + pattern(lines) + QLatin1Char('$'));
        return whole.match(batch.join(QLatin1Char('\n'))).hasMatch();
    }
    static QString shown(const QList<QStringList> &batches)
    {
        QStringList text;
        for (const QStringList &batch : batches)
            text.append(batch.join(QLatin1Char('\n')));
        return text.join(QStringLiteral("\n--\n"));
    }
    // The batch that fetched or sent the item named so: a line of it begins with the verb and
    // names the item.
    QStringList batchOf(const QString &verb, const QString &name) const
    {
        for (const QStringList &batch : transferBatches()) {
            for (const QString &line : batch) {
                if (line.startsWith(verb) && line.contains(QLatin1Char('/') + name))
                    return batch;
            }
        }
        return {};
    }

    // The hidden names that a replace leaves beside its targets.
    QStringList leftovers(const QString &folder) const
    {
        return names(folder).filter(QStringLiteral(".quillmere-"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_state.isValid() && m_cache.isValid());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        // The application's temporary folder, where relays stage their items.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        AppLanguage::install(TempSettings().defaults());
        startServer();
    }
    void init()
    {
        resetWork();
        remote(QStringLiteral("mkdir from into"));
        m_asked.clear();
        m_answer = Answer::Cancel;
        m_source = browser(m_sshd);
        startAtWork(*m_source, m_work + QStringLiteral("/from"));
        // The same server under another name: another destination, another master.
        Host other = m_sshd.server(QStringLiteral("Target"));
        other.address = QStringLiteral("localhost");
        m_target = m_sockets.browser(other, settings());
        startAtWork(*m_target, into());
        m_sshd.clearBatches();
    }
    void cleanup()
    {
        for (std::unique_ptr<FileBrowser> *browser : {&m_target, &m_source}) {
            if (*browser)
                awaitTask((*browser)->close());
            browser->reset();
        }
        // Closing cleared every unfinished relay.
        QTRY_COMPARE(relayFolders(), QStringList());
        QTRY_COMPARE(registered(), QStringList());
    }

    // One item: fetched by the source's queue into a private staging folder of its own, then
    // sent by the target's; the staging folder goes once the item arrived, and the target's
    // list shows it highlighted. A file keeps its mode and date; it goes by way of a hidden
    // name beside its own, and a folder whole by way of a hidden folder.
    void relayed_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("files");
        // The upload's lines after "progress".
        QTest::addColumn<QStringList>("sent");
        const QString temp = QStringLiteral("\"{w}/into/.a.txt.quillmere-{t}\"");
        QTest::newRow("a file") << QStringLiteral("a.txt") << QStringList{QStringLiteral("a.txt")}
                                << QStringList{"put -p \"{c}/quillmere-relay-{r}/a.txt\" " + temp,
                                               "rename -l " + temp + " \"{w}/into/a.txt\""};
        QTest::newRow("a folder") << QStringLiteral("site")
                                  << QStringList{QStringLiteral("site/.hidden"),
                                                 QStringLiteral("site/a"),
                                                 QStringLiteral("site/sub/b")}
                                  << QStringList{"put -p -r \"{c}/quillmere-relay-{r}/site\" "
                                                 "\"{w}/into/.site.quillmere-{t}\"",
                                                 "rename -l \"{w}/into/.site.quillmere-{t}\" "
                                                 "\"{w}/into/site\""};
    }
    void relayed()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, files);
        QFETCH(QStringList, sent);
        for (const QString &file : files)
            makeRemote(QStringLiteral("from/") + file, "content of " + file.toUtf8());
        remote(QStringLiteral("chmod 604 from/%1 && touch -d '2020-02-03 04:05' from/%1")
                   .arg(files.first()));

        bring({item});
        QCOMPARE(from().transfers().count(), 1);
        const Transfer &fetch = from().transfers().at(0);
        QCOMPARE(fetch.name, item);
        QVERIFY(!fetch.upload);
        // The download names where it goes.
        QCOMPARE(fetch.detail, QStringLiteral("Target"));
        const QStringList staging = relayFolders();
        QCOMPARE(staging.size(), 1);
        QCOMPARE(registered(), staging);
        QCOMPARE(localMode(staging.first()), 0700u);

        settle(1);
        const Transfer &send = to().transfers().at(0);
        QCOMPARE(send.name, item);
        QVERIFY(send.upload);
        QCOMPARE(send.detail, into());
        QTRY_COMPARE_WITH_TIMEOUT(m_target->highlighted(), QStringList{item}, QuillmereTryMs);
        QCOMPARE(m_target->path(), into());
        QTRY_COMPARE(relayFolders(), QStringList());
        QTRY_COMPARE(registered(), QStringList());

        for (const QString &file : files)
            QCOMPARE(contentOf(QStringLiteral("into/") + file),
                     QStringLiteral("content of ") + file);
        if (files.size() > 1)
            QCOMPARE(names(QStringLiteral("into/") + item), names(QStringLiteral("from/") + item));
        QCOMPARE(names(QStringLiteral("into")), QStringList{item});
        const QString first = files.first();
        QCOMPARE(modeOf(QStringLiteral("into/") + first), QStringLiteral("604"));
        QCOMPARE(remote(QStringLiteral("stat -c %y into/") + first).left(16),
                 QByteArray("2020-02-03 04:05"));
        const QList<QStringList> batches = transferBatches();
        // The upload sends what the download fetched: the same relay folder.
        QVERIFY2(batches.size() == 2 && matches(batches.at(0) + batches.at(1),
                                                QStringList{"progress",
                                                            "get -p -r \"{w}/from/" + item +
                                                                "\" \"{c}/quillmere-relay-{r}\"",
                                                            "progress"} +
                                                    sent),
                 qPrintable(shown(batches)));
        QCOMPARE(m_target->problem(), std::nullopt);
        QCOMPARE(m_source->problem(), std::nullopt);
    }

    // The names already in the target folder and the policy: Replace and no clash relay
    // everything without a question; Skip relays what isn't there, silently; Ask, and also
    // "newer" and "size", which have nothing to compare here, ask once with the clashing
    // names and no count inside folders, and the answer decides.
    void policies_data()
    {
        QTest::addColumn<ExistingFile>("policy");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("relayed");

        const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList b{QStringLiteral("b")};
        const QStringList ac{QStringLiteral("a"), QStringLiteral("c")};
        const QString replaceB = QStringLiteral("Replace “b” on the server?");
        QTest::newRow("nothing") << ExistingFile::Ask << Answer::Replace << QStringList() << b
                                 << QString() << QStringList();
        QTest::newRow("no clash, ask")
            << ExistingFile::Ask << Answer::Cancel << ac << b << QString() << ac;
        QTest::newRow("replace") << ExistingFile::Replace << Answer::Cancel << three << b
                                 << QString() << three;
        QTest::newRow("skip") << ExistingFile::Skip << Answer::Cancel << three << b << QString()
                              << ac;
        QTest::newRow("skip, every name taken")
            << ExistingFile::Skip << Answer::Replace << ac << three << QString() << QStringList();
        QTest::newRow("ask, skip existing")
            << ExistingFile::Ask << Answer::Skip << three << b << replaceB << ac;
        QTest::newRow("ask, replace")
            << ExistingFile::Ask << Answer::Replace << three << b << replaceB << three;
        QTest::newRow("ask, cancel")
            << ExistingFile::Ask << Answer::Cancel << three << b << replaceB << QStringList();
        QTest::newRow("newer asks")
            << ExistingFile::Newer << Answer::Skip << three << b << replaceB << ac;
        QTest::newRow("size asks, two clashes")
            << ExistingFile::Size << Answer::Skip << three << QStringList{"a", "c"}
            << QStringLiteral("Replace 2 items on the server?") << b;
    }
    void policies()
    {
        QFETCH(ExistingFile, policy);
        QFETCH(Answer, answer);
        QFETCH(QStringList, items);
        QFETCH(QStringList, taken);
        QFETCH(QString, asked);
        QFETCH(QStringList, relayed);
        settings().set(Settings::FilesExisting, policy);
        m_answer = answer;
        for (const QString &name : items)
            makeRemote(QStringLiteral("from/") + name, "new " + name.toUtf8());
        for (const QString &name : taken)
            makeRemote(QStringLiteral("into/") + name, "old");

        bring(items);
        if (!asked.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_asked.size(), 1, QuillmereTryMs);
            QCOMPARE(m_asked.first().message, asked);
            QCOMPARE(m_asked.first().informativeText,
                     QStringLiteral("An item with the same name is already in this folder. "
                                    "Replacing it can't be undone."));
        }
        // The answer queues at once.
        QCOMPARE(from().transfers().count(), relayed.size());
        settle(relayed.size());
        if (asked.isEmpty())
            QVERIFY(m_asked.isEmpty());
        QStringList arrived = relayed + taken;
        arrived.removeDuplicates();
        arrived.sort();
        QTRY_COMPARE_WITH_TIMEOUT(names(QStringLiteral("into")), arrived, QuillmereTryMs);
        for (const QString &name : arrived) {
            QCOMPARE(contentOf(QStringLiteral("into/") + name), relayed.contains(name)
                                                                    ? QStringLiteral("new ") + name
                                                                    : QStringLiteral("old"));
        }
        QTRY_COMPARE(relayFolders(), QStringList());
        QCOMPARE(m_target->problem(), std::nullopt);
    }

    // Over an existing item of the same name (policy Replace): a file over a file goes to a
    // hidden name, takes the old file's owner, group and mode, and is renamed over it; over a
    // link the link itself is replaced, nothing written where it leads; a folder over a folder
    // merges into it, every file over an existing one through a hidden name (with the mode
    // "-p" brings, as a merge gives it), what only the target has staying. Nothing is left
    // beside the items.
    void overExisting_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("mode");

        const QString temp = QStringLiteral("\"{w}/into/.a.txt.quillmere-{t}\"");
        const QString staged = QStringLiteral("\"{c}/quillmere-relay-{r}/a.txt\"");
        QTest::newRow("a file over a file")
            << QStringLiteral("a.txt")
            << QStringLiteral("printf old > into/a.txt && chmod 640 into/a.txt")
            << QStringList{"progress",           "put -p " + staged + ' ' + temp,
                           "-chown {u} " + temp, "-chgrp {g} " + temp,
                           "chmod 640 " + temp,  "rename " + temp + " \"{w}/into/a.txt\""}
            << QStringLiteral("640");
        QTest::newRow("a file over a link")
            << QStringLiteral("a.txt")
            << QStringLiteral("printf keep > elsewhere && ln -s ../elsewhere into/a.txt")
            << QStringList{"progress", "put -p " + staged + ' ' + temp,
                           "rename " + temp + " \"{w}/into/a.txt\""}
            << QStringLiteral("604");
        QTest::newRow("a folder over a folder")
            << QStringLiteral("site")
            << QStringLiteral("mkdir into/site && printf keep > into/site/keep && printf old > "
                              "into/site/same && chmod 640 into/site/same")
            << QStringList() << QStringLiteral("604");
    }
    void overExisting()
    {
        QFETCH(QString, item);
        QFETCH(QString, existing);
        QFETCH(QStringList, lines);
        QFETCH(QString, mode);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        const bool folder = item == QLatin1String("site");
        if (folder) {
            makeRemote(QStringLiteral("from/site/same"), "new same");
            makeRemote(QStringLiteral("from/site/sub/deep"), "deep");
            remote(QStringLiteral("chmod 604 from/site/same"));
        } else {
            makeRemote(QStringLiteral("from/a.txt"), "new content");
            remote(QStringLiteral("chmod 604 from/a.txt"));
        }
        remote(existing);

        bring({item});
        settle(1);
        QTRY_COMPARE(relayFolders(), QStringList());
        if (folder) {
            QCOMPARE(names(QStringLiteral("into/site")),
                     (QStringList{QStringLiteral("keep"), QStringLiteral("same"),
                                  QStringLiteral("sub")}));
            QCOMPARE(contentOf(QStringLiteral("into/site/keep")), QStringLiteral("keep"));
            QCOMPARE(contentOf(QStringLiteral("into/site/same")), QStringLiteral("new same"));
            QCOMPARE(modeOf(QStringLiteral("into/site/same")), mode);
            QCOMPARE(contentOf(QStringLiteral("into/site/sub/deep")), QStringLiteral("deep"));
            // Never written in place: the old file was replaced through a hidden name.
            const QStringList sent = batchOf(QStringLiteral("put "), QStringLiteral("site"));
            QVERIFY2(
                !sent.filter(QStringLiteral(" \"") + m_work + "/into/site/same\"").isEmpty() &&
                    sent.filter(QRegularExpression(QStringLiteral("^put .*/into/site/same\"$")))
                        .isEmpty(),
                qPrintable(sent.join(QLatin1Char('\n'))));
            QVERIFY(leftovers(QStringLiteral("into/site")).isEmpty());
            return;
        }
        QCOMPARE(contentOf(QStringLiteral("into/a.txt")), QStringLiteral("new content"));
        QCOMPARE(modeOf(QStringLiteral("into/a.txt")), mode);
        QCOMPARE(remote(QStringLiteral("[ -L into/a.txt ] || echo plain")), QByteArray("plain\n"));
        QCOMPARE(names(QStringLiteral("into")), QStringList{QStringLiteral("a.txt")});
        if (QFile::exists(m_work + QStringLiteral("/elsewhere")))
            QCOMPARE(contentOf(QStringLiteral("elsewhere")), QStringLiteral("keep"));
        QStringList expected;
        for (QString line : lines)
            expected.append(
                line.replace(QStringLiteral("{u}"), m_uid).replace(QStringLiteral("{g}"), m_gid));
        const QStringList sent = batchOf(QStringLiteral("put "), QStringLiteral("a.txt"));
        QVERIFY2(matches(sent, expected), qPrintable(sent.join(QLatin1Char('\n'))));
    }

    // A folder over one on the target whose subfolder can't be read: the upload writes nothing
    // and says which folder and why; a recursive put would have written into every file in
    // place.
    void unsurveyedFolder()
    {
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        makeRemote(QStringLiteral("from/site/a.txt"), "new a");
        makeRemote(QStringLiteral("from/site/locked/x.txt"), "new x");
        makeRemote(QStringLiteral("into/site/a.txt"), "old a");
        makeRemote(QStringLiteral("into/site/locked/x.txt"), "old x");
        remote(QStringLiteral("chmod 000 into/site/locked"));

        bring({QStringLiteral("site")});
        const TransferList &sent = to().transfers();
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), qsizetype(1), QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!sent.at(0).isPending(), QuillmereTryMs);
        remote(QStringLiteral("chmod 755 into/site/locked"));
        QCOMPARE(contentOf(QStringLiteral("into/site/a.txt")), QStringLiteral("old a"));
        QCOMPARE(contentOf(QStringLiteral("into/site/locked/x.txt")), QStringLiteral("old x"));
        QVERIFY(!sent.at(0).isDone());
        const QString error = sent.at(0).error.value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("Couldn't look through “%1/site” on the server, "
                                                 "so nothing in it was replaced: ")
                                      .arg(into())) &&
                     error.endsWith(QStringLiteral(": Permission denied")),
                 qPrintable(error));
        QVERIFY2(batchOf(QStringLiteral("put "), QStringLiteral("site")).isEmpty(),
                 qPrintable(shown(transferBatches())));
    }

    // Items relayed at once: each has a staging folder of its own while it lasts.
    void twoItems()
    {
        makeRemote(QStringLiteral("from/a"), "a");
        makeRemote(QStringLiteral("from/b"), "b");
        bring({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(relayFolders().size(), 2);
        QCOMPARE(registered(), relayFolders());
        settle(2);
        const QRegularExpression into(QStringLiteral(" \"([^\"]*)\"$"));
        QStringList staging;
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
            const QRegularExpressionMatch got =
                into.match(batchOf(QStringLiteral("get "), name).value(1));
            QVERIFY(got.hasMatch());
            staging.append(got.captured(1));
            QVERIFY2(RelayName.match(QFileInfo(staging.last()).fileName()).hasMatch(),
                     qPrintable(staging.last()));
            QCOMPARE(QFileInfo(staging.last()).path(), temporary());
        }
        QVERIFY(staging.first() != staging.last());
        QTRY_COMPARE(relayFolders(), QStringList());
        QTRY_COMPARE(registered(), QStringList());
        QCOMPARE(names(QStringLiteral("into")), (QStringList{"a", "b"}));
    }

    // Two browsers of the same destination and port (two windows of one server): the copy is
    // made on the server, a taken name getting a copy's name; no entry, no staging folder, no
    // question.
    void sameServer()
    {
        settings().set(Settings::FilesExisting, ExistingFile::Ask);
        m_answer = Answer::Replace;
        makeRemote(QStringLiteral("from/a.txt"), "new");
        makeRemote(QStringLiteral("from/site/inner"), "inner");
        makeRemote(QStringLiteral("into/a.txt"), "old");
        awaitTask(m_target->close());
        m_target = browser(m_sshd);
        startAtWork(*m_target, into());
        bring({QStringLiteral("a.txt"), QStringLiteral("site")});
        QCOMPARE(names(QStringLiteral("into")), (QStringList{"a copy.txt", "a.txt", "site"}));
        QCOMPARE(contentOf(QStringLiteral("into/a.txt")), QStringLiteral("old"));
        QCOMPARE(contentOf(QStringLiteral("into/a copy.txt")), QStringLiteral("new"));
        QCOMPARE(contentOf(QStringLiteral("into/site/inner")), QStringLiteral("inner"));
        QCOMPARE(from().transfers().count(), 0);
        QCOMPARE(to().transfers().count(), 0);
        QVERIFY(m_asked.isEmpty());
        QTRY_COMPARE(relayFolders(), QStringList());
        QVERIFY(transferBatches().isEmpty());
    }

    // An entry that leaves its list unfinished takes the staging folder with it: a download
    // that failed or was stopped, an upload that failed. The item never arrives.
    void clearedUnfinished_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("upload");

        QTest::newRow("download failed")
            << QStringLiteral("printf x > from/secret && chmod 000 from/secret")
            << QStringLiteral("secret") << false << false;
        QTest::newRow("download stopped")
            << QStringLiteral("cd from && ") + MakeBig << QStringLiteral("big") << true << false;
        QTest::newRow("upload failed") << QStringLiteral("printf x > from/item && chmod 555 into")
                                       << QStringLiteral("item") << false << true;
    }
    void clearedUnfinished()
    {
        QFETCH(QString, script);
        QFETCH(QString, item);
        QFETCH(bool, stop);
        QFETCH(bool, upload);
        remote(script);
        if (stop)
            m_sshd.gate().close(TransferGate::Way::FromServer);
        bring({item});
        const QStringList staging = relayFolders();
        QCOMPARE(staging.size(), 1);
        const QUuid fetch = from().transfers().at(0).id;
        if (stop) {
            const QString partial = QDir(staging.first()).filePath(item);
            QTRY_VERIFY_WITH_TIMEOUT(m_sshd.gate().held() == 1 && QFileInfo(partial).size() > 0,
                                     QuillmereTryMs);
            from().stop(fetch);
            QVERIFY(from().transfers().find(fetch)->isStopped());
            QTRY_VERIFY_WITH_TIMEOUT(from().slots().going().isEmpty(), QuillmereTryMs);
            m_sshd.gate().open();
        }
        TransferQueue &failing = upload ? to() : from();
        if (upload)
            QTRY_COMPARE_WITH_TIMEOUT(to().transfers().count(), 1, QuillmereTryMs);
        if (!stop) {
            QTRY_VERIFY_WITH_TIMEOUT(failing.transfers().at(0).error, QuillmereTryMs);
            QVERIFY(!failing.transfers().at(0).error->isEmpty());
        }
        // It waits to be resumed, with what it had.
        QCOMPARE(relayFolders(), staging);
        QCOMPARE(registered(), staging);
        if (!upload)
            QCOMPARE(to().transfers().count(), 0);

        failing.clearFailed();
        QTRY_COMPARE(relayFolders(), QStringList());
        QTRY_COMPARE(registered(), QStringList());
        QCOMPARE(names(QStringLiteral("into")), QStringList());
        remote(QStringLiteral("chmod 755 into"));
    }

    // A new folder's upload goes whole to a hidden folder beside its target: failed, then
    // stopped in the middle of a file, it leaves nothing under the folder's name. Resumed, it
    // goes on into the hidden folder, appending to the partial file, which then takes the
    // folder's name; cleared, the hidden folder goes with everything in it, and so does the
    // staging folder.
    void newFolderInterrupted_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::newRow("resumed") << true;
        QTest::newRow("cleared") << false;
    }
    void newFolderInterrupted()
    {
        QFETCH(bool, resume);
        remote(QStringLiteral("mkdir -p from/site/sub && cd from/site && ") + MakeBig +
               QStringLiteral(" && printf small > sub/small"));
        // The target folder refuses the upload at first.
        remote(QStringLiteral("chmod 555 into"));
        bring({QStringLiteral("site")});
        QTRY_COMPARE_WITH_TIMEOUT(to().transfers().count(), 1, QuillmereTryMs);
        const QUuid send = to().transfers().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(to().transfers().find(send)->error, QuillmereTryMs);
        remote(QStringLiteral("chmod 755 into"));
        QCOMPARE(names(QStringLiteral("into")), QStringList());

        m_sshd.gate().close(TransferGate::Way::ToServer);
        to().resume(send);
        const auto partial = [this] {
            const QByteArray size =
                remote(QStringLiteral("for f in into/.site.quillmere-*/big; do [ -f \"$f\" ] && "
                                      "stat -c %s -- \"$f\"; done; true"))
                    .trimmed();
            return size.isEmpty() ? qint64(-1) : size.toLongLong();
        };
        QTRY_VERIFY_WITH_TIMEOUT(m_sshd.gate().held() == 1 && partial() > 0, QuillmereTryMs);
        QVERIFY(to().transfers().find(send)->isRunning());
        to().stop(send);
        QVERIFY(to().transfers().find(send)->isStopped());
        QTRY_VERIFY_WITH_TIMEOUT(to().slots().going().isEmpty(), QuillmereTryMs);
        const qint64 sent = partial();
        QVERIFY2(sent > 0 && sent < 600000, qPrintable(QString::number(sent)));
        const QStringList hidden = names(QStringLiteral("into"));
        QCOMPARE(hidden.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.site\\.quillmere-[0-9A-F]{6}$"))
                     .match(hidden.first())
                     .hasMatch(),
                 qPrintable(hidden.first()));
        QCOMPARE(relayFolders().size(), 1);

        m_sshd.clearBatches();
        if (!resume) {
            to().clearFailed();
            QTRY_COMPARE_WITH_TIMEOUT(names(QStringLiteral("into")), QStringList(), QuillmereTryMs);
            QTRY_COMPARE(relayFolders(), QStringList());
            QTRY_COMPARE(registered(), QStringList());
            return;
        }
        m_sshd.gate().open();
        to().resume(send);
        QTRY_VERIFY_WITH_TIMEOUT(to().transfers().find(send)->isDone(), QuillmereTryMs);
        QCOMPARE(names(QStringLiteral("into")), QStringList{QStringLiteral("site")});
        QCOMPARE(remote(QStringLiteral("cmp from/site/big into/site/big && echo same")),
                 QByteArray("same\n"));
        QCOMPARE(contentOf(QStringLiteral("into/site/sub/small")), QStringLiteral("small"));
        QTRY_COMPARE(relayFolders(), QStringList());
        const QString temp = m_work + QStringLiteral("/into/") + hidden.first();
        const QStringList batch = batchOf(QStringLiteral("put "), QStringLiteral("big"));
        QVERIFY2(!batch.isEmpty() && batch.first() == QLatin1String("progress") &&
                     !batch
                          .filter(QRegularExpression(
                              QStringLiteral("^put -a -p \"[^\"]*/site/big\" \"") +
                              QRegularExpression::escape(temp) + QStringLiteral("/big\"$")))
                          .isEmpty() &&
                     batch.last() ==
                         QStringLiteral("rename -l \"%1\" \"%2/site\"").arg(temp, into()),
                 qPrintable(batch.join(QLatin1Char('\n'))));
    }

    // A download that ends after the target's browser went sends nothing on, and its staging
    // folder goes.
    void targetGone()
    {
        remote(QStringLiteral("cd from && ") + MakeBig);
        m_sshd.gate().close(TransferGate::Way::FromServer);
        bring({QStringLiteral("big")});
        const QStringList staging = relayFolders();
        QCOMPARE(staging.size(), 1);
        const QUuid fetch = from().transfers().at(0).id;
        QTRY_VERIFY_WITH_TIMEOUT(
            m_sshd.gate().held() == 1 &&
                QFileInfo(QDir(staging.first()).filePath(QStringLiteral("big"))).size() > 0,
            QuillmereTryMs);
        from().stop(fetch);
        QTRY_VERIFY_WITH_TIMEOUT(from().slots().going().isEmpty(), QuillmereTryMs);
        awaitTask(m_target->close());
        m_target.reset();
        QCOMPARE(relayFolders(), staging);

        m_sshd.gate().open();
        from().resume(fetch);
        QTRY_VERIFY_WITH_TIMEOUT(from().transfers().find(fetch)->isDone(), QuillmereTryMs);
        QTRY_COMPARE(relayFolders(), QStringList());
        QTRY_COMPARE(registered(), QStringList());
        QCOMPARE(names(QStringLiteral("into")), QStringList());
    }

    // What can't be relayed says so on the target's problem line and queues nothing of it.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("relayed");

        QTest::newRow("a folder that can't be read")
            << QByteArray("a") << QStringLiteral("missing")
            << QStringLiteral("Couldn't read “missing”.") << QStringList();
        QTest::newRow("a line break")
            << QByteArray("a\nb") << QStringLiteral("into")
            << QStringLiteral("Quillmere can't copy names with a line break.")
            << QStringList{QStringLiteral("fine")};
        QTest::newRow("a control character")
            << QByteArray("e\x1bx") << QStringLiteral("into")
            << QStringLiteral("Quillmere can't save “e<U+001B>x” under that name here.")
            << QStringList{QStringLiteral("fine")};
    }
    void refused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, folder);
        QFETCH(QString, problem);
        QFETCH(QStringList, relayed);
        remote(QStringLiteral("printf x > from/") + shellName(name) +
               QStringLiteral(" && printf fine > from/fine"));
        const QString decoded = RemoteText::decode(name);
        bring({decoded, QStringLiteral("fine")}, m_work + QLatin1Char('/') + folder);
        QCOMPARE(m_target->problem(), std::optional<QString>(problem));
        QCOMPARE(from().transfers().count(), relayed.size());
        settle(relayed.size());
        QCOMPARE(names(QStringLiteral("into")), relayed);
        QTRY_COMPARE(relayFolders(), QStringList());
    }

    // A line longer than sftp reads at once is refused before sftp starts: the tail past
    // sftp's cut, here a local shell command, never runs.
    void lineTooLong()
    {
        QTemporaryDir started;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(started.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        const QString marker = started.filePath(QStringLiteral("cut"));
        // sftp cuts after 2047 bytes: the tail begins with "!", its local shell escape.
        const QString start = QStringLiteral("get -p -r \"") + m_work + QStringLiteral("/from/");
        qsizetype room = 2047 - start.size();
        QString padding;
        while (room > 201) {
            const qsizetype part = room - 201 == 1 ? 199 : 200;
            padding += QString(part, QLatin1Char('p')) + QLatin1Char('/');
            room -= part + 1;
        }
        padding += QString(room - 1, QLatin1Char('q')) + QLatin1Char('/');
        QCOMPARE(start.size() + padding.size(), qsizetype(2047));
        const QString item = padding + QStringLiteral("!touch cut;#");
        makeRemote(QStringLiteral("from/") + item, "tail");

        bring({item});
        QCOMPARE(from().transfers().count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!from().transfers().at(0).isPending(), QuillmereTryMs);
        QCOMPARE(from().transfers().at(0).error.value_or(QString()),
                 QStringLiteral("Quillmere can't handle a path this long."));
        QVERIFY(!QFile::exists(marker));
        QVERIFY(transferBatches().isEmpty());
        QCOMPARE(to().transfers().count(), 0);
        from().clearFailed();
        QTRY_COMPARE(relayFolders(), QStringList());
    }

    // Names that mean something to sftp or a shell, and bytes that are not UTF-8, arrive as
    // they are.
    void namesAsTheyAre()
    {
        const QList<QByteArray> hostile{"quote\"d 'x'", "star*",       "[x]",
                                        "-dash",        "back\\slash", "{a,b}",
                                        "$(touch y)",   "ff\xffx",     "two  spaces "};
        QStringList decoded;
        QString script = QStringLiteral("cd from");
        for (const QByteArray &name : hostile) {
            script += QStringLiteral(" && printf %s ") + shellName(name) + QStringLiteral(" > ") +
                      shellName(name);
            decoded.append(RemoteText::decode(name));
        }
        remote(script);
        bring(decoded);
        settle(hostile.size());
        decoded.sort();
        QCOMPARE(names(QStringLiteral("into")), decoded);
        for (const QByteArray &name : hostile)
            QCOMPARE(remote(QStringLiteral("cat into/") + shellName(name)), name);
    }

    // Names inside a folder that are not UTF-8 arrive under their exact bytes, into a new
    // folder and merged into one the target has, where a file whose name only prints like one
    // of them (U+FFFD) stays as it was.
    void notUtf8Inside_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new folder") << false;
        QTest::newRow("merged beside a look-alike") << true;
    }
    void notUtf8Inside()
    {
        QFETCH(bool, existing);
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        const QByteArray odd("ff\xffx");
        const QString lookAlike = RemoteText::shown(RemoteText::decode(odd));
        remote(QStringLiteral("mkdir -p from/site/sub && printf odd > from/site/sub/") +
               shellName(odd) + QStringLiteral(" && printf plain > from/site/plain"));
        if (existing)
            remote(QStringLiteral("mkdir -p into/site/sub && printf look > into/site/sub/") +
                   shellName(lookAlike.toUtf8()));
        bring({QStringLiteral("site")});
        settle(1);
        QCOMPARE(contentOf(QStringLiteral("into/site/plain")), QStringLiteral("plain"));
        QCOMPARE(remote(QStringLiteral("cat into/site/sub/") + shellName(odd)), QByteArray("odd"));
        QStringList expected{RemoteText::decode(odd)};
        if (existing) {
            QCOMPARE(contentOf(QStringLiteral("into/site/sub/") + lookAlike),
                     QStringLiteral("look"));
            expected.append(lookAlike);
        }
        expected.sort();
        QCOMPARE(names(QStringLiteral("into/site/sub")), expected);
    }

    // A folder copied over the target's folder of its name is merged file by file, each
    // local file meeting the target file of its very name: a name of a backslash and three
    // digits, which sftp prints as it prints an escaped byte, is replaced through its
    // temporary name (a new file, not the old one written in place), and a name with that
    // byte beside it arrives as a file of its own.
    void folderOverFolderTakesNoNameForAnother()
    {
        settings().set(Settings::FilesExisting, ExistingFile::Replace);
        const QByteArray backslashed("caf\\351");
        const QByteArray accented("caf\xe9");
        remote(QStringLiteral("mkdir -p from/site into/site && printf new > ") +
               shellName("from/site/" + backslashed) + QStringLiteral(" && printf accent > ") +
               shellName("from/site/" + accented) + QStringLiteral(" && printf old > ") +
               shellName("into/site/" + backslashed));
        const QByteArray inode =
            remote(QStringLiteral("stat -c %i ") + shellName("into/site/" + backslashed));
        bring({QStringLiteral("site")});
        settle(1);
        QCOMPARE(remote(QStringLiteral("cat ") + shellName("into/site/" + backslashed)),
                 QByteArray("new"));
        QVERIFY(remote(QStringLiteral("stat -c %i ") + shellName("into/site/" + backslashed)) !=
                inode);
        QCOMPARE(remote(QStringLiteral("cat ") + shellName("into/site/" + accented)),
                 QByteArray("accent"));
        QStringList expected{RemoteText::decode(backslashed), RemoteText::decode(accented)};
        expected.sort();
        QCOMPARE(names(QStringLiteral("into/site")), expected);
    }

    // A name of 255 "*" (four characters each on a batch line) is copied: its temporary
    // name's line stays short. So is a folder of many items with such a name among them,
    // fetched and sent whole where the lines of its items can't carry it.
    void longNames_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a file") << false;
        QTest::newRow("a folder of many items") << true;
    }
    void longNames()
    {
        QFETCH(bool, folder);
        const QString longName(255, u'*');
        QStringList expected{longName};
        if (folder) {
            QString script = QStringLiteral("mkdir from/site && cd from/site");
            for (int n = 0; n < 40; ++n) {
                script += QStringLiteral(" && printf f%1 > f%1").arg(n);
                expected.append(QStringLiteral("f%1").arg(n));
            }
            remote(script + QStringLiteral(" && printf long > ") + Shell::quoted(longName));
        } else {
            makeRemote(QStringLiteral("from/") + longName, "long");
        }
        bring({folder ? QStringLiteral("site") : longName});
        settle(1);
        const QString arrived = folder ? QStringLiteral("into/site") : QStringLiteral("into");
        expected.sort();
        QCOMPARE(names(arrived), expected);
        QCOMPARE(contentOf(arrived + QLatin1Char('/') + longName), QStringLiteral("long"));
    }
};

QUILLMERE_TEST_GUILESS_MAIN_SHARDED(TestRelays)
#include "tst_relays.moc"
