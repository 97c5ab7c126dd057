/*
 * Runs the shared preview window on small files made for each case and reads its state back. The
 * helpers write a file, hand its URL to QuickLook and wait until a page kind is reported; the
 * slots then send keys or clicks and compare index, title, page and list. One window serves the
 * whole run, so it is hidden before each row and every test shows its own list first. A page may
 * arrive after the call that asked for it, so checks of a page's content come after a wait.
 */
#include "files/ui/PictureView.h"
#include "files/ui/PreviewWindow.h"
#include "files/ui/QuickLook.h"
#include "kit/ui/HeadElidedLabel.h"
#include "platform/FileManager.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <sys/stat.h>

namespace {

// Counts the times a window is hidden.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    // Sees the window's events before the window does, so a hide followed at once by a show is
    // still counted, where asking afterwards whether the window is shown would miss it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        // False passes the event on, so that counting does not alter what the window does.
        return false;
    }
};

// Gives an empty URL on failure, which callers can test with isValid. A file already there under
// the same name is truncated, so rows of one test can reuse a name.
QUrl write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    // The buffered bytes reach the disk when the file object is destroyed on return, before the
    // caller can use the URL.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return QUrl::fromLocalFile(file.fileName());
}

// The format is named, so it does not hang on the suffix of the name. Like write, it gives an
// empty URL when saving fails.
QUrl picture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? QUrl::fromLocalFile(path) : QUrl();
}

// Can be null as long as nothing has been shown, which init and showAndWait check. After a
// successful showAndWait the tests use it unchecked.
PreviewWindow *window()
{
    return QuickLook::shared().window();
}

bool shown()
{
    return QuickLook::shared().isShown();
}

// Shows the list and waits until its first page is there.
bool showAndWait(const QList<QUrl> &urls)
{
    QuickLook::show(urls);
    if (!window())
        return false;
    // The wait runs the event loop, in which a page can arrive, and gives false at the time limit,
    // so that the caller's QVERIFY fails.
    return QTest::qWaitFor([] { return window()->shownKind().has_value(); }, QuillmereTryMs);
}

// Object names tie these tests to the window: findChild gives null for a name it does not find, so
// a rename there has to be followed here.
QString position()
{
    return window()->findChild<QLabel *>(QStringLiteral("position"))->text();
}

} // namespace

class TestQuickLook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Becomes the parent of the preview window, so destroying it would destroy that window too. It
    // is declared after m_dir and therefore goes before the folder does.
    std::unique_ptr<QWidget> m_main;
    // One file for each page kind, in this order: text, image, information. The stepping tests
    // rely on the positions 0, 1 and 2.
    QList<QUrl> m_three;

