/*
 * Builds the value and label pairs behind the General pane's pickers, and the unit texts of its
 * steppers. Some lists are fixed here, some are filtered or copied from the tables of the agents,
 * the terminal and the update schedule. Nothing is kept between calls, so a list asked for again
 * is built afresh in the language then in use. The stepper texts take a detour for counts that
 * Qt's plural forms cannot hold.
 */
#include "settings/GeneralChoices.h"

#include "model/Host.h"
#include "terminal/TerminalPrefs.h"

#include <QCoreApplication>
#include <limits>

namespace {

// Qt's plural forms count in int; a count beyond it (a value edited by hand) takes the form of
// a large number and shows its own digits.
QString counted(const QString &largeForm, int large, qint64 count)
{
    // The large number serves as a placeholder: "1000000000 seconds" with a count of 3000000000
    // becomes "3000000000 seconds". This works because %n puts the plain digits into the text, as
    // QString::number() does here.
    return QString(largeForm).replace(QString::number(large), QString::number(count));
}
constexpr int Large = 1000000000;
// Tested before a count is narrowed to int, since 3000000000 would come out of the cast as another
// number.
constexpr bool fitsInt(qint64 count)
{
    return count >= std::numeric_limits<int>::min() && count <= std::numeric_limits<int>::max();
}

// The rows of one of the terminal's tables, each carrying its value.
template <typename E, typename Entry> QList<Choice<E>> fromTable(const QList<Entry> &table)
{
    // E has to be named by the caller, as it appears in the result alone; Entry is deduced from
    // the table.
    QList<Choice<E>> rows;
    for (const Entry &entry : table)
        rows.append({entry.title(), entry.key});
    return rows;
}

} // namespace

namespace GeneralChoices {

QList<Choice<Settings::OpenPlace>> openIn()
{
    using Settings::OpenPlace;
    return {{QCoreApplication::translate("GeneralPane", "New window"), OpenPlace::Window},
            {QCoreApplication::translate("GeneralPane", "New tab"), OpenPlace::Tab}};
}

QList<Choice<QString>> agents(const QString &stored)
{
    QList<Choice<QString>> rows;
    for (const Host::Agent &agent : Host::agents()) {
        if (agent.key == QLatin1String("custom"))
            continue;
        // A stored choice keeps its row, so that the picker can still show what is set.
        if (agent.key == QLatin1String("secretive") && stored != agent.key)
            continue;
        rows.append({agent.title(), agent.key});
    }
    return rows;
}

QList<Choice<qint64>> keepAlive()
{
    QList<Choice<qint64>> rows{{QCoreApplication::translate("GeneralPane", "Off"), 0}};
    // The cast to int for the plural form loses nothing with these short intervals; the value
    // stored in the row stays a qint64.
    for (const qint64 interval : {15, 30, 60, 120})
        rows.append(
            {QCoreApplication::translate("GeneralPane", "Every %n seconds", nullptr, int(interval)),
             interval});
    return rows;
}

QList<Choice<Settings::CursorChoice>> cursorStyles()
{
    return fromTable<Settings::CursorChoice>(TerminalPrefs::cursorStyles());
}

QList<Choice<qint64>> scrollback()
{
    QList<Choice<qint64>> rows;
    for (const qint64 lines : {1000, 5000, 10000, 50000, 100000})
        rows.append(
            {QCoreApplication::translate("GeneralPane", "%n lines", nullptr, int(lines)), lines});
    return rows;
}

QList<Choice<Settings::LinkClick>> links()
{
    using Settings::LinkClick;
    return {{QCoreApplication::translate("GeneralPane", "With Ctrl-click"), LinkClick::Modifier},
            {QCoreApplication::translate("GeneralPane", "With a click"), LinkClick::Hover},
            {QCoreApplication::translate("GeneralPane", "Off"), LinkClick::Off}};
}

QList<Choice<Settings::BellChoice>> bellStyles()
{
    return fromTable<Settings::BellChoice>(TerminalPrefs::bellStyles());
}

QList<Choice<UpdateSchedule>> updateSchedules()
{
    QList<Choice<UpdateSchedule>> rows;
    for (const UpdateSchedule schedule : UpdateSchedule::allCases())
        rows.append({schedule.title(), schedule});
    return rows;
}

QString seconds(qint64 count)
{
    if (fitsInt(count))
        return QCoreApplication::translate("GeneralPane", "%n seconds", nullptr, int(count));
    // The plural form is chosen for Large, and only then are its digits exchanged for those of
    // count.
    return counted(QCoreApplication::translate("GeneralPane", "%n seconds", nullptr, Large), Large,
                   count);
}

QString times(qint64 count)
{
    if (fitsInt(count))
        return QCoreApplication::translate("GeneralPane", "%n times", nullptr, int(count));
    return counted(QCoreApplication::translate("GeneralPane", "%n times", nullptr, Large), Large,
                   count);
}

} // namespace GeneralChoices
