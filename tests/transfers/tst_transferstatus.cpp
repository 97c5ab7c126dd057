/*
 * Checks the one-line status text that TransfersDrawerState::status() builds from a model index.
 * Each data row gives a map of role values and the exact text expected. The test loads that map
 * into a one-cell model, so it needs no real transfer or TransferList object.
 */
#include "transfers/TransferList.h"
#include "transfers/TransfersDrawerState.h"

#include <QDateTime>
#include <QLocale>
#include <QStandardItemModel>
#include <QTest>

// The status text of a transfer's row, from its roles, in an English locale.
class TestTransferStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run before the rows are checked: the expected decimal point and "PM" hold only for an
    // English default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void status_data()
    {
        QTest::addColumn<QVariantMap>("roles");
        QTest::addColumn<QString>("status");
        // QVariantMap keys are strings, so each role number travels as text and status() turns it
        // back with toInt().
        const auto role = [](TransferList::Role r) { return QString::number(r); };
        const QDateTime finished(QDate(2026, 12, 15), QTime(14, 5), Qt::LocalTime);
        QTest::newRow("going, all known")
            << QVariantMap{{role(TransferList::StartedRole), true},
                           {role(TransferList::FractionRole), 0.42},
                           {role(TransferList::BytesPerSecondRole), 1234567.9},
                           {role(TransferList::TimeLeftRole), QStringLiteral("00:12")}}
            << QStringLiteral("42% · 1.2 MB/s · 00:12 left");
        // A role that is not set drops its part together with the separator, while a fraction of 0
        // still shows.
        QTest::newRow("going, speed and time not known yet")
            << QVariantMap{{role(TransferList::StartedRole), true},
                           {role(TransferList::FractionRole), 0.0}}
            << QStringLiteral("0%");
        // Rounding: 0.995 gives 99.5, shown as 100% though the transfer is not done, and 0.4
        // bytes/s counts as zero but is still shown.
        QTest::newRow("going at no speed")
            << QVariantMap{{role(TransferList::StartedRole), true},
                           {role(TransferList::FractionRole), 0.995},
                           {role(TransferList::BytesPerSecondRole), 0.4}}
            << QStringLiteral("100% · Zero bytes/s");
        QTest::newRow("waiting") << QVariantMap{} << QStringLiteral("Waiting…");
        // Stopped wins over started, so no percentage appears.
        QTest::newRow("stopped") << QVariantMap{{role(TransferList::StartedRole), true},
                                                {role(TransferList::StoppedRole), true}}
                                 << QStringLiteral("Stopped");
        // An error wins over everything else.
        QTest::newRow("failed while stopped")
            << QVariantMap{{role(TransferList::ErrorRole), QStringLiteral("No such file")},
                           {role(TransferList::StoppedRole), true},
                           {role(TransferList::DoneRole), true}}
            << QStringLiteral("Failed");
        QTest::newRow("uploaded, no finish time")
            << QVariantMap{{role(TransferList::DoneRole), true},
                           {role(TransferList::UploadRole), true}}
            << QStringLiteral("Uploaded ");
        // Without UploadRole a finished row reads as a download; 14:05 local time becomes 2:05 PM.
        QTest::newRow("downloaded at a time")
            << QVariantMap{{role(TransferList::DoneRole), true},
                           {role(TransferList::FinishedAtRole), finished}}
            << QStringLiteral("Downloaded 2:05 PM");
    }
    void status()
    {
        QFETCH(QVariantMap, roles);
        QFETCH(QString, status);
        QStandardItemModel model(1, 1);
        auto *item = new QStandardItem;
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            item->setData(it.value(), it.key().toInt());
        // The model takes ownership of the item, so nothing here deletes it.
        model.setItem(0, 0, item);
        const QString shown = TransfersDrawerState::status(model.index(0, 0));
        // QLocale may put a narrow no-break space before "PM".
        QCOMPARE(QString(shown).replace(QChar(0x202F), QLatin1Char(' ')), status);
    }
};

QTEST_GUILESS_MAIN(TestTransferStatus)
#include "tst_transferstatus.moc"
