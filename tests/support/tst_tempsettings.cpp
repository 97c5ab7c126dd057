#include "TempSettings.h"
#include "platform/Defaults.h"

#include <QFileInfo>
#include <QTest>

// Proves the temporary-settings fixture the settings tests stand on.
class TestTempSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fixture made shared stands in for the process's settings for its lifetime, also
    // inside another one, and puts back what was shared before it.
    void sharedForItsLifetime()
    {
        TempSettings outer(TempSettings::Shared);
        QCOMPARE(&Defaults::shared(), &outer.defaults());
        {
            TempSettings inner(TempSettings::Shared);
            QCOMPARE(&Defaults::shared(), &inner.defaults());
            TempSettings notShared;
            QCOMPARE(&Defaults::shared(), &inner.defaults());
        }
        QCOMPARE(&Defaults::shared(), &outer.defaults());
    }

    // Each fixture has a file of its own that goes with it.
    void ownFileRemovedAfterwards()
    {
        QString file;
        {
            TempSettings first;
            TempSettings second;
            QVERIFY(first.filePath() != second.filePath());
            first->set(QStringLiteral("theme"), QStringLiteral("Nord"));
            QVERIFY(!second->contains(QStringLiteral("theme")));
            first.reopen();
            file = first.filePath();
            QVERIFY(QFileInfo::exists(file));
        }
        QVERIFY(!QFileInfo::exists(file));
    }

    // The product's defaults, when asked for, also on the settings a relaunch reads.
    void productDefaults()
    {
        TempSettings plain;
        QVERIFY(!plain->value(QStringLiteral("theme")).isValid());
        TempSettings product(TempSettings::ProductDefaults);
        QCOMPARE(product->string(QStringLiteral("theme")), QStringLiteral("Dracula"));
        product->set(QStringLiteral("fontSize"), 15);
        const Defaults &reread = product.reopen();
        QCOMPARE(reread.number(QStringLiteral("fontSize")), 15.0);
        QCOMPARE(reread.string(QStringLiteral("theme")), QStringLiteral("Dracula"));
        QVERIFY(!reread.contains(QStringLiteral("theme")));
    }
};

QTEST_GUILESS_MAIN(TestTempSettings)
#include "tst_tempsettings.moc"
