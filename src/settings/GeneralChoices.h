#pragma once

#include "kit/updates/UpdateSchedule.h"
#include "model/ServerSettings.h"
#include "settings/Choice.h"
#include "terminal/TerminalSettings.h"

#include <QList>
#include <QString>

// The rows of the pickers of the General settings pane, in the order they are offered, and
// the texts of its steppers. Labels are translated when the rows are made.
namespace GeneralChoices {

QList<Choice<Settings::OpenPlace>> openIn();
// Host::agents() without the custom agent, which needs a socket of each server's own;
// Secretive has no agent on this system and is offered only while `stored` names it.
QList<Choice<QString>> agents(const QString &stored);
// Seconds; 0 is off.
QList<Choice<qint64>> keepAlive();
QList<Choice<Settings::CursorChoice>> cursorStyles();
QList<Choice<qint64>> scrollback();
QList<Choice<Settings::LinkClick>> links();
QList<Choice<Settings::BellChoice>> bellStyles();
QList<Choice<UpdateSchedule>> updateSchedules();

// "5 seconds", "5 times": a stepper's value with its unit.
QString seconds(qint64 count);
QString times(qint64 count);

} // namespace GeneralChoices
