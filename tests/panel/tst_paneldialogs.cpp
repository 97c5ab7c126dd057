/*
 * Drives the panel's dialogs through the state they follow: a test puts a request into
 * PanelRequests or FilePanelState, fetches the dialog that PanelDialogs made for it, and works its
 * fields and buttons by object name or title. It then expects the request to be cleared as soon as
 * the button is clicked, while the dialog itself may go a little later. Outcomes are read from the
 * two lists, the disk, the store and a shell on the server. init builds the browser, the temporary
 * folder, the store and the window anew for each data row, and cleanup takes them down in an order
 * that matters. Text for a field is set before its request, because the dialog is made from both.
 */
#include "AwaitTask.h"
#include "PanelOnSshd.h"
#include "ProcessRun.h"
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "kit/AppLanguage.h"
#include "model/HostStore.h"
#include "panel/FilePanelState.h"
#include "panel/PanelRequests.h"
#include "panel/PanelSearch.h"
#include "panel/ui/PanelDialogs.h"
#include "panel/ui/PermissionsSheet.h"
#include "platform/Defaults.h"
#include "platform/Shell.h"
#include "platform/TildePath.h"
#include "transfers/TransferSettings.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

// A file panel's dialogs on the offscreen platform, over a real browser on the fixture's sshd
// and a local list of a temporary folder: what each shows, what its buttons do on the server
// and on the local disk, and that a newer request replaces a pending dialog.
class TestPanelDialogs : public QObject, protected PanelOnSshd {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_localDir;
    std::unique_ptr<LocalBrowser> m_local;
    std::unique_ptr<HostStore> m_store;
    std::unique_ptr<QWidget> m_window;
    // These three are built in init on top of m_window, and nothing here deletes them by hand.
    // They are valid only between init and cleanup; in between tests they dangle.
    FilePanelState *m_state = nullptr;
    PanelRequests *m_requests = nullptr;
    PanelDialogs *m_dialogs = nullptr;

    // Only joins the path and doesn't check that the file exists, so it also serves for names that
    // should be gone. m_localDir must already be made.
    QString localPath(const QString &name) const { return m_localDir->filePath(name); }

    // Asks the server's own shell instead of the browser, so a stale or early listing can't decide
    // the answer. The name is taken relative to m_work and quoted; any exit code other than 0
    // counts as absent.
    bool onServer(const QString &name)
    {
        return m_sshd
                   .asTestUser(
                       QStringLiteral("test -e %1").arg(Shell::quoted(m_work + u'/' + name)))
                   .exitCode == 0;
    }

    // Finds a button by object name at any depth. Null comes back for a null dialog or an unknown
    // name, so callers that click the result at once rely on the button being there.
    static QPushButton *button(QDialog *dialog, const QString &name)
    {
        return dialog ? dialog->findChild<QPushButton *>(name) : nullptr;
    }

