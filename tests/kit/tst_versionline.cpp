/*
 * Checks the text that VersionLine::text() makes from a dictionary, row by row, and that
 * BuildInfo::dictionary() fills the same keys with the project's values. The rows cover three
 * rules: the build is shown in brackets only when it differs from the version, blanks around it
 * are dropped, and values that are not strings count as missing.
 */
#include "kit/BuildInfo.h"
#include "kit/VersionLine.h"

#include <QTest>

// The About panel's version line from an information dictionary.
class TestVersionLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("expected");
        const QString version = QString::fromLatin1(VersionLine::shortVersionKey);
        const QString build = QString::fromLatin1(VersionLine::buildKey);
        QTest::newRow("build same as version")
            << QVariantMap{{version, QStringLiteral("2.1")}, {build, QStringLiteral("2.1")}}
            << QStringLiteral("Version 2.1");
        QTest::newRow("build 57") << QVariantMap{{version, QStringLiteral("2.1")},
                                                 {build, QStringLiteral("57")}}
                                  << QStringLiteral("Version 2.1 (57)");
        QTest::newRow("blanks around the build")
            << QVariantMap{{version, QStringLiteral("2.1")}, {build, QStringLiteral(" \t57  ")}}
            << QStringLiteral("Version 2.1 (57)");
        // A missing version shows as a question mark, and the build is still added.
        QTest::newRow("no version")
            << QVariantMap{{build, QStringLiteral("57")}} << QStringLiteral("Version ? (57)");
        QTest::newRow("empty dictionary") << QVariantMap() << QStringLiteral("Version ?");
        // QVariant could turn 57 into text, but only a real string is accepted, so the build is
        // left out.
        QTest::newRow("build stored as a number")
            << QVariantMap{{version, QStringLiteral("2.1")}, {build, 57}}
            << QStringLiteral("Version 2.1");
        QTest::newRow("version stored as a number")
            << QVariantMap{{version, 2.1}, {build, QStringLiteral("57")}}
            << QStringLiteral("Version ? (57)");
        // Bytes are not taken as a string either, although QVariant would convert them.
        QTest::newRow("version as a list and build as bytes")
            << QVariantMap{{version, QStringList{QStringLiteral("2.1")}}, {build, QByteArray("57")}}
            << QStringLiteral("Version ?");
        QTest::newRow("build of blanks only")
            << QVariantMap{{version, QStringLiteral("2.1")}, {build, QStringLiteral("  ")}}
            << QStringLiteral("Version 2.1");
        // Trimming comes before the comparison: " 2.1 " becomes "2.1", equals the version and is
        // dropped. Compared first, it would give "Version 2.1 (2.1)".
        QTest::newRow("blanks around a build equal to the version")
            << QVariantMap{{version, QStringLiteral("2.1")}, {build, QStringLiteral(" 2.1 ")}}
            << QStringLiteral("Version 2.1");
    }

    void text()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, expected);
        QCOMPARE(VersionLine::text(info), expected);
    }

    void buildDictionaryHoldsTheProjectVersion()
    {
        const QVariantMap info = BuildInfo::dictionary();
        QCOMPARE(info.value(QString::fromLatin1(VersionLine::shortVersionKey)),
                 QVariant(BuildInfo::version()));
        // Exactly three numbers: 1.4.0 passes, 1.4 and 1.4.0-beta do not.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(BuildInfo::version())
                    .hasMatch());
        // Without a build number the key has to be absent, not present with an empty value.
        if (BuildInfo::buildNumber().isEmpty())
            QVERIFY(!info.contains(QString::fromLatin1(VersionLine::buildKey)));
        else
            QCOMPARE(info.value(QString::fromLatin1(VersionLine::buildKey)).toString(),
                     BuildInfo::buildNumber());
    }
};

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestVersionLine)
#include "tst_versionline.moc"
