/*
 * Checks the arithmetic that divides a length between two parts and a line of 1, then how a share
 * is read from settings, dragged and saved. The SplitSizes functions are tested with tables of
 * plain numbers. SplitShare is tested against temporary settings, where a drag stays inside one
 * object until endDrag() writes it and the shared Defaults passes it on to others with the same
 * key.
 */
#include "TempSettings.h"
#include "files/FilesSettings.h"
#include "kit/SplitShare.h"
#include "kit/SplitSizes.h"
#include "platform/Defaults.h"

#include <QSignalSpy>
#include <QTest>

class TestSplitSizes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first part gets total times share, capped so that the second keeps its minimum beside
    // the line, then raised to its own minimum, which wins. For 1000 and 0.9, 900 is cut to 1000 -
    // 1 - 240 = 759. For 400 and 0.5 the cap is 159, but the minimum lifts it to 240 and leaves
    // 159 for the second.
    void firstSize_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("minFirst");
        QTest::addColumn<double>("minSecond");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::newRow("even") << 1000.0 << 0.5 << 240.0 << 240.0 << 500.0 << 499.0;
        QTest::newRow("second's minimum holds")
            << 1000.0 << 0.9 << 240.0 << 240.0 << 759.0 << 240.0;
        QTest::newRow("first's minimum holds") << 1000.0 << 0.1 << 240.0 << 240.0 << 240.0 << 759.0;
        QTest::newRow("first's minimum wins") << 400.0 << 0.5 << 240.0 << 240.0 << 240.0 << 159.0;
        // 200 - 240 - 1 is negative, so the second size stops at 0.
        QTest::newRow("too small for the first") << 200.0 << 0.5 << 240.0 << 240.0 << 240.0 << 0.0;
        QTest::newRow("unequal minimums") << 500.0 << 0.5 << 280.0 << 240.0 << 280.0 << 219.0;
        // A share of 0.76 asks for 760, which would leave the second only 239 once the line has
        // taken its 1.
        QTest::newRow("the second keeps its minimum beside the line")
            << 1000.0 << 0.76 << 280.0 << 240.0 << 759.0 << 240.0;
        // Laying out does not clamp the share: 0.05 of 1000 stays 50, as both minimums allow it.
        QTest::newRow("stored outside 0.1 to 0.9")
            << 1000.0 << 0.05 << 20.0 << 20.0 << 50.0 << 949.0;
    }
    void firstSize()
    {
        QFETCH(double, total);
        QFETCH(double, share);
        QFETCH(double, minFirst);
        QFETCH(double, minSecond);
        QFETCH(double, first);
        QFETCH(double, second);
        const double size = SplitSizes::firstSize(total, share, minFirst, minSecond);
        QCOMPARE(size, first);
        QCOMPARE(SplitSizes::secondSize(total, size), second);
    }

    // The pointer's movement is divided by the total and added to the share, or subtracted when
    // reversed, and the result is held within 0.1 to 0.9. From 0.3, a move of 100 in 1000 gives
    // 0.4, or 0.2 reversed.
    void draggedShare_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<double>("translation");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<double>("dragged");
        QTest::newRow("right by a tenth") << 0.3 << 100.0 << 1000.0 << false << 0.4;
        QTest::newRow("reversed, right by a tenth") << 0.3 << 100.0 << 1000.0 << true << 0.2;
        QTest::newRow("reversed, left by a tenth") << 0.3 << -100.0 << 1000.0 << true << 0.4;
        QTest::newRow("stops at 0.9") << 0.5 << 600.0 << 1000.0 << false << 0.9;
        QTest::newRow("stops at 0.1") << 0.5 << -600.0 << 1000.0 << false << 0.1;
        QTest::newRow("reversed stops at 0.1") << 0.5 << 600.0 << 1000.0 << true << 0.1;
        // A total of 0 must not be divided by; the result equals dividing by 1, so 0.5 + 0.2 =
        // 0.7.
        QTest::newRow("no size yet") << 0.5 << 0.2 << 0.0 << false << 0.7;
        // The limits apply even to a move of zero, so 0.95 becomes 0.9 here although storedShare()
        // reads it unchanged.
        QTest::newRow("stored outside, no move") << 0.95 << 0.0 << 1000.0 << false << 0.9;
    }
    void draggedShare()
    {
        QFETCH(double, share);
        QFETCH(double, translation);
        QFETCH(double, total);
        QFETCH(bool, reversed);
        QFETCH(double, dragged);
        QCOMPARE(SplitSizes::draggedShare(share, translation, total, reversed), dragged);
    }

    // Whatever reads as a finite number is kept as it is, even outside the drag limits. The rest
    // gives the fallback, 0.5.
    void storedShare_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("share");
        QTest::newRow("absent") << QVariant() << 0.5;
        QTest::newRow("number") << QVariant(0.7) << 0.7;
        QTest::newRow("text") << QVariant(QStringLiteral("0.3")) << 0.3;
        QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 0.4 ")) << 0.4;
        QTest::newRow("outside 0.1 to 0.9") << QVariant(QStringLiteral("0.95")) << 0.95;
        QTest::newRow("words") << QVariant(QStringLiteral("half")) << 0.5;
        QTest::newRow("empty") << QVariant(QString()) << 0.5;
        QTest::newRow("not a number") << QVariant(QStringLiteral("nan")) << 0.5;
        QTest::newRow("infinite") << QVariant(QStringLiteral("inf")) << 0.5;
        QTest::newRow("list") << QVariant(QStringList{"0.2", "0.3"}) << 0.5;
    }
    void storedShare()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, share);
        QCOMPARE(SplitSizes::share(stored, 0.5), share);
    }

    // A stored share that is not a number reads as the fallback, through the settings file.
    void unreadableSettingCountsAsFallback()
    {
        TempSettings settings;
        settings->set(Settings::FilesShare, QStringLiteral("wide"));
        SplitShare share(settings.reopen(), Settings::FilesShare, 0.5);
        QCOMPARE(share.stored(), 0.5);
        QCOMPARE(share.current(), 0.5);
    }

    // A drag shows its share without writing it; its end writes it once, and every split on
    // the same key hears of it.
    void dragWritesOnceAtItsEnd()
    {
        TempSettings settings;
        settings->set(Settings::FilesServersShare, 0.3);
        SplitShare share(settings.defaults(), Settings::FilesServersShare, 0.5);
        SplitShare other(settings.defaults(), Settings::FilesServersShare, 0.5);
        // Attached after the 0.3 was set, so only writes caused by the drag are counted.
        QSignalSpy writes(&settings.defaults(), &Defaults::changed);
        QSignalSpy changed(&share, &SplitShare::changed);
        QSignalSpy otherChanged(&other, &SplitShare::changed);

        share.drag(0.4);
        share.drag(0.6);
        QCOMPARE(share.current(), 0.6);
        QCOMPARE(share.stored(), 0.3);
        // The other split still shows the stored value, because an unfinished drag is known only
        // to the object being dragged.
        QCOMPARE(other.current(), 0.3);
        QCOMPARE(writes.size(), 0);
        QCOMPARE(changed.size(), 2);

        share.endDrag();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(share.dragging(), std::nullopt);
        QCOMPARE(settings.reopen().number(Settings::FilesServersShare), 0.6);
        QCOMPARE(other.current(), 0.6);
        // One signal for the one write; the two drag steps did not reach this object.
        QCOMPARE(otherChanged.size(), 1);

        // A drag that never moved writes nothing.
        share.endDrag();
        QCOMPARE(writes.size(), 1);
    }
};

// Nothing here draws, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSplitSizes)
#include "tst_splitsizes.moc"
