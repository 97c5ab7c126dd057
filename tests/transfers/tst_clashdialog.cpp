#include "transfers/ui/ClashDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(ClashQuestion::Answer)

// The question about names already taken, as the application shows it on the offscreen
// platform: a sheet on the active window, else a box that blocks the whole application; each
// way of answering gives its answer, once.
class TestClashDialog : public QObject {
    Q_OBJECT

    using Answer = ClashQuestion::Answer;

    // What the dialogs answered.
    QList<Answer> m_answers;

    // The dialog shown now, or none.
    static QMessageBox *shownBox()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    static QStringList buttonTexts(const QMessageBox &box)
    {
        QStringList texts;
        for (const QAbstractButton *button : box.buttons())
            texts << button->text();
        return texts;
    }

    static QAbstractButton *button(const QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *b : box.buttons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init() { m_answers.clear(); }

    // A row that failed may leave its box open.
    void cleanup()
    {
        while (QMessageBox *box = shownBox())
            delete box;
    }

    void answers_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<QString>("action");
        QTest::addColumn<Answer>("answer");
        const struct {
            const char *action;
            Answer answer;
        } ways[] = {
            {"click Replace", Answer::Replace},
            {"click Cancel", Answer::Cancel},
            {"click Skip Existing", Answer::Skip},
            {"Escape", Answer::Cancel},
            {"Enter", Answer::Replace},
            // As the window manager's close button does.
            {"close", Answer::Cancel},
        };
        for (const bool withWindow : {true, false}) {
            for (const auto &way : ways) {
                QTest::addRow("%s, %s", withWindow ? "sheet" : "application-modal", way.action)
                    << withWindow << QString::fromLatin1(way.action) << way.answer;
            }
        }
        // The window goes while its sheet still asks.
        QTest::newRow("sheet, its window closes")
            << true << QStringLiteral("window goes") << Answer::Cancel;
    }
    void answers()
    {
        QFETCH(bool, withWindow);
        QFETCH(QString, action);
        QFETCH(Answer, answer);

        std::unique_ptr<QWidget> window;
        if (withWindow) {
            window = std::make_unique<QWidget>();
            window->resize(500, 300);
            window->show();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        QTRY_COMPARE(QApplication::activeWindow(), window.get());

        // A name that looks like markup shows as it is.
        const ClashQuestion question =
            ClashQuestion::of({QStringLiteral("<b>notes.txt</b>"), QStringLiteral("site")}, 1);
        ClashQuestion::ask(&ClashDialog::show, question,
                           [this](Answer given) { m_answers << given; });
        // Asked from a later turn of the event loop.
        QVERIFY(!shownBox());
        QTRY_VERIFY(shownBox());
        QPointer<QMessageBox> box = shownBox();

        QCOMPARE(box->parentWidget(), window.get());
        QCOMPARE(box->windowModality(), withWindow ? Qt::WindowModal : Qt::ApplicationModal);
        QCOMPARE(box->text(), question.message);
        QCOMPARE(box->informativeText(), question.informativeText);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        const auto *informative =
            box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(informative);
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QCOMPARE(buttonTexts(*box),
                 (QStringList{QStringLiteral("Replace"), QStringLiteral("Cancel"),
                              QStringLiteral("Skip Existing")}));
        QCOMPARE(box->defaultButton(), button(*box, QStringLiteral("Replace")));
        QCOMPARE(box->escapeButton(), button(*box, QStringLiteral("Cancel")));
        QTRY_VERIFY(box->isActiveWindow());
        QVERIFY(m_answers.isEmpty());

        if (action.startsWith(QLatin1String("click "))) {
            QAbstractButton *chosen = button(*box, action.mid(6));
            QVERIFY(chosen);
            QTest::mouseClick(chosen, Qt::LeftButton);
        } else if (action == QLatin1String("Escape") || action == QLatin1String("Enter")) {
            // Where a key pressed now goes.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->window(), box.data());
            QTest::keyClick(focused,
                            action == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        } else if (action == QLatin1String("close")) {
            box->close();
        } else {
            window.reset();
        }
        QTRY_VERIFY(!box);
        QCOMPARE(m_answers, QList<Answer>{answer});
        // Nothing answers again later.
        QCoreApplication::processEvents();
        QCOMPARE(m_answers, QList<Answer>{answer});
    }
};

QTEST_MAIN(TestClashDialog)
#include "tst_clashdialog.moc"
