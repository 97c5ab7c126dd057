/*
 * Builds a small folder on a test sshd before every test, opens it in a FileBrowser and reads the
 * result back through RemoteFileModel's item-model interface. The tests act on the browser
 * (expanding folders, closing) or on the settings, filter and sort, then look at the model's rows,
 * so they check that the model follows its source. Changes are mostly awaited with QTRY checks,
 * which keep the event loop running until the rows fit. The size and date tests call static text
 * functions and need neither rows nor server. Teardown goes from the watcher to the watched:
 * tester, model, browser, settings.
 */
#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "ProcessRun.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "files/FileBrowser.h"
#include "files/RemoteFileModel.h"
#include "model/PrefKeys.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The server list's model over a real browser on the fixture's sshd: the rows of a folder,
// expanded folders as branches, the server side's hidden-files and folders-first settings,
// the filter and the sort, always checked by the model tester.
class TestRemoteFileModel : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    BrowserSockets m_sockets;
    // The order of these members matters: browser and model are both handed the settings, and the
    // model is handed the browser. Members are destroyed in reverse order, so each one goes before
    // what it was given.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<FileBrowser> m_browser;
    std::unique_ptr<RemoteFileModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Absolute path on the server without a trailing slash. It is set once in initTestCase, while
    // init deletes and rebuilds the folder itself.
    QString m_work;

    // Valid only between init and cleanup, as it dereferences m_settings.
    Defaults &settings() { return m_settings->defaults(); }

    // The names of the rows under parent, in order.
    QStringList names(const QModelIndex &parent = {}) const
    {
        // Goes through index() and data() as a view would, so the list has the model's own row
        // order. The default, invalid parent stands for the top level.
        QStringList list;
        for (int row = 0; row < m_model->rowCount(parent); ++row)
            list.append(m_model->index(row, 0, parent).data().toString());
        return list;
    }

    // Finds the row by its id, then takes the cell in the wanted column under the same parent. The
    // id is the path relative to the shown folder, such as "sub/inner.txt". An id that isn't there
    // gives an invalid index and so an empty text, the same as a folder's empty size; compare
    // names() first where that matters.
    QString cell(const QString &id, int column) const
    {
        const QModelIndex first = m_model->indexOf(id);
        return m_model->index(first.row(), column, first.parent()).data().toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes QtTest skip the test functions, so none of them runs
        // without sockets or a server.
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/model");
    }

    void init()
    {
        m_sshd.usePrograms();
        // /bin/false prints nothing and exits with a failure, so as the askpass program it can't
        // leave a test waiting for somebody to type a password.
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        // Made anew for each data row too, because settingsFilterAndSort changes two of the
        // settings.
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        // Makes seven top-level names: two folders or links to folders (sub, tosub), a link to a
        // file (toa), three files (a.txt of 3 bytes, big.bin of 2500, Zed of 0) and the hidden
        // .dot. The tests count on these names and sizes. The path is the same each time, hence
        // the rm first, and the && chain lets any failing step show in the exit code checked
        // below.
        const QString script =
            QStringLiteral("rm -rf %1 && mkdir -p %1/sub/deeper && cd %1 && printf abc > a.txt && "
                           "head -c 2500 /dev/zero > big.bin && touch .dot Zed && "
                           "echo x > sub/inner.txt && ln -s sub tosub && ln -s a.txt toa")
                .arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.ssh(script).exitCode, 0);
        m_browser = m_sockets.browser(m_sshd, settings());
        m_model = std::make_unique<RemoteFileModel>(m_browser.get(), settings());
        // Attached while the model is still empty, so the arrival of the first rows is checked as
        // well as later changes.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The lambda holds its own copy of the path and so doesn't reach into the test object.
        const QString work = m_work;
        awaitTask(m_browser->start([work]() -> std::optional<QString> { return work; }));
        QCOMPARE(m_browser->path(), m_work);
        // Seven names less the hidden .dot. Waiting here means every test starts with a filled
        // model.
        QTRY_COMPARE(m_model->rowCount(), 6);
    }

    void cleanup()
    {
        // The tester watches the model and the model watches the browser, so they go in this
        // order, before the browser is closed.
        m_tester.reset();
        m_model.reset();
        // browserGone has already closed and dropped the browser, so it can be null here.
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
        m_settings.reset();
    }

    // Zed comes before a.txt because names are compared with upper-case letters ahead of
    // lower-case ones.
    void rowsOfAFolder()
    {
        // Folders and links to folders first, then the rest by name; the dot file hidden.
        QCOMPARE(names(), (QStringList{QStringLiteral("sub"), QStringLiteral("tosub"),
                                       QStringLiteral("Zed"), QStringLiteral("a.txt"),
                                       QStringLiteral("big.bin"), QStringLiteral("toa")}));
        QCOMPARE(cell(QStringLiteral("a.txt"), RemoteFileModel::SizeColumn),
                 QStringLiteral("3 bytes"));
        // Compared with sizeText itself: what matters here is that the cell passes on the listed
        // 2500 bytes, while sizes() checks the wording.
        QCOMPARE(cell(QStringLiteral("big.bin"), RemoteFileModel::SizeColumn),
                 RemoteFileModel::sizeText(2500));
        QCOMPARE(cell(QStringLiteral("sub"), RemoteFileModel::SizeColumn), QString());
        // The kind of a link depends on where it leads: tosub leads to a folder and says so, toa
        // leads to a file and is just a link.
        QCOMPARE(cell(QStringLiteral("sub"), RemoteFileModel::KindColumn),
                 QStringLiteral("Folder"));
        QCOMPARE(cell(QStringLiteral("tosub"), RemoteFileModel::KindColumn),
                 QStringLiteral("Link to Folder"));
        QCOMPARE(cell(QStringLiteral("toa"), RemoteFileModel::KindColumn), QStringLiteral("Link"));
        // The files were made moments ago, so there is no fixed text to compare with.
        QVERIFY(!cell(QStringLiteral("a.txt"), RemoteFileModel::ModifiedColumn).isEmpty());
        // Folders can be expanded before their rows are there; files can't.
        QVERIFY(m_model->hasChildren(m_model->indexOf(QStringLiteral("sub"))));
        QVERIFY(m_model->hasChildren(m_model->indexOf(QStringLiteral("tosub"))));
        QVERIFY(!m_model->hasChildren(m_model->indexOf(QStringLiteral("toa"))));
        // No rows yet, although hasChildren() said yes above: this pair lets a view offer to
        // expand a folder that hasn't been listed.
        QCOMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 0);
    }

    // An expanded folder holds its rows as a branch; collapsing takes them away.
    void expandedFolders()
    {
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 2);
        // Looked up again after the rows have arrived, since a plain QModelIndex isn't meant to be
        // kept across changes to the model.
        const QModelIndex sub = m_model->indexOf(QStringLiteral("sub"));
        QCOMPARE(names(sub), (QStringList{QStringLiteral("deeper"), QStringLiteral("inner.txt")}));
        const QModelIndex inner = m_model->indexOf(QStringLiteral("sub/inner.txt"));
        QCOMPARE(inner.parent(), sub);
        QCOMPARE(m_model->file(inner).parent, QStringLiteral("sub"));

        // The folder "deeper" is empty, so there is no row count to wait for; the browser's
        // opened() tells when it is expanded.
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub/deeper"))));
        QTRY_VERIFY(m_browser->opened().contains(QStringLiteral("sub/deeper")));
        QTRY_COMPARE(m_model->indexOf(QStringLiteral("sub/deeper")).parent(),
                     m_model->indexOf(QStringLiteral("sub")));

        // The same toggle collapses an open folder. The rows below it must go, and their ids with
        // them, "deeper" included although it was open itself.
        m_browser->toggle(m_model->file(m_model->indexOf(QStringLiteral("sub"))));
        QTRY_COMPARE(m_model->rowCount(m_model->indexOf(QStringLiteral("sub"))), 0);
        QVERIFY(!m_model->indexOf(QStringLiteral("sub/inner.txt")).isValid());
    }

    void settingsFilterAndSort_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("foldersFirst");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        // The dot file sorts before Zed but stays behind the folders, and tosub counts as a folder
        // here.
        QTest::newRow("hidden shown")
            << true << true << QString() << 0 << int(Qt::AscendingOrder)
            << QStringList{"sub", "tosub", ".dot", "Zed", "a.txt", "big.bin", "toa"};
        QTest::newRow("folders not first")
            << false << false << QString() << 0 << int(Qt::AscendingOrder)
            << QStringList{"Zed", "a.txt", "big.bin", "sub", "toa", "tosub"};
        // An upper-case "T" finds the lower-case t in a.txt, toa and tosub; sub, Zed and big.bin
        // have none.
        QTest::newRow("filter ignores case")
            << false << false << QStringLiteral("T") << 0 << int(Qt::AscendingOrder)
            << QStringList{"a.txt", "toa", "tosub"};
        // A link's listed size is the length of its target's text: toa has 5 for "a.txt", tosub
        // has 3 for "sub". That ties tosub with the 3 bytes of a.txt, and the tie stays in name
        // order even when descending. The folder sub sorts by its listed size too, though its cell
        // shows none.
        QTest::newRow("largest first")
            << false << false << QString() << int(RemoteFileModel::SizeColumn)
            << int(Qt::DescendingOrder)
            << QStringList{"sub", "big.bin", "toa", "a.txt", "tosub", "Zed"};
        QTest::newRow("kind has no order: name stays")
            << false << false << QString() << int(RemoteFileModel::KindColumn)
            << int(Qt::DescendingOrder)
            << QStringList{"Zed", "a.txt", "big.bin", "sub", "toa", "tosub"};
    }
    void settingsFilterAndSort()
    {
        QFETCH(bool, hidden);
        QFETCH(bool, foldersFirst);
        QFETCH(QString, filter);
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QFETCH(QStringList, names);
        // Set while the model is already showing rows, so the model has to take up a changed
        // setting by itself.
        settings().set(Prefs::FilesHiddenServer, hidden);
        settings().set(Prefs::FilesFoldersFirstServer, foldersFirst);
        m_model->setFilter(filter);
        m_model->sort(sortColumn, Qt::SortOrder(order));
        // this-> is needed because QFETCH declares a local variable called names, which hides the
        // method.
        QTRY_COMPARE(this->names(), names);
    }

    // Closing the browser's window takes the rows away with it.
    void browserGone()
    {
        awaitTask(m_browser->close());
        m_browser.reset();
        // Checked without waiting: the rows must be gone as soon as the browser's destructor has
        // returned. The tester is still attached and sees them go.
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY(!m_model->browser());
    }

    // Units step by 1000, not 1024, with one decimal kept even when it is zero (7.0 TB). Below
    // 1000 the plain count is shown, with a singular for 1.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("under a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("kilobytes") << qint64(1500) << "1.5 kB";
        QTest::newRow("megabytes") << qint64(3'200'000) << "3.2 MB";
        QTest::newRow("terabytes") << qint64(7'000'000'000'000) << "7.0 TB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(RemoteFileModel::sizeText(bytes), text);
    }

    // Listed times are known to the minute: no locale's short form shows seconds for them,
    // the C locale's "HH:mm:ss" included.
    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dayOnly");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C" << false << "5 Mar 2024 14:07";
        QTest::newRow("C, day only") << "C" << true << "5 Mar 2024";
        QTest::newRow("English") << "en_US" << false << "3/5/24 2:07 PM";
        QTest::newRow("German") << "de_DE" << false << "05.03.24 14:07";
        QTest::newRow("Finnish") << "fi_FI" << false << "5.3.2024 14.07";
    }
    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(bool, dayOnly);
        QFETCH(QString, text);
        // A default-constructed QLocale is a copy of the current default, kept here to be put
        // back.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        RemoteFile file;
        file.modified = RemoteFile::distantPast();
        // The distant past stands for a time that isn't known and shows as nothing.
        QCOMPARE(RemoteFileModel::dateText(file), QString());
        // An exact time too shows to the minute: the list has one form for all its dates.
        file.modified = dayOnly ? QDateTime(QDate(2024, 3, 5), QTime(0, 0))
                                : QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        file.dayOnly = dayOnly;
        const QString shown = RemoteFileModel::dateText(file);
        // Put back before the comparison, because a failing QCOMPARE returns from the function at
        // once and the default locale is shared by the whole process.
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestRemoteFileModel)
#include "tst_remotefilemodel.moc"
