#include "AwaitTask.h"
#include "BrowserSockets.h"
#include "QueuedEvents.h"
#include "SshdFixture.h"
#include "TempSettings.h"
#include "app/QuitQuestions.h"
#include "app/UnsavedEditors.h"
#include "editor/SingleFiles.h"
#include "editor/ui/CodeTextView.h"
#include "editor/ui/EditorFindBar.h"
#include "editor/ui/FileEditor.h"
#include "editor/ui/FileEditorView.h"
#include "files/WindowFiles.h"
#include "kit/AppLanguage.h"
#include "kit/ui/FindTarget.h"
#include "platform/Defaults.h"
#include "platform/OpenSSH.h"
#include "platform/Shell.h"
#include "remote/ServerSession.h"
#include "window/WindowServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// The listing row of a file the way the list shows it.
RemoteFile fileRow(const QString &name, qint64 size = 10)
{
    RemoteFile file;
    file.name = name;
    file.kind = RemoteFile::Kind::File;
    file.size = size;
    file.mode = QStringLiteral("-rw-r--r--");
    return file;
}

QPushButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// The message box of that name that is open now, if any.
QMessageBox *openBox(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget);
            box && box->objectName() == name && box->isVisible())
            return box;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = widget->findChild<QMessageBox *>(name); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// The editor window over a real browser on the fixture's sshd: typing and Ctrl+S write the
// file; a file changed, no longer text or deleted on the server meanwhile; closing an edited
// editor; a file that isn't text; the size limit; one editor per server and path; the quit
// question; every unedited byte kept, and a change of line ends or mark alone on the server
// asked about; the browser's master after its window closed.
class TestFileEditor : public QObject {
    Q_OBJECT
    SshdFixture m_sshd;
    // Its browsers read and write single files through their single-file work.
    BrowserSockets m_sockets{BrowserServices().withEditing(&WindowServices::editing)};
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<FileBrowser> m_browser;
    QString m_work;

    Defaults &settings() { return m_settings->defaults(); }
    QString remote(const QString &name) const { return m_work + QLatin1Char('/') + name; }

    QByteArray serverBytes(const QString &name)
    {
        return m_sshd.asTestUser(QStringLiteral("cat %1").arg(Shell::quoted(remote(name)))).out;
    }
    void putOnServer(const QString &name, const QByteArray &bytes)
    {
        QCOMPARE(
            m_sshd.asTestUser(QStringLiteral("cat > %1").arg(Shell::quoted(remote(name))), bytes)
                .exitCode,
            0);
    }

    // Opens the editor of a file of the work folder and waits until it has read it.
    FileEditor *opened(const QString &name, FileBrowser *browser = nullptr)
    {
        FileEditor *editor =
            FileEditor::open(fileRow(name), m_work,
                             WindowServices::editedServer(browser ? *browser : *m_browser))
                .editor;
        if (!editor)
            return nullptr;
        if (!QTest::qWaitFor([editor] { return editor->state() != FileEditor::State::Loading; },
                             QuillmereTryMs))
            return nullptr;
        return editor;
    }

    static CodeTextView *textOf(FileEditor *editor)
    {
        return editor->window()->findChild<CodeTextView *>();
    }
    static FileEditorView *viewOf(FileEditor *editor)
    {
        return editor->window()->findChild<FileEditorView *>();
    }