private Q_SLOTS:
    void initTestCase()
    {
        // The length is given for the third file because its first byte is zero, where a plain C
        // string would end.
        m_three = {write(m_dir, QStringLiteral("first.txt"), "one\n"),
                   picture(m_dir, QStringLiteral("second.png"), QSize(40, 30)),
                   write(m_dir, QStringLiteral("third.bin"), QByteArray("\0\1\2", 3))};
        // A failure here keeps Qt Test from running the test slots at all, instead of each failing
        // for want of a file.
        for (const QUrl &url : std::as_const(m_three))
            QVERIFY(url.isValid());
        m_main = std::make_unique<QWidget>();
        m_main->resize(800, 600);
        m_main->show();
        // The preview takes the active window as its parent, so this one must really be active
        // before the first test opens it.
        QApplication::setActiveWindow(m_main.get());
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }

    // Qt Test calls this before each data row too. Only the open state is reset; the last list
    // stays in QuickLook.
    void init()
    {
        if (window())
            window()->hide();
    }

    // One window per application, a tool window over the window it was opened from.
    void oneToolWindowOverTheActiveWindow()
    {
        QVERIFY(showAndWait({m_three.at(0)}));
        PreviewWindow *first = window();
        QVERIFY(first->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(first->parentWidget(), m_main.get());
        // With the window open, an empty list is enough to hide it, so the next show has to bring
        // back a closed window.
        QuickLook::toggle({});
        QVERIFY(showAndWait({m_three.at(1)}));
        QCOMPARE(window(), first);
        // Hidden windows are in this list as well, so a second preview left behind closed would be
        // counted.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(
            std::count_if(windows.cbegin(), windows.cend(),
                          [](const QWidget *w) { return qobject_cast<const PreviewWindow *>(w); }),
            1);
    }

    void showWithNoUrlsChangesNothing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("closed") << false;
    }

    void showWithNoUrlsChangesNothing()
    {
        QFETCH(bool, open);
        QVERIFY(showAndWait(m_three));
        // Steps to index 1, since a list shown anew starts at 0 and a reset would otherwise go
        // unseen.
        QTest::keyClick(window(), Qt::Key_Right);
        if (!open)
            window()->hide();
        // Installed only after the hide above, so the closed row does not count its own
        // preparation.
        HideCounter counter;
        window()->installEventFilter(&counter);
        QuickLook::show({});
        QCOMPARE(shown(), open);
        QCOMPARE(QuickLook::shared().urls(), m_three);
        QCOMPARE(window()->currentIndex(), 1);
        QCOMPARE(counter.hides, 0);
    }

    // Both states crossed with none, one and three files: the window ends up open only if it was
    // closed and the list holds something.
    void toggle_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("open, empty list") << true << 0 << false;
        QTest::newRow("open, one file") << true << 1 << false;
        QTest::newRow("open, three files") << true << 3 << false;
        QTest::newRow("closed, empty list") << false << 0 << false;
        QTest::newRow("closed, one file") << false << 1 << true;
        QTest::newRow("closed, three files") << false << 3 << true;
    }

    void toggle()
    {
        QFETCH(bool, open);
        QFETCH(int, count);
        QFETCH(bool, openAfter);
        // This file is in none of the lists toggled to, so the comparison of URLs tells which list
        // was kept.
        const QList<QUrl> before = {write(m_dir, QStringLiteral("before.txt"), "before\n")};
        QVERIFY(showAndWait(before));
        if (!open)
            window()->hide();
        const QList<QUrl> list = m_three.mid(0, count);
        QuickLook::toggle(list);
        QCOMPARE(shown(), openAfter);
        // Hiding looks at no list: the last one shown stays.
        QCOMPARE(QuickLook::shared().urls(), openAfter ? list : before);
        // Nothing is waited for here: index and title must be right as soon as toggle returns,
        // whether or not the page is there.
        if (openAfter) {
            QCOMPARE(window()->currentIndex(), 0);
            QCOMPARE(window()->windowTitle(), list.first().fileName());
        }
    }

    // A second list while the window is open takes its place at its first file: the window
    // is neither hidden in between nor moved.
    void secondListWhileOpen()
    {
        QVERIFY(showAndWait(m_three));
        // Two steps lead to the last file, so that the new list has to bring the index back from 2
        // to 0.
        QTest::keyClick(window(), Qt::Key_Right);
        QTest::keyClick(window(), Qt::Key_Right);
        QCOMPARE(window()->currentIndex(), 2);
        const QRect where = window()->geometry();
        HideCounter counter;
        window()->installEventFilter(&counter);
        const QList<QUrl> second = {write(m_dir, QStringLiteral("other.txt"), "other\n"),
                                    m_three.at(1)};
        QVERIFY(showAndWait(second));
        QCOMPARE(counter.hides, 0);
        QVERIFY(shown());
        QCOMPARE(window()->geometry(), where);
        QCOMPARE(QuickLook::shared().urls(), second);
        QCOMPARE(window()->currentIndex(), 0);
        QCOMPARE(window()->windowTitle(), QStringLiteral("other.txt"));
        // The old list stood at a file with an information page, so a kind left over from it would
        // show here.
        QCOMPARE(window()->shownKind(), PreviewPage::Kind::Text);
        QCOMPARE(window()->findChild<QPlainTextEdit *>(QStringLiteral("text"))->toPlainText(),
                 QStringLiteral("other\n"));
        QCOMPARE(position(), QStringLiteral("1 of 2"));
    }

    // Right and down go forward, left and up go back, and both ends stop without wrapping round:
    // three times right from the first file gives 1, 2, 2.
    void stepsThroughThree_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("index");
        QTest::addColumn<PreviewPage::Kind>("kind");
        using Kind = PreviewPage::Kind;
        QTest::newRow("none: the first") << QList<int>{} << 0 << Kind::Text;
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 1 << Kind::Image;
        QTest::newRow("down twice")
            << QList<int>{Qt::Key_Down, Qt::Key_Down} << 2 << Kind::Information;
        QTest::newRow("not past the last")
            << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 2 << Kind::Information;
        QTest::newRow("back with left")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left} << 1 << Kind::Image;
        QTest::newRow("not before the first") << QList<int>{Qt::Key_Up} << 0 << Kind::Text;
    }

    void stepsThroughThree()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, index);
        QFETCH(PreviewPage::Kind, kind);
        QVERIFY(showAndWait(m_three));
        QCOMPARE(position(), QStringLiteral("1 of 3"));
        // The keys follow each other without a wait for the pages between, so stepping must not
        // depend on a page having arrived.
        for (const int key : keys)
            QTest::keyClick(window(), Qt::Key(key));
        // The kind has no value until the page of the file stepped to is there; comparing it at
        // once could fail for that reason alone.
        QTRY_VERIFY(window()->shownKind().has_value());
        QCOMPARE(window()->currentIndex(), index);
        QCOMPARE(window()->shownKind(), kind);
        QCOMPARE(window()->windowTitle(), m_three.at(index).fileName());
        QCOMPARE(position(), QStringLiteral("%1 of 3").arg(index + 1));
    }

    // The arrow buttons step too, and the step bar is only there for several files.
    void arrowButtons()
    {
        QVERIFY(showAndWait(m_three));
        auto buttons = window()->findChildren<QToolButton *>();
        // The buttons are told apart by their order alone, previous first. The count catches a
        // further tool button in the window, which could shift them.
        QCOMPARE(buttons.size(), 2);
        QToolButton *previous = buttons.at(0);
        QToolButton *next = buttons.at(1);
        QVERIFY(!previous->isEnabled());
        next->click();
        QCOMPARE(window()->currentIndex(), 1);
        next->click();
        QVERIFY(!next->isEnabled());
        previous->click();
        QCOMPARE(window()->currentIndex(), 1);
        QVERIFY(next->isVisible());
        // The same button is asked again after the list has changed, so it must outlive the change
        // and only be hidden.
        QVERIFY(showAndWait({m_three.at(0)}));
        QVERIFY(!next->isVisible());
    }

    void spaceAndEscapeClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inText");
        QTest::newRow("space") << int(Qt::Key_Space) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("space in the text") << int(Qt::Key_Space) << true;
        QTest::newRow("escape in the text") << int(Qt::Key_Escape) << true;
    }

    void spaceAndEscapeClose()
    {
        QFETCH(int, key);
        QFETCH(bool, inText);
        QVERIFY(showAndWait(m_three));
        QWidget *target = window();
        // The first of the three files is a text, so the text view is on show. Keys sent to it
        // reach the window only if the view does not keep them.
        if (inText)
            target = window()->findChild<QPlainTextEdit *>(QStringLiteral("text"));
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(!shown());
        QCOMPARE(QuickLook::shared().urls(), m_three);
    }

    // Only the head of a long text is read, and the page says so. (A megabyte on one line
    // once held the view for a minute.)
    void longTextIsCut_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("cut");
        // A row's value must have exactly its column's type, hence the explicit qint64.
        QTest::newRow("short") << qint64(100) << false;
        QTest::newRow("longer than what is read") << PreviewContent::textLimit + 10 << true;
    }

    void longTextIsCut()
    {
        QFETCH(qint64, size);
        QFETCH(bool, cut);
        // All on one line without a break, so the cut has to go by size and not by lines.
        QVERIFY(showAndWait({write(m_dir, QStringLiteral("long.txt"), QByteArray(size, 'x'))}));
        QCOMPARE(window()->shownKind(), PreviewPage::Kind::Text);
        // isVisible is true only if the parents are visible too, so this asks about the page on
        // show.
        QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("cutNote"))->isVisible(), cut);
    }

    // A picture is made smaller to fit, never larger.
    void pictureFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(40, 30);
        QTest::newRow("wide") << QSize(4000, 500);
        QTest::newRow("tall") << QSize(300, 3000);
    }

    void pictureFits()
    {
        QFETCH(QSize, size);
        QVERIFY(showAndWait({picture(m_dir, QStringLiteral("fit.png"), size)}));
        QCOMPARE(window()->shownKind(), PreviewPage::Kind::Image);
        auto *view = window()->findChild<PictureView *>(QStringLiteral("picture"));
        const QRect drawn = view->pictureRect();
        QVERIFY(view->rect().contains(drawn));
        QVERIFY(drawn.width() <= size.width() && drawn.height() <= size.height());
        // The view's size depends on the window, so which case applies is worked out here and not
        // written in the table.
        const bool fits = size.width() <= view->width() && size.height() <= view->height();
        if (fits)
            QCOMPARE(drawn.size(), size);
        else
            QVERIFY(qAbs(double(drawn.width()) / drawn.height() -
                         double(size.width()) / size.height()) < 0.05);
    }

    // The information page offers to open a document; a program instead shows why not and
    // offers the file manager, and nothing is opened.
    void informationPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("program");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opens");
        const QByteArray sound("ID3\4\0\0\0\0\0\0\xff\xfb\x90\0", 14);
        QTest::newRow("sound") << "song.mp3" << false << sound << 0644 << true;
        // The same name and bytes as the row above; the execute bit alone takes away the offer to
        // open.
        QTest::newRow("sound with an execute bit") << "song.mp3" << false << sound << 0754 << false;
        QTest::newRow("data of no known type")
            << "data.bin" << false << QByteArray("\0\1\2 binary", 10) << 0644 << false;
        QTest::newRow("program") << "tool" << true << QByteArray() << 0755 << false;
    }

    void informationPage()
    {
        QFETCH(QString, name);
        QFETCH(bool, program);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(bool, opens);
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite, and an earlier row may have left a file of this name
        // with another mode.
        QFile::remove(path);
        if (program)
            QVERIFY(QFile::copy(QStringLiteral("/bin/true"), path));
        else
            QVERIFY(write(m_dir, name, content).isValid());
        // Set after the file is made: chmod ignores the umask, and a copy brings along the
        // permissions of its source.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        QList<QUrl> handed;
        // While this object lives, URLs to be opened land in the list and no real program starts.
        // The list is declared first, so it outlives the function that appends to it.
        const FileManager::OpenerOverride seam([&handed](const QUrl &url) {
            handed.append(url);
            return true;
        });
        QVERIFY(showAndWait({QUrl::fromLocalFile(path)}));
        QCOMPARE(window()->shownKind(), PreviewPage::Kind::Information);
        auto *open = window()->findChild<QPushButton *>(QStringLiteral("open"));
        auto *reveal = window()->findChild<QPushButton *>(QStringLiteral("reveal"));
        auto *refusal = window()->findChild<QLabel *>(QStringLiteral("refusal"));
        QCOMPARE(open->isVisible(), opens);
        QCOMPARE(reveal->isVisible(), !opens);
        QCOMPARE(refusal->isVisible(), !opens);
        if (opens) {
            QTest::mouseClick(open, Qt::LeftButton);
            QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(path)});
        } else {
            QVERIFY(refusal->text().contains(name));
            // No button was clicked in this case, so showing the page must not have handed over
            // anything by itself.
            QVERIFY(handed.isEmpty());
        }
    }

    // Names are shown as they are, never as markup, and without invisible controls.
    void namesAsPlainText()
    {
        // The escape character is the only part that may vanish from the name; the ampersand and
        // the tags must come through unchanged.
        const QString name = QStringLiteral("a & <b>bold<i>\x1b.bin");
        QVERIFY(showAndWait({write(m_dir, name, QByteArray("\0\0", 2))}));
        QCOMPARE(window()->shownKind(), PreviewPage::Kind::Information);
        const QString shown = QStringLiteral("a & <b>bold<i>.bin");
        QCOMPARE(window()->windowTitle(), shown);
        auto *label = window()->findChild<HeadElidedLabel *>(QStringLiteral("name"));
        QCOMPARE(label->fullText(), shown);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Goes through the labels of the whole window, those on pages not shown included, since
        // plain text has to be set on each one separately. Empty ones have nothing to misread.
        for (const QLabel *text : window()->findChildren<QLabel *>()) {
            if (!text->text().isEmpty())
                QCOMPARE(text->textFormat(), Qt::PlainText);
        }
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestQuickLook)
#include "tst_quicklook.moc"
