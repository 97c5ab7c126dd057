/*
 * Follows the language choice from the stored setting to a program started with it. The tests on
 * AppLanguage and LanguagePicker write to a temporary store and read it back through reopen(), so
 * they compare what was stored, not what the writing object remembers. The last two tests start
 * the probe program, because a choice shows its effect only in a process that starts after it was
 * stored.
 */
#include "ProcessRun.h"
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "kit/AppSettings.h"
#include "kit/ui/LanguagePicker.h"
#include "platform/Defaults.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The build passes the probe's path as a string literal, which QStringLiteral requires.
const QString Probe = QStringLiteral(LANGUAGE_PROBE);

} // namespace

class TestAppLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows();
    void current_data();
    void current();
    void applyStoresTheChoice();
    void pickerShowsRestartOnlyForAChange();
    void pickerShowsTheStoredChoice();
    void nextStart_data();
    void nextStart();
    void relaunchWaitsThenStartsAgain();
};

void TestAppLanguage::rows()
{
    // The order is part of the check: the picker tests below address rows by index, 0 for the
    // system's language, 1 for English and 2 for Dutch.
    QStringList raw;
    QStringList titles;
    for (const AppLanguage language : AppLanguage::allCases()) {
        raw.append(language.rawValue());
        titles.append(language.title());
        QCOMPARE(AppLanguage::fromRawValue(language.id()), language);
    }
    QCOMPARE(raw, QStringList({"system", "en", "nl"}));
    QCOMPARE(titles, QStringList({"Same as the system", "English", "Nederlands"}));
    // Raw values match exactly, case included. A regional code such as "nl-BE" is refused here
    // although current() accepts it in a stored list.
    QVERIFY(!AppLanguage::fromRawValue(QStringLiteral("NL")));
    QVERIFY(!AppLanguage::fromRawValue(QStringLiteral("nl-BE")));
    QVERIFY(!AppLanguage::fromRawValue(QString()));
}

void TestAppLanguage::current_data()
{
    // A QVariant column lets a row say "nothing stored" with an invalid value. The texts are JSON
    // as it stands in the settings.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("language");
    QTest::newRow("absent") << QVariant() << int(AppLanguage::System);
    QTest::newRow("nl") << QVariant("[\"nl\"]") << int(AppLanguage::Dutch);
    QTest::newRow("regional Dutch first")
        << QVariant("[\"nl-BE\",\"en\"]") << int(AppLanguage::Dutch);
    QTest::newRow("en") << QVariant("[\"en\"]") << int(AppLanguage::English);
    // The first entry alone decides: "de" is not on offer, so the result is English, although "nl"
    // comes second.
    QTest::newRow("other language") << QVariant("[\"de\",\"nl\"]") << int(AppLanguage::English);
    QTest::newRow("empty list") << QVariant("[]") << int(AppLanguage::System);
    QTest::newRow("a text, not a list") << QVariant("\"nl\"") << int(AppLanguage::System);
    QTest::newRow("not JSON") << QVariant("nl") << int(AppLanguage::System);
    QTest::newRow("numbers") << QVariant("[1]") << int(AppLanguage::System);
    // One element that is not a text spoils the whole list: ["nl",2] gives System where ["nl"]
    // gives Dutch.
    QTest::newRow("mixed") << QVariant("[\"nl\",2]") << int(AppLanguage::System);
    QTest::newRow("object") << QVariant("{\"nl\":1}") << int(AppLanguage::System);
    QTest::newRow("list written by hand")
        << QVariant(QStringList({"nl", "en"})) << int(AppLanguage::System);
}

void TestAppLanguage::current()
{
    QFETCH(QVariant, stored);
    QFETCH(int, language);
    TempSettings settings;
    // Skipping the write keeps the key missing for the "absent" row, which is a different case
    // from a stored empty value.
    if (stored.isValid())
        settings->set(Settings::Languages, stored);
    QCOMPARE(int(AppLanguage::current(settings.reopen()).value()), language);
}