    // Types text at the start of the editor's text.
    static void typeAtStart(FileEditor *editor, const QString &text)
    {
        CodeTextView *view = textOf(editor);
        QTextCursor cursor = view->textCursor();
        cursor.movePosition(QTextCursor::Start);
        view->setTextCursor(cursor);
        view->setFocus();
        QTest::keyClicks(view, text);
    }
    // Ctrl+S in the text, as the window's key while it is the active window.
    static void pressSave(FileEditor *editor)
    {
        if (!QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(editor->window());
            QVERIFY(QTest::qWaitForWindowActive(editor->window()));
        }
        QTest::keyClick(textOf(editor), Qt::Key_S, Qt::ControlModifier);
    }
    // Ctrl+S, then waits for the text to be saved: empty when it is, else what the editor
    // showed, so that a failure tells a save that never began from one that failed or hung.
    static QByteArray notSavedByKey(FileEditor *editor)
    {
        bool began = false;
        const QMetaObject::Connection watching =
            QObject::connect(editor, &FileEditor::stateChanged, [editor, &began] {
                began = began || editor->state() == FileEditor::State::Saving;
            });
        pressSave(editor);
        const bool saved = QTest::qWaitFor([editor] { return !editor->edited(); }, QuillmereTryMs);
        QObject::disconnect(watching);
        if (saved)
            return {};
        const QWidget *active = QApplication::activeWindow();
        const QString activeName =
            active ? QStringLiteral("%1 “%2” “%3”")
                         .arg(QString::fromLatin1(active->metaObject()->className()),
                              active->objectName(), active->windowTitle())
                   : QStringLiteral("none");
        const QMessageBox *asking = openBox(QStringLiteral("replaceChanged"));
        return QStringLiteral("Still edited: %1, state %2, problem “%3”, active window %4, %5")
            .arg(began ? QStringLiteral("the save began") : QStringLiteral("no save began"),
                 QString::fromLatin1(
                     QMetaEnum::fromType<FileEditor::State>().valueToKey(int(editor->state()))),
                 editor->problem().value_or(QStringLiteral("none")), activeName,
                 asking ? QStringLiteral("asking “%1”").arg(asking->text())
                        : QStringLiteral("no question open"))
            .toUtf8();
    }
    static bool settled(FileEditor *editor)
    {
        return QTest::qWaitFor([editor] { return editor->state() == FileEditor::State::Ready; },
                               QuillmereTryMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            TempSettings language;
            AppLanguage::install(language.defaults());
        }
        QVERIFY(m_sockets.isValid());
        QVERIFY2(m_sshd.start(), qPrintable(m_sshd.error()));
        m_work = m_sshd.workDir() + QStringLiteral("/editor");
        UnsavedEditors::followEditors();
    }

