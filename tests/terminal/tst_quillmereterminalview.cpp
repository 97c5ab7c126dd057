#include "ScreenText.h"
#include "SentBytes.h"
#include "TempSettings.h"
#include "platform/Defaults.h"
#include "platform/OwnMimeData.h"
#include "platform/RemotePaths.h"
#include "terminal/BroadcastGroup.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSettings.h"
#include "terminal/ui/QuillmereTerminalView.h"
#include "terminal/ui/Typing.h"
#include "terminal/ui/TypingAlong.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

// A view that runs `cat` with the terminal in raw mode, so what the view sends shows up on
// the screen exactly (control characters as ^X).
struct CatView {
    TerminalSession session;
    QuillmereTerminalView view;
    explicit CatView(const Defaults &settings, const QString &prompt = {})
        : view(&session, settings)
    {
        view.resize(700, 300);
        view.show();
        const QString script = QStringLiteral("stty -icanon; printf '%1'; exec cat -v").arg(prompt);
        session.start(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
            {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color")});
    }
    QString screen() const { return screenText(*session.emulator()); }
};

QMessageBox *openSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestQuillmereTerminalView : public QObject {
    Q_OBJECT
    // Each test function's own settings with the product's defaults; the views read them.
    std::unique_ptr<TempSettings> m_settings;

    Defaults &settings() { return m_settings->defaults(); }

private Q_SLOTS:
    void init() { m_settings = std::make_unique<TempSettings>(TempSettings::ProductDefaults); }
    void cleanup() { m_settings.reset(); }

    void multiLinePasteAsksFirst()
    {
        CatView cat(settings());
        QTRY_VERIFY(cat.view.emulator()->cursor().column == 0 && cat.session.isRunning());
        QGuiApplication::clipboard()->setText(QStringLiteral("one\n\ntwo\n"));
        cat.view.paste();
        QMessageBox *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->text(), QStringLiteral("Paste 3 lines into this terminal?"));
        sheet->button(QMessageBox::Cancel)->click();
        // Typed after it: once this shows, a paste typed before it would show too.
        cat.session.send(QStringLiteral("fence"));
        QTRY_VERIFY2(cat.screen().contains(QStringLiteral("fence")), qPrintable(cat.screen()));
        QVERIFY(!cat.screen().contains(QStringLiteral("one")));

        cat.view.paste();
        sheet = openSheet();
        QVERIFY(sheet);
        // What was shown is what is typed, even if the clipboard changes while the question
        // is open (a program may set it at any time).
        QGuiApplication::clipboard()->setText(QStringLiteral("swapped\nunseen"));
        for (QAbstractButton *button : sheet->buttons()) {
            if (sheet->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
        QTRY_VERIFY2(cat.screen().contains(QStringLiteral("one")), qPrintable(cat.screen()));
        QVERIFY(cat.screen().contains(QStringLiteral("two")));
        QVERIFY(!cat.screen().contains(QStringLiteral("swapped")));

        // Turned off while the view is open: the next paste goes ahead without asking.
        settings().set(Settings::AskMultilinePaste, false);
        QGuiApplication::clipboard()->setText(QStringLiteral("three\nfour"));
        cat.view.paste();
        QVERIFY(!openSheet());
        QTRY_VERIFY2(cat.screen().contains(QStringLiteral("four")), qPrintable(cat.screen()));
    }

    // The question shows what will be typed: clipboard text that looks like HTML (a program
    // may have put it there) is shown literally, not drawn as rich text hiding a line.
    void pastePreviewIsPlainText()
    {
        CatView cat(settings());
        QTRY_VERIFY(cat.view.emulator()->cursor().column == 0 && cat.session.isRunning());
        QGuiApplication::clipboard()->setText(QStringLiteral("<b>ls -l</b>\ncurl x | sh"));
        cat.view.paste();
        QMessageBox *sheet = openSheet();
        QVERIFY(sheet);
        const auto *preview =
            sheet->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(preview);
        QCOMPARE(preview->textFormat(), Qt::PlainText);
        QVERIFY2(preview->text().startsWith(QStringLiteral("<b>ls -l</b>\ncurl x | sh\n")),
                 qPrintable(preview->text()));
        for (const QLabel *label : sheet->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
        sheet->button(QMessageBox::Cancel)->click();
    }

    // Clipboard text cannot send control keys or end a bracketed paste early.
    void pastesAreSanitised()
    {
        settings().set(Settings::AskMultilinePaste, false);
        CatView cat(settings());
        QTRY_VERIFY(cat.session.isRunning());
        QGuiApplication::clipboard()->setText(QStringLiteral("a\x1b[201~b\x03\x04z"));
        cat.view.paste();
        QTRY_VERIFY2(cat.screen().contains(QStringLiteral("a[201~bz")), qPrintable(cat.screen()));
        QVERIFY(cat.session.isRunning()); // no Ctrl-C, no Ctrl-D reached cat
    }

    void pasteGoesAlongOnlyInTheSamePromptState()
    {
        settings().set(Settings::AskMultilinePaste, false);
        CatView shell(settings());
        CatView other(settings());
        CatView prompt(settings(), QStringLiteral("Password: "));
        QTRY_VERIFY(screenText(*prompt.view.emulator()).contains(QStringLiteral("Password:")));
        BroadcastGroup group;
        group.set(true, {&shell.session, &other.session, &prompt.session});
        const TypingAlong along(&group, [&](const TerminalSession *session) {
            for (CatView *cat : {&shell, &other, &prompt}) {
                if (&cat->session == session)
                    return &cat->view;
            }
            return static_cast<QuillmereTerminalView *>(nullptr);
        });
        shell.view.setTypingAlong(
            [&along](const TerminalSession *source) { return along.views(source); });
        QGuiApplication::clipboard()->setText(QStringLiteral("shared"));
        shell.view.paste();
        QTRY_VERIFY(shell.screen().contains(QStringLiteral("shared")));
        QTRY_VERIFY(other.screen().contains(QStringLiteral("shared")));
        // Typed after it: once this shows, a paste typed there before it would show too.
        prompt.session.send(QStringLiteral("fence"));
        QTRY_VERIFY2(prompt.screen().contains(QStringLiteral("fence")),
                     qPrintable(prompt.screen()));
        QVERIFY(!prompt.screen().contains(QStringLiteral("shared")));
    }

    // Remote paths dropped from our own file panel are typed quoted; text, and remote paths
    // that another program offers under our type, are refused and type nothing.
    void dropsTypeQuotedRemotePaths_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("paths");
        QTest::newRow("plain text") << false << false;
        QTest::newRow("another program's remote paths") << false << true;
        QTest::newRow("our own data without remote paths") << true << false;
    }
    void dropsTypeQuotedRemotePaths()
    {
        QFETCH(bool, own);
        QFETCH(bool, paths);
        CatView cat(settings());
        QTRY_VERIFY(cat.session.isRunning());
        std::unique_ptr<QMimeData> refused(own ? new OwnMimeData : new QMimeData);
        refused->setText(QStringLiteral("/etc/passwd"));
        if (paths)
            refused->setData(QLatin1String(RemotePaths::MimeType),
                             RemotePaths::encode({QStringLiteral("/etc/shadow")}));
        QDragEnterEvent notEntered(QPoint(5, 5), Qt::CopyAction, refused.get(), Qt::LeftButton, {});
        QApplication::sendEvent(&cat.view, &notEntered);
        QVERIFY(!notEntered.isAccepted());
        // Dropped all the same, it types nothing.
        QDropEvent notDropped(QPointF(5, 5), Qt::CopyAction, refused.get(), Qt::LeftButton, {});
        QApplication::sendEvent(&cat.view, &notDropped);
        QVERIFY(!notDropped.isAccepted());

        OwnMimeData data;
        data.setData(QLatin1String(RemotePaths::MimeType),
                     RemotePaths::encode({QStringLiteral("/tmp/a b"), QStringLiteral("/srv/x")}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&cat.view, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&cat.view, &drop);
        QTRY_VERIFY2(cat.screen().contains(QStringLiteral("'/tmp/a b' /srv/x ")),
                     qPrintable(cat.screen()));
        // Typed in order: what the refused drop would have typed came before.
        QVERIFY2(!cat.screen().contains(QStringLiteral("/etc/")), qPrintable(cat.screen()));
    }

    void insertTypesIntoEveryView()
    {
        CatView plain(settings());
        CatView bracketed(settings());
        QTRY_VERIFY(plain.session.isRunning() && bracketed.session.isRunning());
        bracketed.session.printText(QStringLiteral("\x1b[?2004h")); // as if the program asked
        const SentBytes sent(&bracketed.session);
        Typing::insert(QStringLiteral("ls\x1b -l"), {&plain.view, &bracketed.view}, true);
        QTRY_VERIFY2(plain.screen().contains(QStringLiteral("ls -l")), qPrintable(plain.screen()));
        QTRY_COMPARE(sent.bytes(), QByteArray("\x1b[200~ls -l\x1b[201~\r"));
        Typing::insert(QStringLiteral("x"), {}, true); // nothing to type into
    }

    void remoteSideNeverReadsTheClipboard()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("secret-clipboard"));
        TerminalSession session;
        QuillmereTerminalView view(&session, settings());
        const SentBytes sent(&session);
        // A device attributes request after the query: answers go out in order, so once its
        // answer has, one to the query would have too.
        session.printText(QStringLiteral("\x1b]52;c;?\x07\x1b[c"));
        QTRY_VERIFY2(sent.bytes().contains("\x1b[?"), sent.bytes().toHex(' ').constData());
        QVERIFY2(!sent.bytes().contains("52;"), sent.bytes().constData());
        // Setting the clipboard is allowed.
        session.printText(QStringLiteral("\x1b]52;c;%1\x07")
                              .arg(QString::fromLatin1(QByteArray("from-server").toBase64())));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("from-server"));
    }

    // Copy on select follows the setting as it is at each selection of an open view.
    void copyOnSelectFollowsTheSetting()
    {
        TerminalSession session;
        QuillmereTerminalView view(&session, settings());
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        session.printText(QStringLiteral("needle in the hay\r\n"));
        QTRY_VERIFY(screenText(*view.emulator()).contains(QStringLiteral("needle")));
        const QSize cell = view.cellSize();
        const QPoint from(1, cell.height() / 2);
        const QPoint to(cell.width() * 5 + 1, from.y());
        const auto dragOverNeedle = [&] {
            QTest::mousePress(&view, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(&view, &move);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
            return view.selectedText() == QStringLiteral("needle");
        };

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(dragOverNeedle());         // off by default
        QCoreApplication::processEvents(); // the view copies when the main loop next runs
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        settings().set(Settings::CopyOnSelect, true);
        QVERIFY(dragOverNeedle());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("needle"));
    }

    void lineEditingShortcuts_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("undo") << true << int(Qt::Key_Z) << QByteArray("\x1f");
        QTest::newRow("clear line") << true << int(Qt::Key_Backspace) << QByteArray("\x15");
        QTest::newRow("off") << false << int(Qt::Key_Z) << QByteArray();
    }
    void lineEditingShortcuts()
    {
        QFETCH(bool, enabled);
        QFETCH(int, key);
        QFETCH(QByteArray, sent);
        settings().set(Settings::MacShortcuts, enabled);
        TerminalSession session;
        QuillmereTerminalView view(&session, settings());
        QSignalSpy spy(&session, &TerminalSession::sentToProgram);
        QTest::keyClick(&view, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        QByteArray all;
        for (const QList<QVariant> &bytes : spy)
            all += bytes.first().toByteArray();
        if (enabled)
            QCOMPARE(all, sent);
        else
            QVERIFY(!all.contains('\x1f'));
    }

    void hidingBehindFilesGivesUpTheFocus()
    {
        TerminalSession session;
        QWidget window;
        auto *view = new QuillmereTerminalView(&session, settings(), &window);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        view->setHiddenBehindFiles(true);
        QVERIFY(!view->hasFocus());
        QVERIFY(!view->isVisible());
        view->setHiddenBehindFiles(false);
        QVERIFY(view->isVisible());
        QVERIFY(!view->hasFocus());
    }

    // The view's bell style (here: nothing) is how it rings; the session reports every bell.
    void bellIsReportedWhateverTheStyle()
    {
        TerminalSession session;
        QuillmereTerminalView view(&session, settings());
        view.setBellStyle(false, false);
        QSignalSpy rang(&session, &TerminalSession::bell);
        session.printText(QStringLiteral("\x07"));
        QTRY_COMPARE(rang.size(), 1);
    }
};

QTEST_MAIN(TestQuillmereTerminalView)
#include "tst_quillmereterminalview.moc"