    // A message box's buttons are found by their visible text, which must match exactly. The cast
    // gives null if the match is some other kind of button.
    static QPushButton *buttonTitled(QMessageBox *box, const QString &title)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == title)
                return qobject_cast<QPushButton *>(b);
        }
        return nullptr;
    }

    // The marker text keeps a missing label apart from an empty one, so a failed comparison shows
    // which it was. The dialog itself must not be null.
    static QString labelText(QDialog *dialog, const QString &name)
    {
        const auto *label = dialog->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // The row of the server list or the local list by name.
    RemoteFile serverRow(const QString &name) const
    {
        for (const RemoteFile &row : m_browser->files()) {
            if (row.name == name)
                return row;
        }
        // No match gives a default row. Callers tell it by its empty name, as deleteAlert does
        // when it waits for a row to leave the list.
        return {};
    }
    RemoteFile localRow(const QString &name) const
    {
        for (const RemoteFile &row : m_local->files()) {
            if (row.name == name)
                return row;
        }
        return {};
    }

    // Searches a side's subfolders for text as the filter line does, until results land.
    bool searched(PanelSide side, const QString &text)
    {
        // Text and depth are both set before filterDone, so that the search runs with the two of
        // them in place.
        m_state->setFilter(side, text);
        m_state->setDeep(side, true);
        m_state->filterDone(side);
        // Not searching is also true before a search has begun, so results must be present as well
        // before the wait ends.
        return QTest::qWaitFor(
            [&] { return !m_state->search().searching(side) && m_state->search().results(side); },
            QuillmereTryMs);
    }

    // Lists ids, not bare names: a search result reads as "deep/inner/needle.txt". Sorting makes
    // the comparison independent of the order in which results land, and absent results read as an
    // empty list.
    static QStringList names(const std::optional<QList<RemoteFile>> &rows)
    {
        QStringList list;
        for (const RemoteFile &row : rows.value_or(QList<RemoteFile>()))
            list.append(row.id());
        list.sort();
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The English forms of the texts with a count.
        {
            // The temporary settings live only for this block, while the installed language is
            // needed by all later tests, for example for "Delete 3 items from the server?".
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        // One server is shared by all the tests; init empties the work folder between them, so no
        // test sees another's files.
        startServer(QStringLiteral("dialogs"));
    }

    void init()
    {
        // Comes before everything that is handed settings(): the browsers, the store, the state
        // and the requests must all share the fresh ones.
        freshSettings();
        // Removing the folder first clears whatever the previous row created, renamed or deleted.
        // The steps are joined with &&, so a failed one stops the rest.
        madeOnServer(QStringLiteral("rm -rf %1 && mkdir -p %1/deep/inner && cd %1 && "
                                    "touch a.txt b.txt c.txt deep/inner/needle.txt"));
        m_browser = m_sockets.browser(m_sshd, settings());
        // The task gets its own copy of the path; naming m_work inside the lambda would capture
        // the test object instead.
        const QString work = m_work;
        awaitTask(m_browser->start([work]() -> std::optional<QString> { return work; }));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);

        m_localDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_localDir->isValid());
        QVERIFY(QDir().mkpath(localPath(QStringLiteral("box"))));
        QVERIFY(QDir().mkpath(localPath(QStringLiteral("deep/inner"))));
        for (const QString &name :
             {QStringLiteral("box/inner.txt"), QStringLiteral("deep/inner/needle.txt"),
              QStringLiteral("x.txt")}) {
            QFile file(localPath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_local = std::make_unique<LocalBrowser>(m_localDir->path(), settings());
        // Three rows are box, deep and x.txt; the nested files aren't counted. The list fills in
        // asynchronously, and localRow would find nothing before this.
        QTRY_COMPARE(m_local->files().size(), 3);
        m_store = std::make_unique<HostStore>(settings());

        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        PanelInputs inputs;
        // The state gets plain pointers, so the browser and the local list have to outlive it.
        // cleanup keeps to that.
        inputs.browser = m_browser.get();
        inputs.local = m_local.get();
        inputs.showLocal = true;
        m_state = new FilePanelState(inputs, settings(), m_window.get());
        m_requests = new PanelRequests(*m_state, settings(), m_store.get(), m_window.get());
        // The views are left at their defaults, with no sync sheet among them; sync() relies on
        // this to see that none opens.
        m_dialogs = new PanelDialogs(*m_requests, PanelViews(), m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, because the state, the requests and the dialogs built on it still
        // point to the store, the local list and the browser. The temporary folder is removed from
        // the disk only after the list that shows it is gone.
        m_window.reset();
        m_store.reset();
        m_local.reset();
        m_localDir.reset();
        dropBrowser();
    }

    // The naming alert's texts, and its button carrying out what was typed on either list;
    // the browsers check the name.
    void naming_data()
    {
        // An empty "renamed" means a new item, otherwise it is the row to rename. A row fills
        // either "made", the name expected afterwards, or "problem", the refusal expected from the
        // list, and leaves the other empty.
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("problem");

        const QString refused = QStringLiteral("A name can't be empty or have a slash in it.");
        QTest::newRow("local folder, empty name")
            << false << QString() << true << QString() << "New Folder"
            << "Local"
            << "Create" << QString() << refused;
        // The leading spaces are typed but not kept: "  notes.md" has to end up as "notes.md".
        QTest::newRow("local file") << false << QString() << false << "  notes.md"
                                    << "New File"
                                    << "Local"
                                    << "Create"
                                    << "notes.md" << QString();
        // The folder flag is true here although x.txt is a file; with a file in the request the
        // title is still "Rename", so the flag doesn't decide it.
        QTest::newRow("local rename") << false << "x.txt" << true << "y.txt"
                                      << "Rename"
                                      << "Local"
                                      << "Rename"
                                      << "y.txt" << QString();
        QTest::newRow("server folder") << true << QString() << true << "made"
                                       << "New Folder"
                                       << "Fixture"
                                       << "Create"
                                       << "made" << QString();
        QTest::newRow("server rename") << true << "a.txt" << true << "z.txt"
                                       << "Rename"
                                       << "Fixture"
                                       << "Rename"
                                       << "z.txt" << QString();
        QTest::newRow("server file with a slash") << true << QString() << false << "a/b"
                                                  << "New File"
                                                  << "Fixture"
                                                  << "Create" << QString() << refused;
    }

    void naming()
    {
        QFETCH(bool, server);
        QFETCH(QString, renamed);
        QFETCH(bool, folder);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, action);
        QFETCH(QString, made);
        QFETCH(QString, problem);

        // Taken before the request so that a refused name can be shown to have left the folder as
        // it was. entryList sorts by name by default, so two listings compare directly.
        const QStringList localBefore =
            QDir(m_localDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        PanelRequests::Naming request{QUuid::createUuid(), server, std::nullopt, folder};
        // Leaving the file unset is what makes the request one for a new item.
        if (!renamed.isEmpty())
            request.file = server ? serverRow(renamed) : localRow(renamed);
        // The name goes in before the request: setNaming makes the dialog at once, and its field
        // has to open with this text.
        m_requests->setName(renamed);
        m_requests->setNaming(request);
        QDialog *dialog = m_dialogs->namingDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(labelText(dialog, QStringLiteral("title")), title);
        QCOMPARE(labelText(dialog, QStringLiteral("message")), message);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        QVERIFY(field);
        QCOMPARE(field->text(), renamed);
        // Both the field and the request's name are emptied, so the commit can carry only what is
        // typed next. This matters most in the empty-name row, where keyClicks sends no key at all
        // and would leave an old name standing.
        field->clear();
        m_requests->setName(QString());
        QTest::keyClicks(field, typed);
        QPushButton *commit = button(dialog, QStringLiteral("commit"));
        QVERIFY(commit);
        QCOMPARE(commit->text(), action);
        commit->click();
        // The request must be gone within the click itself, so this check doesn't wait; the
        // dialog's own removal is allowed to take some turns of the event loop.
        QVERIFY(!m_requests->naming());
        QTRY_VERIFY(!m_dialogs->namingDialog());

        // The refusal appears as the list's problem after the dialog has closed. The server's
        // answer gets the longer time limit, since it may need a round trip.
        if (!problem.isEmpty()) {
            if (server)
                QTRY_COMPARE_WITH_TIMEOUT(m_browser->problem().value_or(QString()), problem,
                                          QuillmereTryMs);
            else
                QTRY_COMPARE(m_local->problem().value_or(QString()), problem);
            // Checked for server rows too: a refused name on the server must not touch the local
            // folder either.
            QCOMPARE(QDir(m_localDir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     localBefore);
            return;
        }
        if (server) {
            // The listing is awaited first and the server asked second, so the new name has to be
            // both shown and really there. After a rename the old name must be gone, which tells a
            // move from a copy.
            QTRY_VERIFY_WITH_TIMEOUT(serverRow(made).name == made, QuillmereTryMs);
            QVERIFY(onServer(made));
            if (!renamed.isEmpty())
                QVERIFY(!onServer(renamed));
        } else {
            QTRY_VERIFY(localRow(made).name == made);
            QVERIFY(QFileInfo::exists(localPath(made)));
            if (!renamed.isEmpty())
                QVERIFY(!QFileInfo::exists(localPath(renamed)));
        }
    }

    // The name field of a rename opens with the name before its extension selected, so that
    // typing keeps the extension; a folder's name, a name without an extension or one that
    // begins with a dot is selected whole, and so is the text of a new item.
    void namingSelects_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        // The kind is stored as an int and cast back in the test. "folderLink" matters for links
        // only: it says whether the link leads to a folder.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folderLink");
        QTest::addColumn<QString>("selected");
        const int file = int(RemoteFile::Kind::File);
        const int folder = int(RemoteFile::Kind::Folder);
        const int link = int(RemoteFile::Kind::Link);
        QTest::newRow("server file") << true << true << "a.txt" << file << false << "a";
        // The last dot is the one that counts: "report.tar.gz" selects "report.tar" and leaves
        // ".gz" outside.
        QTest::newRow("two extensions")
            << false << true << "report.tar.gz" << file << false << "report.tar";
        QTest::newRow("no extension") << false << true << "notes" << file << false << "notes";
        // A dot at the very end still splits the name, with nothing after it, so "draft" is
        // selected without the dot.
        QTest::newRow("ends in a dot") << false << true << "draft." << file << false << "draft";
        QTest::newRow("dot file") << true << true << ".bashrc" << file << false << ".bashrc";
        // The leading dot wins over the later one: ".config.json" is selected whole, not as
        // ".config".
        QTest::newRow("dot file with an extension")
            << false << true << ".config.json" << file << false << ".config.json";
        QTest::newRow("folder") << true << true << "photos.2024" << folder << false
                                << "photos.2024";
        // A link follows what it leads to. "site.old" leads to a folder and is selected whole,
        // while "run.sh" below leads to a file and gives "run".
        QTest::newRow("link to a folder")
            << false << true << "site.old" << link << true << "site.old";
        QTest::newRow("link to a file") << false << true << "run.sh" << link << false << "run";
        QTest::newRow("new item with a proposed name")
            << false << false << "untitled.txt" << file << false << "untitled.txt";
    }

    void namingSelects()
    {
        QFETCH(bool, server);
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, folderLink);
        QFETCH(QString, selected);

        // The request's own folder flag is false in all rows, so the selection has to come from
        // the kind and folderLink of the row in the request.
        PanelRequests::Naming request{QUuid::createUuid(), server, std::nullopt, false};
        if (rename) {
            // The row is made up and needs no file behind it, because the dialog is only opened
            // and then cancelled.
            RemoteFile row;
            row.name = name;
            row.kind = RemoteFile::Kind(kind);
            row.folderLink = folderLink;
            request.file = row;
        }
        m_requests->setName(name);
        m_requests->setNaming(request);
        QDialog *dialog = m_dialogs->namingDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        QVERIFY(field);
        QCOMPARE(field->text(), name);
        // selectionStart is -1 when nothing is selected, so this also fails if the field opens
        // without a selection.
        QCOMPARE(field->selectionStart(), 0);
        QCOMPARE(field->selectedText(), selected);
        button(dialog, QStringLiteral("cancel"))->click();
        QTRY_VERIFY(!m_dialogs->namingDialog());
        QVERIFY(!m_requests->naming());
    }

    // An expanded local folder is collapsed before it takes its new name: no listing under
    // the old name is left open.
    void renameExpandedLocalFolder()
    {
        // Keeps a copy of the row as it was before the rename; the same copy is used to expand the
        // folder and to rename it.
        const RemoteFile box = localRow(QStringLiteral("box"));
        m_local->toggle(box);
        // The children arrive later than the toggle, so they are awaited. Without them the rename
        // would be tried on a folder whose listing isn't open yet.
        QTRY_VERIFY(m_local->children().contains(QStringLiteral("box")));
        QVERIFY(m_local->opened().contains(QStringLiteral("box")));

        m_requests->setName(QStringLiteral("crate"));
        // Commits without a dialog: the new name is read from the requests, so setName has to come
        // first.
        m_requests->commitName({QUuid::createUuid(), false, box, true});
        QTRY_VERIFY(localRow(QStringLiteral("crate")).name == QStringLiteral("crate"));
        // Nothing at all may remain open, neither under "box" nor under "crate".
        QVERIFY(m_local->opened().isEmpty());
        QVERIFY(!m_local->children().contains(QStringLiteral("box")));
        QVERIFY(QFileInfo::exists(localPath(QStringLiteral("crate/inner.txt"))));
        QVERIFY(!QFileInfo::exists(localPath(QStringLiteral("box"))));
    }

    // Renaming a row that a subfolder search found searches again: the old name is no longer
    // among the results.
    void renameSearchRow_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("local") << false;
        QTest::newRow("server") << true;
    }

    void renameSearchRow()
    {
        QFETCH(bool, server);
        const PanelSide side = server ? PanelSide::Server : PanelSide::Local;
        QVERIFY(searched(side, QStringLiteral("needle")));
        const std::optional<QList<RemoteFile>> found = m_state->search().results(side);
        QCOMPARE(names(found), QStringList{QStringLiteral("deep/inner/needle.txt")});
        // The count is read before the rename so that a new search can be told from the old one,
        // whose results may still be showing.
        const int before = m_state->search().searches(side);

        // The new name still contains "needle", so the repeated search finds the file again. Only
        // the last part of the path changes; the file stays in deep/inner.
        m_requests->setName(QStringLiteral("needles.txt"));
        m_requests->commitName({QUuid::createUuid(), server, found->first(), true});
        // Waits for a further search to be counted, then for its results.
        QTRY_VERIFY_WITH_TIMEOUT(m_state->search().searches(side) > before, QuillmereTryMs);
        QTRY_COMPARE_WITH_TIMEOUT(names(m_state->search().results(side)),
                                  QStringList{QStringLiteral("deep/inner/needles.txt")},
                                  QuillmereTryMs);
    }

    // The delete alert names one row or counts several; Delete deletes them on the server,
    // Cancel nothing.
    void deleteAlert_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The longer message is expected as soon as one of the rows is a folder: "three" has two
        // files and deep, and still warns about the folder's contents.
        const QString files = QStringLiteral("This can't be undone.");
        const QString folders =
            QStringLiteral("This can't be undone. A folder goes with everything in it.");
        QTest::newRow("one") << QStringList{QStringLiteral("a.txt")} << true
                             << "Delete “a.txt” from the server?" << files;
        QTest::newRow("one folder") << QStringList{QStringLiteral("deep")} << true
                                    << "Delete “deep” from the server?" << folders;
        QTest::newRow("three") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                              QStringLiteral("deep")}
                               << true << "Delete 3 items from the server?" << folders;
        QTest::newRow("cancelled") << QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}
                                   << false << "Delete 2 items from the server?" << files;
    }

    void deleteAlert()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, confirmed);
        QFETCH(QString, title);
        QFETCH(QString, message);

        QList<RemoteFile> items;
        for (const QString &name : rows)
            items.append(serverRow(name));
        // An empty list stands for no request, which is why deleting() is checked with isEmpty
        // after the click.
        m_requests->setDeleting(items);
        QMessageBox *box = m_dialogs->deleteBox();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), message);
        QPushButton *remove = buttonTitled(box, QStringLiteral("Delete"));
        QPushButton *cancel = buttonTitled(box, QStringLiteral("Cancel"));
        QVERIFY(remove && cancel);
        QCOMPARE(box->buttonRole(remove), QMessageBox::DestructiveRole);
        QCOMPARE(box->buttonRole(cancel), QMessageBox::RejectRole);
        // Cancel is the default button, so that pressing Enter out of habit deletes nothing.
        QCOMPARE(box->defaultButton(), cancel);

        (confirmed ? remove : cancel)->click();
        QVERIFY(m_requests->deleting().isEmpty());
        QTRY_VERIFY(!m_dialogs->deleteBox());
        if (confirmed) {
            // An empty name means that serverRow no longer finds the row. The files themselves are
            // then looked up on the server, and a failure names the one that is left.
            QTRY_VERIFY_WITH_TIMEOUT(serverRow(rows.first()).name.isEmpty(), QuillmereTryMs);
            for (const QString &name : rows)
                QVERIFY2(!onServer(name), qPrintable(name));
        } else {
            for (const QString &name : rows)
                QVERIFY2(onServer(name), qPrintable(name));
        }
    }

    // A favourite is stored with the local list's folder, shown or hidden, or with none.
    void favorite_data()
    {
        // "pressed" is the object name of the button to click, and "withLocal" says whether the
        // stored favourite should carry the local folder.
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("withLocal");
        QTest::newRow("shown, with folder")
            << int(Settings::LocalFiles::Side) << "addWithLocal" << true;
        QTest::newRow("hidden, with folder")
            << int(Settings::LocalFiles::Off) << "addWithLocal" << true;
        QTest::newRow("shown, without") << int(Settings::LocalFiles::Above) << "add" << false;
    }

    void favorite()
    {
        QFETCH(int, shown);
        const auto placement = Settings::LocalFiles(shown);
        QFETCH(QString, pressed);
        QFETCH(bool, withLocal);
        // The placement is changed through the settings alone, and the state must follow at once:
        // localShown is true for Side and Above and false for Off.
        settings().set(Settings::FilesLocal, placement);
        QCOMPARE(m_state->localShown(), placement != Settings::LocalFiles::Off);

        m_requests->setFavoriteName(QStringLiteral("dialogs"));
        m_requests->setNewFavorite(m_work);
        QDialog *dialog = m_dialogs->favoriteDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add to Favorites"));
        // The message has two lines, the server path and the local folder in its abbreviated form.
        // It is the same in all rows, so the folder is offered even while the local list is
        // hidden.
        QCOMPARE(labelText(dialog, QStringLiteral("message")),
                 m_work + QStringLiteral("\nLocal: ") + TildePath::abbreviate(m_local->folder()));
        QCOMPARE(button(dialog, QStringLiteral("addWithLocal"))->text(),
                 QStringLiteral("Add with the Local Folder"));
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        QCOMPARE(field->text(), QStringLiteral("dialogs"));
        // The proposed name starts selected: typed text replaces it unless the user moves on.
        QVERIFY(field->hasSelectedText());
        // End drops the selection and puts the cursor after "dialogs", so typing " here" gives
        // "dialogs here" instead of replacing the name.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral(" here"));

        button(dialog, pressed)->click();
        QVERIFY(!m_requests->newFavorite());
        QTRY_VERIFY(!m_dialogs->favoriteDialog());
        // Favourites are kept per host. The store was built on fresh settings, so exactly one
        // means that the click stored it once.
        const QList<Favorite> stored = m_store->favorites(m_browser->host().id);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().path, m_work);
        QCOMPARE(stored.first().name, QStringLiteral("dialogs here"));
        // The folder is stored in its abbreviated form, not as the full path; with the plain "add"
        // button there must be no value at all.
        QCOMPARE(stored.first().local, withLocal
                                           ? std::optional(TildePath::abbreviate(m_local->folder()))
                                           : std::nullopt);
    }

    // The permissions sheet starts at the first row's mode, or at 644 when that can't be read.
    void permissionsStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("start");
        // The first character is the type, then each group of three gives one octal digit: rwx is
        // 7, r-x is 5 and --- is 0, so 0750. The leading 0 makes the literal octal in C++ as well.
        QTest::newRow("folder") << "drwxr-x---" << 0750;
        QTest::newRow("file") << "-rw-r-----" << 0640;
        QTest::newRow("unreadable") << "?" << 0644;
        QTest::newRow("empty") << "" << 0644;
    }

    void permissionsStart()
    {
        QFETCH(QString, mode);
        QFETCH(int, start);
        // A real row with only its mode text replaced. It stays the folder deep even for
        // "-rw-r-----", so the start value has to come from the text.
        RemoteFile row = serverRow(QStringLiteral("deep"));
        row.mode = mode;
        const PanelRequests::PermissionsRequest request{QUuid::createUuid(), true, {row}};
        m_requests->setPermissionsFor(request);
        PermissionsSheet *sheet = m_dialogs->permissionsSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->edit().value(), start);
        sheet->cancelButton()->click();
        QVERIFY(!m_requests->permissionsFor());
        QTRY_VERIFY(!m_dialogs->permissionsSheet());
    }

    // Apply hands the change to the list of the rows.
    void permissionsApply_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("local") << false;
        QTest::newRow("server") << true;
    }

    void permissionsApply()
    {
        QFETCH(bool, server);
        const RemoteFile row =
            server ? serverRow(QStringLiteral("a.txt")) : localRow(QStringLiteral("x.txt"));
        m_requests->setPermissionsFor(
            PanelRequests::PermissionsRequest{QUuid::createUuid(), server, {row}});
        PermissionsSheet *sheet = m_dialogs->permissionsSheet();
        QVERIFY(sheet);
        // Emptied first, since typing would otherwise add to the mode that the sheet opened with.
        sheet->numberField()->clear();
        QTest::keyClicks(sheet->numberField(), QStringLiteral("600"));
        sheet->applyButton()->click();
        QVERIFY(!m_requests->permissionsFor());
        if (server) {
            // 600 is read and write for the owner and nothing for the rest, which the listing
            // writes as "-rw-------" once it has been refreshed.
            QTRY_COMPARE_WITH_TIMEOUT(serverRow(QStringLiteral("a.txt")).mode,
                                      QStringLiteral("-rw-------"), QuillmereTryMs);
        } else {
            // Qt also reports the current user's own rights in separate flags, so the value is
            // masked to the bits under test. Each retry builds a new QFileInfo, as one object
            // would keep the permissions it had cached.
            QTRY_COMPARE(
                QFileInfo(localPath(QStringLiteral("x.txt"))).permissions() &
                    (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
                QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // A newer request of a kind closes the pending dialog, whose end then leaves the newer
    // request alone.
    void newerNamingReplaces()
    {
        // The two differ in all that matters, a new local folder against renaming a.txt on the
        // server, and each has its own id to tell them apart.
        const PanelRequests::Naming first{QUuid::createUuid(), false, std::nullopt, true};
        const PanelRequests::Naming second{QUuid::createUuid(), true,
                                           serverRow(QStringLiteral("a.txt")), true};
        m_requests->setNaming(first);
        // A QPointer turns null when its dialog is destroyed, so the wait below proves that the
        // older one is really deleted and not just hidden.
        QPointer<QDialog> older = m_dialogs->namingDialog();
        QVERIFY(older);
        QTRY_VERIFY(older->isVisible());

        m_requests->setName(QStringLiteral("a.txt"));
        m_requests->setNaming(second);
        QDialog *newer = m_dialogs->namingDialog();
        QVERIFY(newer && newer != older);
        QTRY_VERIFY(!older);
        // Checked after the older dialog is gone, because a late ending of it could have cleared
        // the request that belongs to the newer one.
        QCOMPARE(m_requests->naming(), std::optional(second));
        QTRY_VERIFY(newer->isVisible());
        QCOMPARE(labelText(newer, QStringLiteral("title")), QStringLiteral("Rename"));

        button(newer, QStringLiteral("cancel"))->click();
        QVERIFY(!m_requests->naming());
        QTRY_VERIFY(!m_dialogs->namingDialog());
        QVERIFY(onServer(QStringLiteral("a.txt")));
    }

    // Starting a synchronisation opens the transfers drawer before its transfers start; the
    // sheet shows while the request is held, and only once something opens it.
    void sync()
    {
        bool openBeforeRun = false;
        QVERIFY(!settings().get(Settings::TransfersOpen));
        // The function reads the setting at the moment it is called, which shows the order. It has
        // to run before startSync returns, as the next check doesn't wait.
        m_requests->startSync([&] { openBeforeRun = settings().get(Settings::TransfersOpen); });
        QVERIFY(openBeforeRun);

        const SyncRequest request{QUuid::createUuid(), m_local->folder(), m_work};
        m_state->setSyncing(request);
        // m_dialogs was built without a view for the sheet, so a held request opens nothing there.
        QVERIFY(!m_dialogs->syncSheet());
        // The request is withdrawn so that the second PanelDialogs starts with none held and sees
        // it arrive as a change.
        m_state->setSyncing(std::nullopt);

        // Works on the same requests as m_dialogs, but with a function that makes the sheet. It is
        // given the window too and isn't deleted here.
        auto *dialogs = new PanelDialogs(
            *m_requests,
            PanelViews().withSyncSheet([](PanelRequests &, const SyncRequest &, QWidget *parent) {
                // A bare dialog is enough: the function neither shows it nor sets its modality, so
                // the checks below prove that PanelDialogs does both.
                return new QDialog(parent);
            }),
            m_window.get());
        m_state->setSyncing(request);
        QVERIFY(!m_dialogs->syncSheet());
        QDialog *sheet = dialogs->syncSheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // Rejecting must clear the request and forget the sheet straight away; neither check
        // waits. The sheet pointer isn't used after this.
        sheet->reject();
        QVERIFY(!m_state->syncing());
        QVERIFY(!dialogs->syncSheet());
    }
};

// Supplies main with an application object and runs the private slots, with init and cleanup
// around each data row. The .moc include below is needed because the Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(TestPanelDialogs)
#include "tst_paneldialogs.moc"