    void init()
    {
        m_sshd.usePrograms();
        OpenSSH::setAskpass(QStringLiteral("/bin/false"));
        m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults);
        const QString script =
            QStringLiteral("rm -rf %1 && mkdir -p %1 && cd %1 && printf 'hello\\n' > a.txt")
                .arg(Shell::quoted(m_work));
        QCOMPARE(m_sshd.asTestUser(script).exitCode, 0);
        m_browser = m_sockets.started(m_sshd, settings(), m_work);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->path(), m_work, QuillmereTryMs);
    }

    void cleanup()
    {
        FileEditor::closeAll();
        QTRY_VERIFY(FileEditor::editors().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_browser)
            awaitTask(m_browser->close());
        m_browser.reset();
        m_settings.reset();
    }

    void typeAndSaveWritesTheFile()
    {
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        QCOMPARE(editor->state(), FileEditor::State::Ready);
        QCOMPARE(editor->text(), QStringLiteral("hello\n"));
        QVERIFY(!editor->edited());
        FileEditorView *view = viewOf(editor);
        QCOMPARE(view->status(), QStringLiteral("Saved on the server"));
        QVERIFY(!view->saveButton()->isEnabled());
        QCOMPARE(view->saveButton()->toolTip(), QStringLiteral("Save on the server (Ctrl+S)"));
        QCOMPARE(editor->window()->size(), QSize(760, 560));
        QCOMPARE(editor->window()->minimumSize(), QSize(420, 260));
        QCOMPARE(editor->window()->windowTitle(),
                 QStringLiteral("a.txt \u2014 Fixture \u2013 ") + m_work);

        typeAtStart(editor, QStringLiteral("Hi "));
        QTRY_VERIFY(editor->edited());
        QCOMPARE(view->status(), QStringLiteral("Edited"));
        QVERIFY(view->saveButton()->isEnabled());
        const QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QVERIFY(settled(editor));
        QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("Hi hello\n"));
        QCOMPARE(view->status(), QStringLiteral("Saved on the server"));
        QVERIFY(!editor->problem());
    }

    // Each keystroke handled in a turn of its own: the text is edited exactly while it differs
    // from the saved one, whether its length differs (more typing once edited) or not (back to
    // the saved text, or another character in place of one); a save writes every keystroke.
    void editedFollowsEachKeystroke()
    {
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        CodeTextView *view = textOf(editor);
        const auto press = [view](int key) {
            QTest::keyClick(view, Qt::Key(key));
            // The change is handed over in the next turn of the event loop.
            QCoreApplication::processEvents();
        };
        typeAtStart(editor, QStringLiteral("H"));
        QCoreApplication::processEvents();
        QVERIFY(editor->edited());
        press(Qt::Key_I);
        QVERIFY(editor->edited());
        press(Qt::Key_Backspace);
        QVERIFY(editor->edited());
        press(Qt::Key_Backspace);
        QCOMPARE(view->rawText(), QStringLiteral("hello\n"));
        QVERIFY(!editor->edited());
        QCOMPARE(viewOf(editor)->status(), QStringLiteral("Saved on the server"));
        press(Qt::Key_Delete);
        QVERIFY(editor->edited());
        press(Qt::Key_J);
        QCOMPARE(view->rawText(), QStringLiteral("jello\n"));
        QVERIFY(editor->edited());
        press(Qt::Key_X);
        press(Qt::Key_Y);
        QVERIFY(editor->edited());
        const QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("jxyello\n"));
        QCOMPARE(editor->text(), QStringLiteral("jxyello\n"));
    }

    // Someone changed the file on the server after it was read: the alert; "Don't Save"
    // writes nothing and the editor stays edited, "Replace" writes.
    void changedOnTheServerAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("don't save") << QStringLiteral("Don't Save") << QByteArray("theirs\n");
        QTest::newRow("replace") << QStringLiteral("Replace") << QByteArray("mine hello\n");
    }
    void changedOnTheServerAsks()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, after);
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        typeAtStart(editor, QStringLiteral("mine "));
        putOnServer(QStringLiteral("a.txt"), "theirs\n");
        pressSave(editor);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openBox(QStringLiteral("replaceChanged"))), QuillmereTryMs);
        QCOMPARE(box->text(), QStringLiteral("\u201Ca.txt\u201D changed on the server since you "
                                             "opened it."));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        // A second Save while the first one asks does nothing.
        pressSave(editor);
        QPushButton *button = buttonOf(box, answer);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        const bool replaced = answer == QStringLiteral("Replace");
        QTRY_COMPARE_WITH_TIMEOUT(editor->edited(), !replaced, QuillmereTryMs);
        QVERIFY(settled(editor));
        QCOMPARE(serverBytes(QStringLiteral("a.txt")), after);
        QCOMPARE(editor->problem().value_or(QString()), QString());
        QCOMPARE(editor->text(), QStringLiteral("mine hello\n"));
        QVERIFY(!openBox(QStringLiteral("replaceChanged")));
    }

    // The server's copy no longer reads as text but is there: the alert. It is gone: written
    // again without a question.
    void unreadableOrGoneOnTheServer_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no longer text") << false;
        QTest::newRow("deleted") << true;
    }
    void unreadableOrGoneOnTheServer()
    {
        QFETCH(bool, deleted);
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        typeAtStart(editor, QStringLiteral("X"));
        if (deleted)
            QCOMPARE(m_sshd.asTestUser(QStringLiteral("rm %1").arg(Shell::quoted(remote("a.txt"))))
                         .exitCode,
                     0);
        else
            putOnServer(QStringLiteral("a.txt"), QByteArray("bin\0ary", 7));
        pressSave(editor);
        if (deleted) {
            QTRY_VERIFY_WITH_TIMEOUT(!editor->edited(), QuillmereTryMs);
            QVERIFY(!openBox(QStringLiteral("replaceChanged")));
            QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("Xhello\n"));
        } else {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = openBox(QStringLiteral("replaceChanged"))),
                                     QuillmereTryMs);
            QTest::mouseClick(buttonOf(box, QStringLiteral("Don't Save")), Qt::LeftButton);
            QVERIFY(settled(editor));
            QVERIFY(editor->edited());
            QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("bin\0ary", 7));
        }
    }

    // Closing an edited editor asks; "Save" closes it only once the save succeeded: a
    // refused change alert keeps it open with its text.
    void closingEditedSavesFirst_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("saved") << false;
        QTest::newRow("change alert refused") << true;
    }
    void closingEditedSavesFirst()
    {
        QFETCH(bool, changedMeanwhile);
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        QPointer<FileEditor> alive(editor);
        typeAtStart(editor, QStringLiteral("Z"));
        QTRY_VERIFY(editor->edited());
        if (changedMeanwhile)
            putOnServer(QStringLiteral("a.txt"), "theirs\n");
        QVERIFY(!editor->window()->close());
        QMessageBox *sheet = openBox(QStringLiteral("closeQuestion"));
        QVERIFY(sheet);
        QCOMPARE(sheet->text(), QStringLiteral("Save the changes to \u201Ca.txt\u201D?"));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // A second close while it asks asks nothing more.
        QVERIFY(!editor->window()->close());
        QTest::mouseClick(buttonOf(sheet, QStringLiteral("Save")), Qt::LeftButton);
        if (changedMeanwhile) {
            QMessageBox *box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = openBox(QStringLiteral("replaceChanged"))),
                                     QuillmereTryMs);
            QTest::mouseClick(buttonOf(box, QStringLiteral("Don't Save")), Qt::LeftButton);
            QVERIFY(settled(editor));
            // A close would be queued by now.
            runQueuedEvents();
            QVERIFY(alive);
            QVERIFY(editor->window()->isVisible());
            QVERIFY(editor->edited());
            QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("theirs\n"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!alive, QuillmereTryMs);
            QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("Zhello\n"));
        }
    }

    void closingAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false;
        QTest::newRow("don't save") << QStringLiteral("Don't Save") << true;
    }
    void closingAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        QPointer<FileEditor> alive(editor);
        typeAtStart(editor, QStringLiteral("Z"));
        QTRY_VERIFY(editor->edited());
        editor->window()->close();
        QMessageBox *sheet = openBox(QStringLiteral("closeQuestion"));
        QVERIFY(sheet);
        QTest::mouseClick(buttonOf(sheet, answer), Qt::LeftButton);
        if (closes)
            QTRY_VERIFY(!alive);
        else
            runQueuedEvents(); // a close would be queued by now
        QCOMPARE(bool(alive), !closes);
        QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("hello\n"));
    }

    // Names that sftp would read otherwise open and save; a name with a line break can't be
    // named in a batch and says so.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("braces, quotes, a dollar") << QStringLiteral("{ } $x 'q\\\".txt") << true;
        QTest::newRow("leading dash") << QStringLiteral("-rf") << true;
        QTest::newRow("line break") << QStringLiteral("a\nb") << false;
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        if (opens)
            putOnServer(name, "hostile\n");
        FileEditor *editor = opened(name);
        QVERIFY(editor);
        if (!opens) {
            QCOMPARE(editor->state(), FileEditor::State::Failed);
            QCOMPARE(editor->failure(),
                     QStringLiteral("Quillmere can't open names with a line break."));
            return;
        }
        QCOMPARE(editor->state(), FileEditor::State::Ready);
        typeAtStart(editor, QStringLiteral("not "));
        const QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QCOMPARE(serverBytes(name), QByteArray("not hostile\n"));
        QVERIFY(!editor->window()->windowTitle().contains(QLatin1Char('\n')));
    }

    // Find shows the editor's find bar; Return selects the next match, going round at the end.
    void findsInTheText()
    {
        putOnServer(QStringLiteral("f.txt"), "one two\nthree two\n");
        FileEditor *editor = opened(QStringLiteral("f.txt"));
        QVERIFY(editor);
        FileEditorView *view = viewOf(editor);
        FindTarget *target = FindTarget::around(textOf(editor));
        QCOMPARE(target, static_cast<FindTarget *>(view));
        target->performFind(FindTarget::Action::Show);
        QVERIFY(view->findBar()->isVisible());
        QTest::keyClicks(view->findBar()->field(), QStringLiteral("two"));
        QTest::keyClick(view->findBar()->field(), Qt::Key_Return);
        QCOMPARE(textOf(editor)->textCursor().selectionStart(), 4);
        target->performFind(FindTarget::Action::Next);
        QCOMPARE(textOf(editor)->textCursor().selectionStart(), 14);
        target->performFind(FindTarget::Action::Next);
        QCOMPARE(textOf(editor)->textCursor().selectionStart(), 4);
        QTest::keyClick(view->findBar()->field(), Qt::Key_Escape);
        QVERIFY(!view->findBar()->isVisible());
        QVERIFY(!editor->edited());
    }

    // A file with a zero byte: "Can't Open" with the reason and Try Again, which reads it
    // again.
    void binaryFileCantOpen()
    {
        putOnServer(QStringLiteral("b.bin"), QByteArray("a\0b", 3));
        FileEditor *editor = opened(QStringLiteral("b.bin"));
        QVERIFY(editor);
        QCOMPARE(editor->state(), FileEditor::State::Failed);
        FileEditorView *view = viewOf(editor);
        QCOMPARE(view->heading(), QStringLiteral("Can't Open \u201Cb.bin\u201D"));
        QCOMPARE(editor->failure(),
                 QStringLiteral("This isn't a text file Quillmere can edit (UTF-8)."));
        QVERIFY(!view->saveButton()->isEnabled());
        QVERIFY(!editor->edited());
        QVERIFY(view->tryAgainButton()->isVisible());
        putOnServer(QStringLiteral("b.bin"), "text now\n");
        QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(editor->state(), FileEditor::State::Ready, QuillmereTryMs);
        QCOMPARE(editor->text(), QStringLiteral("text now\n"));
    }

    // Exactly 5,000,000 bytes open; one more is refused on the panel's problem line.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("opens");
        QTest::newRow("5,000,000") << qint64(5'000'000) << true;
        QTest::newRow("5,000,001") << qint64(5'000'001) << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, opens);
        QCOMPARE(m_sshd
                     .asTestUser(QStringLiteral("yes aaaaaaaaa | head -c %1 > %2")
                                     .arg(size)
                                     .arg(Shell::quoted(remote(QStringLiteral("big.txt")))))
                     .exitCode,
                 0);
        m_browser->setProblem(std::nullopt);
        const FileEditor::Opened opened =
            FileEditor::open(fileRow(QStringLiteral("big.txt"), size), m_work,
                             WindowServices::editedServer(*m_browser));
        FileEditor *editor = opened.editor;
        QCOMPARE(editor != nullptr, opens);
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(editor->state(), FileEditor::State::Ready, QuillmereTryMs);
            QCOMPARE(editor->text().size(), size);
            QVERIFY(!opened.refusal);
        } else {
            QCOMPARE(
                opened.refusal.value_or(QString()),
                QStringLiteral("\u201Cbig.txt\u201D is too big for the editor (at most 5 MB)."));
        }
        // The refusal is the caller's to show.
        QVERIFY(!m_browser->problem());
    }

    // A device is no file to edit.
    void notARegularFile()
    {
        RemoteFile device = fileRow(QStringLiteral("zero"));
        device.mode = QStringLiteral("crw-rw-rw-");
        const FileEditor::Opened opened = FileEditor::open(
            device, QStringLiteral("/dev"), WindowServices::editedServer(*m_browser));
        QVERIFY(!opened.editor);
        QCOMPARE(opened.refusal.value_or(QString()),
                 QStringLiteral("\u201Czero\u201D isn't a regular file."));
    }

    // The same server and path from another window's browser bring the open editor forward
    // with its unsaved text.
    void oneEditorPerServerAndPath()
    {
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        typeAtStart(editor, QStringLiteral("unsaved "));
        auto other = m_sockets.started(m_browser->host(), settings(), m_work);
        QCOMPARE(FileEditor::open(fileRow(QStringLiteral("a.txt")), m_work + QStringLiteral("/"),
                                  WindowServices::editedServer(*other))
                     .editor,
                 editor);
        QCOMPARE(FileEditor::editors().size(), 1);
        QCOMPARE(editor->text(), QStringLiteral("unsaved hello\n"));
        FileEditor::closeAll();
        QTRY_VERIFY(FileEditor::editors().isEmpty());
        awaitTask(other->close());
    }

    // The quit question names an edited editor, and forgets it once saved.
    void quitQuestionNamesEditedEditor()
    {
        FileEditor *editor = opened(QStringLiteral("a.txt"));
        QVERIFY(editor);
        QVERIFY(!QuitQuestions::unsavedMessage(UnsavedEditors::names()));
        typeAtStart(editor, QStringLiteral("Q"));
        QTRY_COMPARE(QuitQuestions::unsavedMessage(UnsavedEditors::names()).value_or(QString()),
                     QStringLiteral("\u201Ca.txt\u201D has changes that aren't saved."));
        QCOMPARE(FileEditor::unsaved(), QList<FileEditor *>{editor});
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!QuitQuestions::unsavedMessage(UnsavedEditors::names()),
                                 QuillmereTryMs);
    }

    // Loading leaves a file unedited, and saving one edited line changes only that line: a
    // CR LF file with a byte order mark and a no-break space, and files with CRs that are not
    // their line break, which stay characters of their lines in the view too. A second save
    // finds the server's copy as the first one wrote it and asks nothing.
    void keepsEveryUneditedByte_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QByteArray>("edited");
        QTest::newRow("CR LF, mark, no-break space") << QByteArray("\xEF\xBB\xBF"
                                                                   "first line\r\n"
                                                                   "no\xC2\xA0"
                                                                   "break\r\n"
                                                                   "last\r\n")
                                                     << 4 << QStringLiteral("first line")
                                                     << QByteArray("\xEF\xBB\xBF"
                                                                   "first line!\r\n"
                                                                   "no\xC2\xA0"
                                                                   "break\r\n"
                                                                   "last\r\n");
        QTest::newRow("LF, progress output with CRs")
            << QByteArray("10%\r20%\r100%\ndone\n") << 3 << QStringLiteral("10%\u240D20%\u240D100%")
            << QByteArray("10%\r20%\r100%!\ndone\n");
        QTest::newRow("mixed CR LF and LF, no final break")
            << QByteArray("a\r\nb\nc") << 3 << QStringLiteral("a\u240D")
            << QByteArray("a\r!\nb\nc");
    }
    void keepsEveryUneditedByte()
    {
        QFETCH(QByteArray, original);
        QFETCH(int, blocks);
        QFETCH(QString, firstLine);
        QFETCH(QByteArray, edited);
        putOnServer(QStringLiteral("kept.txt"), original);
        FileEditor *editor = opened(QStringLiteral("kept.txt"));
        QVERIFY(editor);
        QCOMPARE(editor->state(), FileEditor::State::Ready);
        QCoreApplication::processEvents();
        QVERIFY(!editor->edited());
        CodeTextView *view = textOf(editor);
        QCOMPARE(view->document()->blockCount(), blocks);
        QCOMPARE(view->document()->firstBlock().text(), firstLine);
        QTextCursor cursor = view->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::EndOfBlock);
        view->setTextCursor(cursor);
        QTest::keyClicks(view, QStringLiteral("!"));
        QTRY_VERIFY(editor->edited());
        QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QCOMPARE(serverBytes(QStringLiteral("kept.txt")), edited);

        typeAtStart(editor, QStringLiteral("?"));
        QTRY_VERIFY(editor->edited());
        unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        const qsizetype afterMark = edited.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        QCOMPARE(serverBytes(QStringLiteral("kept.txt")), edited.insert(afterMark, '?'));
    }

    // A file larger than what the view takes at once shows its first lines when the editor is
    // ready and the rest a little later: meanwhile the view is read-only (typing changes
    // nothing) and the editor's text is the file as read; then the view holds the whole text,
    // undo has nothing to take back, and an edit saves every other byte as it was. Lines with
    // non-ASCII characters, a CR that is not the file's break, and a line of surrogate pairs
    // longer than what the view takes at once.
    void largeFileFillsTheViewLater()
    {
        QByteArray original("\xEF\xBB\xBF");
        QString expected;
        for (int i = 0; i < 3000; ++i) {
            const QString line =
                QStringLiteral("line %1 \u00E9 \U0001F600 ").arg(i) + QString(40, QLatin1Char('x'));
            original += line.toUtf8() + "\r\n";
            expected += line + QLatin1Char('\n');
        }
        original += "10%\r100%\r\n";
        expected += QStringLiteral("10%\u240D100%\n");
        const QString longLine = QString(QStringLiteral("\U0001F600")).repeated(5000);
        original += longLine.toUtf8() + "\r\nend";
        expected += longLine + QStringLiteral("\nend");
        QVERIFY(expected.size() > 4 * CodeTextView::PieceChars);
        putOnServer(QStringLiteral("large.txt"), original);

        FileEditor *editor = FileEditor::open(fileRow(QStringLiteral("large.txt"), original.size()),
                                              m_work, WindowServices::editedServer(*m_browser))
                                 .editor;
        QVERIFY(editor);
        CodeTextView *view = textOf(editor);
        QSignalSpy loaded(view, &CodeTextView::loaded);
        // What the view was when the editor became ready, and what typing then did.
        bool checked = false;
        bool loading = false;
        bool readOnly = false;
        QString textWhileLoading;
        QString viewBeforeTyping;
        QString viewAfterTyping;
        const QMetaObject::Connection watching =
            connect(editor, &FileEditor::stateChanged, view, [&] {
                if (checked || editor->state() != FileEditor::State::Ready)
                    return;
                checked = true;
                loading = view->isLoading();
                readOnly = view->isReadOnly();
                textWhileLoading = editor->text();
                viewBeforeTyping = view->rawText();
                view->setFocus();
                QTest::keyClicks(view, QStringLiteral("typed"));
                viewAfterTyping = view->rawText();
            });
        QTRY_VERIFY_WITH_TIMEOUT(checked, QuillmereTryMs);
        disconnect(watching);
        QVERIFY(loading);
        QVERIFY(readOnly);
        QCOMPARE(textWhileLoading, expected);
        QVERIFY(viewBeforeTyping.size() < expected.size());
        QVERIFY(expected.startsWith(viewBeforeTyping));
        QCOMPARE(viewAfterTyping, viewBeforeTyping);

        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, QuillmereTryMs);
        QVERIFY(!view->isLoading());
        QVERIFY(!view->isReadOnly());
        QCOMPARE(view->rawText(), expected);
        QCOMPARE(editor->text(), expected);
        QVERIFY(!editor->edited());
        QVERIFY(!view->document()->isUndoAvailable());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->rawText(), expected);
        QVERIFY(!editor->edited());

        typeAtStart(editor, QStringLiteral("!"));
        QTRY_VERIFY(editor->edited());
        const QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QCOMPARE(serverBytes(QStringLiteral("large.txt")), QByteArray(original).insert(3, '!'));
    }

    // A file that fills the view later, as the server holds it, and as the view shows it.
    static std::pair<QByteArray, QString> largeText()
    {
        QByteArray file;
        for (int i = 0; i < 2000; ++i)
            file += QStringLiteral("line %1 ").arg(i).toUtf8() + QByteArray(40, 'x') + '\n';
        return {file, QString::fromUtf8(file)};
    }

    // Closing a large file whose whole text is in the view, right after typing: whether it
    // asks is told from the text as typed (also where the length stays), Save writes what was
    // typed, and the view's document is freed, off the window's thread.
    void closingLargeFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<bool>("asks");
        // What the server then holds: this, then the file from this many bytes on.
        QTest::addColumn<QByteArray>("inserted");
        QTest::addColumn<int>("from");
        QTest::newRow("unedited") << QString() << false << false << QByteArray() << 0;
        QTest::newRow("typed") << QStringLiteral("Z") << false << true << QByteArray("Z") << 0;
        QTest::newRow("typed and erased")
            << QStringLiteral("Z\b") << false << false << QByteArray() << 0;
        QTest::newRow("one character replaced")
            << QStringLiteral("Q") << true << true << QByteArray("Q") << 1;
    }
    void closingLargeFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selectFirst);
        QFETCH(bool, asks);
        QFETCH(QByteArray, inserted);
        QFETCH(int, from);
        const auto [original, shown] = largeText();
        QVERIFY(shown.size() > 4 * CodeTextView::PieceChars);
        putOnServer(QStringLiteral("large.txt"), original);
        FileEditor *editor = FileEditor::open(fileRow(QStringLiteral("large.txt"), original.size()),
                                              m_work, WindowServices::editedServer(*m_browser))
                                 .editor;
        QVERIFY(editor);
        QPointer<FileEditor> alive(editor);
        CodeTextView *view = textOf(editor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state() == FileEditor::State::Ready && !view->isLoading(),
                                 QuillmereTryMs);
        QCOMPARE(view->rawText(), shown);
        // Shared with whichever thread frees the document, however long after this test.
        struct Freed {
            std::atomic<bool> done{false};
            std::atomic<QThread *> on{nullptr};
        };
        auto freed = std::make_shared<Freed>();
        connect(view->document(), &QObject::destroyed, [freed] {
            freed->on = QThread::currentThread();
            freed->done = true;
        });

        {
            QTextCursor cursor = view->textCursor();
            cursor.movePosition(QTextCursor::Start);
            if (selectFirst)
                cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
        }
        view->setFocus();
        for (const QChar ch : std::as_const(typed)) {
            if (ch == u'\b')
                QTest::keyClick(view, Qt::Key_Backspace);
            else
                QTest::keyClicks(view, QString(ch));
        }
        // At once: the change may still wait to be handed over.
        QCOMPARE(editor->window()->close(), !asks);
        if (asks) {
            QMessageBox *sheet = openBox(QStringLiteral("closeQuestion"));
            QVERIFY(sheet);
            QTest::mouseClick(buttonOf(sheet, QStringLiteral("Save")), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!alive, QuillmereTryMs);
        QCOMPARE(serverBytes(QStringLiteral("large.txt")), inserted + original.mid(from));
        QTRY_VERIFY_WITH_TIMEOUT(freed->done, QuillmereTryMs);
        QVERIFY(freed->on.load() != QCoreApplication::instance()->thread());
    }

    // Closing a large file as soon as the editor is ready, while its whole text is still to be
    // made off the window's thread: the editor goes, and the file opens again whole.
    void closingAsSoonAsReady()
    {
        const auto [original, shown] = largeText();
        putOnServer(QStringLiteral("large.txt"), original);
        const RemoteFile row = fileRow(QStringLiteral("large.txt"), original.size());
        FileEditor *editor =
            FileEditor::open(row, m_work, WindowServices::editedServer(*m_browser)).editor;
        QVERIFY(editor);
        QPointer<FileEditor> alive(editor);
        bool closed = false;
        connect(editor, &FileEditor::stateChanged, editor, [&] {
            if (!closed && editor->state() == FileEditor::State::Ready)
                closed = editor->window()->close();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!alive, QuillmereTryMs);
        QVERIFY(closed);

        editor = FileEditor::open(row, m_work, WindowServices::editedServer(*m_browser)).editor;
        QVERIFY(editor);
        const CodeTextView *view = textOf(editor);
        QTRY_VERIFY_WITH_TIMEOUT(editor->state() == FileEditor::State::Ready && !view->isLoading(),
                                 QuillmereTryMs);
        QCOMPARE(view->rawText(), shown);
        QCOMPARE(editor->text(), shown);
        QVERIFY(!editor->edited());
    }

    // A change on the server of the line ends or the byte order mark alone is a change too:
    // the alert, and "Don't Save" leaves the server's bytes as they are.
    void lineEndOrMarkChangedOnTheServerAsks_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("theirs");
        QTest::newRow("CR LF to LF") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo\n");
        QTest::newRow("LF to CR LF") << QByteArray("one\ntwo\n") << QByteArray("one\r\ntwo\r\n");
        QTest::newRow("mark removed")
            << QByteArray("\xEF\xBB\xBFone\ntwo\n") << QByteArray("one\ntwo\n");
    }
    void lineEndOrMarkChangedOnTheServerAsks()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, theirs);
        putOnServer(QStringLiteral("ends.txt"), original);
        FileEditor *editor = opened(QStringLiteral("ends.txt"));
        QVERIFY(editor);
        QCOMPARE(editor->state(), FileEditor::State::Ready);
        typeAtStart(editor, QStringLiteral("X"));
        QTRY_VERIFY(editor->edited());
        putOnServer(QStringLiteral("ends.txt"), theirs);
        pressSave(editor);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openBox(QStringLiteral("replaceChanged"))), QuillmereTryMs);
        QTest::mouseClick(buttonOf(box, QStringLiteral("Don't Save")), Qt::LeftButton);
        QVERIFY(settled(editor));
        QVERIFY(editor->edited());
        QCOMPARE(serverBytes(QStringLiteral("ends.txt")), theirs);
    }

    // A browser whose terminal window closed while an editor works over it keeps its master
    // until the editor closes, or the application quits; then no ssh is left on its socket.
    void keptBrowserEndsWithItsLastEditor_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("editor closes") << false;
        QTest::newRow("quit") << true;
    }
    void keptBrowserEndsWithItsLastEditor()
    {
        QFETCH(bool, quit);
        auto files = std::make_unique<WindowFiles>(
            settings(), BrowserServices().withEditing(&WindowServices::editing));
        FileBrowser *browser = files->browser(m_sshd.server(QStringLiteral("Fixture")));
        awaitTask(browser->start([this]() -> std::optional<QString> { return m_work; }));
        QCOMPARE(browser->status(), FileBrowser::Status::ready());
        const QString socket = browser->session().socket();
        QVERIFY(m_sshd.masterPid(socket) > 0);
        FileEditor *editor = opened(QStringLiteral("a.txt"), browser);
        QVERIFY(editor);
        QCOMPARE(editor->state(), FileEditor::State::Ready);

        QSignalSpy ended(files.get(), &WindowFiles::ended);
        files->close();
        // The editor still reads and writes through it: a save goes through the browser's
        // connection, many turns of the loop after the close, and the close has not ended it.
        typeAtStart(editor, QStringLiteral("K"));
        const QByteArray unsaved = notSavedByKey(editor);
        QVERIFY2(unsaved.isEmpty(), unsaved.constData());
        QCOMPARE(serverBytes(QStringLiteral("a.txt")), QByteArray("Khello\n"));
        QCOMPARE(ended.count(), 0);
        QVERIFY(m_sshd.masterPid(socket) > 0);

        if (quit) {
            WindowFiles::endAll();
        } else {
            editor->window()->close();
            QTRY_VERIFY(FileEditor::editors().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, QuillmereTryMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_sshd.masterPid(socket) == 0, QuillmereTryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(socket), QuillmereTryMs);
    }
};

QTEST_MAIN(TestFileEditor)
#include "tst_fileeditor.moc"
