/*
 * Pins the rows that the general settings' pickers offer, both the label shown and the form in
 * which the choice is stored, and the wording of counts of seconds and times. A table of any value
 * type handled here is flattened by rows() into two lists of strings, so one test function can
 * compare them all. The stored forms matter as much as the labels, since a changed key would no
 * longer match what users have already saved.
 */
#include "TempSettings.h"
#include "kit/AppLanguage.h"
#include "settings/GeneralChoices.h"

#include <QTest>

namespace {

// A table as its labels and, beside each, the value it stores in the form it is stored in.
struct Rows {
    // Parallel lists: the label at an index belongs to the stored form at the same index, so
    // rows() appends to both together.
    QStringList labels;
    QStringList stored;
};

QString storedForm(qint64 value)
{
    return QString::number(value);
}
QString storedForm(const QString &value)
{
    return value;
}
// UpdateSchedule is a class with its own raw value, not an enum, so the template below can't take
// it.
QString storedForm(UpdateSchedule value)
{
    return value.rawValue();
}
// Takes the enum tables, with SettingText giving the stored text. The constraint keeps other types
// out, so a table of a new kind of value fails to compile until it gets an overload.
template <typename E>
requires std::is_enum_v<E> QString storedForm(E value)
{
    return SettingText::encode(value);
}

// T is deduced from the table, which picks the storedForm() overload at compile time. The overload
// for qint64 has to be declared above this template, as a built-in type gets no further lookup
// when the template is used.
template <typename T> Rows rows(const QList<Choice<T>> &table)
{
    Rows result;
    for (const Choice<T> &row : table) {
        result.labels.append(row.label);
        result.stored.append(storedForm(row.value));
    }
    return result;
}

} // namespace

// Has to stand outside the namespace, since it specializes a template of Qt's; it lets Rows be a
// test column.
Q_DECLARE_METATYPE(Rows)

// The pickers' rows, each with what it shows and what it stores, in order.
class TestGeneralChoices : public QObject {
    Q_OBJECT
    TempSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        AppLanguage::install(m_settings.defaults()); // the English forms for one and for more
    }

    // The tables are built while this function runs, not in tables(). That works because Qt Test
    // calls initTestCase() before any data function, so the labels are already in English.
    void tables_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("stored");

        QTest::newRow("open in") << rows(GeneralChoices::openIn())
                                 << QStringList{"New window", "New tab"}
                                 << QStringList{"window", "tab"};
        // Both lists are shared by three rows and must be kept in step, label by key. The argument
        // to agents() is the value stored now, which can add a row.
        const QStringList agents{"Default", "Keyring", "1Password", "Bitwarden"};
        const QStringList agentKeys{"", "keychain", "1password", "bitwarden"};
        QTest::newRow("agents") << rows(GeneralChoices::agents(QString())) << agents << agentKeys;
        // The custom agent needs a socket of each server's own: never a default.
        QTest::newRow("agents, custom stored")
            << rows(GeneralChoices::agents(QStringLiteral("custom"))) << agents << agentKeys;
        // This agent is offered only when it is the one stored: four rows become five, with the
        // extra one last.
        QTest::newRow("agents, Secretive stored")
            << rows(GeneralChoices::agents(QStringLiteral("secretive")))
            << agents + QStringList{"Secretive"} << agentKeys + QStringList{"secretive"};
        QTest::newRow("keep alive") << rows(GeneralChoices::keepAlive())
                                    << QStringList{"Off", "Every 15 seconds", "Every 30 seconds",
                                                   "Every 60 seconds", "Every 120 seconds"}
                                    << QStringList{"0", "15", "30", "60", "120"};
        QTest::newRow("cursor") << rows(GeneralChoices::cursorStyles())
                                << QStringList{"Block, blinking",     "Block",
                                               "Bar, blinking",       "Bar",
                                               "Underline, blinking", "Underline"}
                                << QStringList{"blinkBlock", "steadyBlock",    "blinkBar",
                                               "steadyBar",  "blinkUnderline", "steadyUnderline"};
        QTest::newRow("scrollback")
            << rows(GeneralChoices::scrollback())
            << QStringList{"1000 lines", "5000 lines", "10000 lines", "50000 lines", "100000 lines"}
            << QStringList{"1000", "5000", "10000", "50000", "100000"};
        // The key doesn't always follow the label: "With a click" is stored as "hover".
        QTest::newRow("links") << rows(GeneralChoices::links())
                               << QStringList{"With Ctrl-click", "With a click", "Off"}
                               << QStringList{"modifier", "hover", "off"};
        QTest::newRow("bell") << rows(GeneralChoices::bellStyles())
                              << QStringList{"Sound", "Flash", "Sound and flash", "Nothing"}
                              << QStringList{"sound", "visual", "both", "none"};
        QTest::newRow("updates") << rows(GeneralChoices::updateSchedules())
                                 << QStringList{"Never", "At Every Start", "Every Day",
                                                "Every Week"}
                                 << QStringList{"never", "atStart", "daily", "weekly"};
    }
    void tables()
    {
        // The local variable hides the function rows() from here on, which does no harm as the
        // table was flattened in the data function.
        QFETCH(Rows, rows);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, stored);
        QCOMPARE(rows.labels, labels);
        QCOMPARE(rows.stored, stored);
    }

    void counts_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one second") << GeneralChoices::seconds(1) << "1 second";
        QTest::newRow("seconds") << GeneralChoices::seconds(60) << "60 seconds";
        // English takes the plural for zero, so just 1 gives the singular.
        QTest::newRow("no seconds") << GeneralChoices::seconds(0) << "0 seconds";
        QTest::newRow("one time") << GeneralChoices::times(1) << "1 time";
        QTest::newRow("times") << GeneralChoices::times(20) << "20 times";
        // Stored by hand, beyond what a plural form counts: the number as it is.
        QTest::newRow("beyond an int")
            << GeneralChoices::seconds(5000000000) << "5000000000 seconds";
        // The same beyond the lower end of an int, -2147483648. Cut to 32 bits, the 5000000000
        // above would turn into 705032704, so these rows catch a narrowing on the way to the text.
        QTest::newRow("far below") << GeneralChoices::times(-5000000000) << "-5000000000 times";
    }
    void counts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TestGeneralChoices)
#include "tst_generalchoices.moc"
