/*
 * Runs the folder chooser on a temporary directory tree and answers its modal dialog from inside.
 * The data rows pair both button variants with both outcomes. The test queues a zero-length timer
 * and then makes the blocking call; the timer fires in the dialog's event loop, copies what the
 * dialog shows into locals and accepts or rejects it. The checks run on those copies and on the
 * returned folder.
 */
#include "kit/ui/FolderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The folder chooser: folders only, opened where asked, with the caller's button text and
// name where given, and the folder the user chose or none.
class TestFolderDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("plain, chosen") << QString() << QString() << true;
        QTest::newRow("plain, cancelled") << QString() << QString() << false;
        QTest::newRow("own button, chosen") << "Download"
                                            << "downloadFolderDialog" << true;
        QTest::newRow("own button, cancelled") << "Download"
                                               << "downloadFolderDialog" << false;
    }

    void choose()
    {
        QFETCH(QString, accept);
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("start/inner")));
        const QString start = QDir(home.path()).filePath(QStringLiteral("start"));
        const QString inner = QDir(start).filePath(QStringLiteral("inner"));

        // What the dialog showed is read while it is open and checked once it has closed, so
        // that a failing check cannot leave it open.
        bool answered = false;
        QString title;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool foldersOnly = false;
        QString opened;
        QString shownName;
        bool ownDialog = false;
        QString button;
        // Must be queued before choose() is called, because that call does not return until the
        // dialog is answered. The locals captured by reference outlive the call, so the lambda can
        // write to them.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // With no modal file dialog up, answered stays false and the first check after the
            // call fails.
            if (!dialog)
                return;
            answered = true;
            title = dialog->windowTitle();
            mode = dialog->fileMode();
            foldersOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            opened = dialog->directory().absolutePath();
            shownName = dialog->objectName();
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            button = dialog->labelText(QFileDialog::Accept);
            if (confirm) {
                dialog->selectFile(inner);
                // QFileDialog makes accept() protected while QDialog has it public. The cast makes
                // the call compile, and being virtual it still runs the file dialog's own version.
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        const std::optional<QString> chosen =
            FolderDialog::choose(nullptr, {QStringLiteral("Pick"), start, accept, name});
        QVERIFY(answered);
        QCOMPARE(title, QStringLiteral("Pick"));
        QCOMPARE(mode, QFileDialog::Directory);
        QVERIFY(foldersOnly);
        QCOMPARE(opened, QDir(start).absolutePath());
        // Qt's own dialog is expected exactly when a button text is given: "Download" asks for it,
        // an empty text leaves the option unset.
        QCOMPARE(ownDialog, !accept.isEmpty());
        if (!name.isEmpty())
            QCOMPARE(shownName, name);
        if (!accept.isEmpty())
            QCOMPARE(button, accept);
        QCOMPARE(chosen, confirm ? std::optional<QString>(inner) : std::nullopt);
    }
};

QTEST_MAIN(TestFolderDialog)
#include "tst_folderdialog.moc"
