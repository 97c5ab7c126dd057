/*
 * Plays the user in front of the owner confirmation dialog and checks how each confirmation ends.
 * A test starts the confirmation through await, which runs on as a coroutine, then polls
 * shownCheck until the dialog is up and sends it clicks and keys. When the confirmation ends,
 * await records this in m_outcome, which the test polls in turn. That member is shared by the
 * tests and reset before each one.
 */
#include "SshdFixture.h"
#include "model/Secrets.h"
#include "model/ui/ConfirmOwner.h"
#include "platform/ui/OwnerCheck.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <optional>

// The owner confirmation dialog on the offscreen platform, with PAM checking the test user.
namespace {

// How one confirmation ended: confirmed, or cancelled with a code.
struct Outcome {
    bool done = false;
    // Means something only once done is true: empty then stands for confirmed.
    std::optional<OwnerCheck::Code> cancelled;
};

// Hidden dialogs are passed over, so null also means that a finished dialog has left the screen,
// even if its object still exists.
OwnerCheck *shownCheck()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *check = qobject_cast<OwnerCheck *>(widget); check && check->isVisible())
            return check;
    }
    return nullptr;
}

QPushButton *button(OwnerCheck *check, QDialogButtonBox::StandardButton which)
{
    return check->findChild<QDialogButtonBox *>()->button(which);
}

} // namespace

class TestOwnerCheck : public QObject {
    Q_OBJECT
private:
    // A member and not a local: a failed check returns from the test at once, while the coroutine
    // may still write its result later.
    Outcome m_outcome;

    // Takes the task by value, so it lives in the coroutine's own frame. Callers drop the returned
    // task; a QCoro task starts at once and runs on without its handle.
    QCoro::Task<void> await(QCoro::Task<void> confirmation)
    {
        try {
            co_await std::move(confirmation);
        } catch (const OwnerCheck::Failure &failure) {
            m_outcome.cancelled = failure.code();
        }
        // Set last and for both endings, so a test that sees done can read cancelled. An exception
        // of another type skips this line, and the waiting test times out.
        m_outcome.done = true;
    }

private Q_SLOTS:
    void init() { m_outcome = {}; }

    void cleanup()
    {
        // A dialog left open by a failed test goes before the next one.
        while (OwnerCheck *check = shownCheck())
            check->reject();
    }

    void cancelIsSilent()
    {
        await(Secrets::confirmOwner());
        OwnerCheck *check = nullptr;
        // The assignment sits inside the polled condition, so the pointer found by the last try is
        // kept for the steps below.
        QTRY_VERIFY((check = shownCheck()));
        QVERIFY(!m_outcome.done);
        const QList<QLabel *> labels = check->findChildren<QLabel *>();
        // Only the end of the sentence is compared; whatever names the asker before it is left
        // open.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text().endsWith(
                QStringLiteral(" is trying to fill in a password in the terminal."));
        }));
        // The reason, the user and PAM's message are shown as they are, never as rich text.
        for (const QLabel *label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QTest::mouseClick(button(check, QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(m_outcome.done);
        // An empty optional equals no code, so a confirmation that went through would fail here.
        QVERIFY(m_outcome.cancelled == OwnerCheck::Code::UserCancel);
        QVERIFY(!shownCheck());
    }

    void wrongPasswordStaysThenRightOneConfirms()
    {
        await(OwnerCheck::confirm(QStringLiteral("run a test"), nullptr, SshdFixture::testUser()));
        OwnerCheck *check = nullptr;
        QTRY_VERIFY((check = shownCheck()));
        // Both widgets are found by object name, so these names are part of what the dialog must
        // keep.
        auto *password = check->findChild<QLineEdit *>(QStringLiteral("password"));
        auto *error = check->findChild<QLabel *>(QStringLiteral("error"));
        QVERIFY(password && error);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(error->isHidden());

        QTest::keyClicks(password, SshdFixture::testPassword() + QStringLiteral("-wrong"));
        QTest::mouseClick(button(check, QDialogButtonBox::Ok), Qt::LeftButton);
        // Checked without running the event loop in between: the click itself must lock the field.
        QVERIFY(!password->isEnabled());
        // PAM answers a wrong password after a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!error->isHidden(), QuillmereTryMs);
        QCOMPARE(error->text(), QStringLiteral("Authentication failure"));
        QVERIFY(check->isVisible());
        QVERIFY(!m_outcome.done);
        QVERIFY(password->isEnabled());
        // The field must be empty, or the right password typed next would be added to the wrong
        // one.
        QVERIFY(password->text().isEmpty());

        QTest::keyClicks(password, SshdFixture::testPassword());
        // Return submits this time, where the first try used the Ok button.
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_outcome.done, QuillmereTryMs);
        QVERIFY(!m_outcome.cancelled);
        QVERIFY(!shownCheck());
    }

    void closingTheParentCancels()
    {
        auto *window = new QWidget;
        window->show();
        await(OwnerCheck::confirm(QStringLiteral("run a test"), window));
        QTRY_VERIFY(shownCheck());
        // Deleted while the confirmation is still pending: it must end all the same, with a code
        // that differs from the user's own cancel.
        delete window;
        QTRY_VERIFY(m_outcome.done);
        QVERIFY(m_outcome.cancelled == OwnerCheck::Code::SystemCancel);
    }
};

// Widgets need a QApplication, which this main creates and the guiless one does not.
QTEST_MAIN(TestOwnerCheck)
#include "tst_ownercheck.moc"