void TestAppLanguage::applyStoresTheChoice()
{
    TempSettings settings;
    AppLanguage(AppLanguage::Dutch).apply(settings.defaults());
    // The raw bytes are compared because the stored form matters: a JSON list of one code, the
    // form current() reads.
    QCOMPARE(settings.reopen().data(Settings::Languages), QByteArray("[\"nl\"]"));
    AppLanguage(AppLanguage::English).apply(settings.defaults());
    QCOMPARE(settings.reopen().data(Settings::Languages), QByteArray("[\"en\"]"));
    QCOMPARE(AppLanguage::current(settings.reopen()), AppLanguage::English);
    AppLanguage(AppLanguage::System).apply(settings.defaults());
    // System is stored as a missing key, not as the text "system".
    QVERIFY(!settings.reopen().contains(Settings::Languages));
    QCOMPARE(AppLanguage::current(settings.defaults()), AppLanguage::System);
}

void TestAppLanguage::pickerShowsRestartOnlyForAChange()
{
    TempSettings settings;
    // The name carries markup to show that the label prints it literally. Under Qt's automatic
    // text format the tags would be rendered as bold and vanish.
    LanguagePicker picker(QStringLiteral("Quillmere <b>Beta</b>"), settings.defaults());
    // isVisible() is false for a child of a hidden window, so without show() the checks on the
    // button would say nothing.
    picker.show();
    QCOMPARE(picker.explanation()->text(),
             QStringLiteral("Quillmere <b>Beta</b> restarts in the chosen language."));
    QCOMPARE(picker.explanation()->textFormat(), Qt::PlainText);
    QCOMPARE(picker.picker()->count(), 3);
    QCOMPARE(picker.picker()->currentText(), QStringLiteral("Same as the system"));
    QVERIFY(!picker.restartButton()->isVisible());

    picker.picker()->setCurrentIndex(2);
    QCOMPARE(picker.language(), AppLanguage::Dutch);
    QCOMPARE(AppLanguage::current(settings.reopen()), AppLanguage::Dutch);
    QVERIFY(picker.restartButton()->isVisible());
    QCOMPARE(picker.restartButton()->text(), QStringLiteral("Restart Now"));

    // English differs from the starting language too, so the button stays. The comparison is with
    // the language at the start, not with the row chosen before.
    picker.picker()->setCurrentIndex(1);
    QVERIFY(picker.restartButton()->isVisible());

    // Back to the language it started in.
    picker.picker()->setCurrentIndex(0);
    QVERIFY(!picker.restartButton()->isVisible());
    QVERIFY(!settings.reopen().contains(Settings::Languages));
    QCOMPARE(picker.startLanguage(), AppLanguage::System);
}

void TestAppLanguage::pickerShowsTheStoredChoice()
{
    TempSettings settings;
    // Stores a list that no picker row writes, so the picker has to map it to a row: "de" shows as
    // English.
    settings->setData(Settings::Languages, "[\"de\"]");
    LanguagePicker picker(QStringLiteral("Quillmere"), settings.defaults());
    QCOMPARE(picker.picker()->currentText(), QStringLiteral("English"));
    QCOMPARE(picker.language(), AppLanguage::English);
    // Showing it writes nothing.
    QCOMPARE(settings.reopen().data(Settings::Languages), QByteArray("[\"de\"]"));
}

void TestAppLanguage::nextStart_data()
{
    // The row is the picker's index, and environmentLanguage becomes LANG for the probe. Rows 1
    // and 2 must win over LANG; row 0 must follow it.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("environmentLanguage");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("number");
    QTest::newRow("Dutch") << 2 << "C"
                           << "Annuleren"
                           << "1.234,5";
    QTest::newRow("English on a Dutch desktop") << 1 << "nl_NL.UTF-8"
                                                << "Cancel"
                                                << "1,234.5";
    QTest::newRow("system, Dutch") << 0 << "nl_NL.UTF-8"
                                   << "Annuleren"
                                   << "1.234,5";
    QTest::newRow("system, C") << 0 << "C"
                               << "Cancel"
                               << "1,234.5";
}

