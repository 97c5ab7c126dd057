#include "files/FileListModel.h"
#include "remote/RemoteFile.h"

#include <QLocale>
#include <QObject>
#include <QTest>

// How the file list writes sizes and dates: no server needed.
class TestFileListTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "Zero bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("under a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("kilobytes") << qint64(1500) << "1.5 kB";
        QTest::newRow("megabytes") << qint64(3'200'000) << "3.2 MB";
        QTest::newRow("terabytes") << qint64(7'000'000'000'000) << "7.0 TB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileListModel::sizeText(bytes), text);
    }

    // Listed times are known to the minute: no locale's short form shows seconds for them,
    // the C locale's "HH:mm:ss" included.
    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dayOnly");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C" << false << "5 Mar 2024 14:07";
        QTest::newRow("C, day only") << "C" << true << "5 Mar 2024";
        QTest::newRow("English") << "en_US" << false << "3/5/24 2:07 PM";
        QTest::newRow("German") << "de_DE" << false << "05.03.24 14:07";
        QTest::newRow("Finnish") << "fi_FI" << false << "5.3.2024 14.07";
    }
    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(bool, dayOnly);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        RemoteFile file;
        file.modified = RemoteFile::distantPast();
        QCOMPARE(FileListModel::dateText(file), QString());
        // An exact time too shows to the minute: the list has one form for all its dates.
        file.modified = dayOnly ? QDateTime(QDate(2024, 3, 5), QTime(0, 0))
                                : QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        file.dayOnly = dayOnly;
        const QString shown = FileListModel::dateText(file);
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }
};

QTEST_GUILESS_MAIN(TestFileListTexts)
#include "tst_filelisttexts.moc"