void TestAppLanguage::nextStart()
{
    QFETCH(int, row);
    QFETCH(QString, environmentLanguage);
    QFETCH(QString, cancel);
    QFETCH(QString, number);
    // Our own texts stay English, so "Annuleren" has to come from Qt's Dutch translation. Without
    // that file the Dutch rows would fail for a reason that has nothing to do with the picker.
    QVERIFY(QFile::exists(QStringLiteral("/usr/share/qt6/translations/qtbase_nl.qm")));

    TempSettings settings;
    {
        LanguagePicker picker(QStringLiteral("Quillmere"), settings.defaults());
        // From another row first, so that every row is a change the picker stores.
        picker.picker()->setCurrentIndex((row + 1) % 3);
        // Row 0 goes to 1 and back to 0; setting index 0 on a fresh picker would change nothing
        // and send no signal.
        picker.picker()->setCurrentIndex(row);
    }
    // The probe opens the same file from another process, so the choice must be on disk before it
    // starts.
    settings->sync();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These three outrank LANG when the language for messages is picked, so a value from the
    // tester's session would override the row's.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), environmentLanguage);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProcessRun run =
        ProcessRun::run(Probe, {settings.filePath()}, {}, QuillmereTryMs, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // value() gives an empty string past the end, so output that is too short fails the comparison
    // instead of stopping the test on a bad index.
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), cancel);
    QCOMPARE(lines.value(1), number);
    // Our texts are English in every language, counts in their English forms.
    QCOMPARE(lines.value(2), QStringLiteral("Paste 1 line into this terminal?"));
    QCOMPARE(lines.value(3), QStringLiteral("Paste 4 lines into this terminal?"));
}

void TestAppLanguage::relaunchWaitsThenStartsAgain()
{
    // A folder name a script would run, were it part of the script's text.
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("a \"$(touch pwned)\" 'b' `touch pwned`"));
    QVERIFY(QDir().mkpath(folder));
    // The program's name adds a semicolon to the folder's quotes and command substitutions.
    // Wherever a shell parsed one of them, touch would leave a file named "pwned".
    const QString copy = QDir(folder).filePath(QStringLiteral("probe; touch pwned"));
    QVERIFY(QFile::copy(Probe, copy));
    QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const QString record = work.filePath(QStringLiteral("starts.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMERE_PROBE_RELAUNCH"), record);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(environment);
    // A relative "touch pwned" would land in the working directory, so it is set to a folder that
    // the end of the test inspects.
    first.setWorkingDirectory(work.path());
    first.start(copy, {});
    QVERIFY(first.waitForStarted());
    // Taken now because processId() returns 0 once the process has finished.
    const qint64 firstPid = first.processId();
    // It quits the ordinary way once the restart is under way.
    QVERIFY(first.waitForFinished(QuillmereTryMs));
    QCOMPARE(first.exitCode(), 0);

    // Reads the log afresh on each call, since the second start adds its line later. Empty parts
    // are skipped so that a final line feed does not count as a start.
    auto starts = [&] {
        QFile file(record);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // The second process is not a child of this test, so there is nothing to wait on but its line
    // in the log.
    QTRY_COMPARE(starts().size(), 2);
    // The second start must report that the first process had already ended, which is the waiting
    // this test is named for.
    QVERIFY2(starts().at(1).endsWith(QLatin1String("first-gone")), qPrintable(starts().at(1)));
    QCOMPARE(starts().at(0), QStringLiteral("pid %1").arg(firstPid));
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("pwned"))));
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
}

QTEST_MAIN(TestAppLanguage)
#include "tst_applanguage.moc"
