#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a quit asks before it goes ahead: the question about editors with unsaved changes and
// the one about open terminals, and how the terminals are counted.
namespace QuitQuestions {

// One terminal frame as the count sees it.
struct Frame {
    bool visible = false;
    bool minimized = false;
    int tabs = 0;
};

// Every tab of every frame that is visible or minimized; a hidden frame counts nothing.
int terminalCount(const QList<Frame> &frames);

// The unsaved editors' question, none without unsaved editors: one name in typographic
// quotes, or the number of files.
std::optional<QString> unsavedMessage(const QStringList &names);
QString unsavedInformative();

// The terminals' question, none when nothing is open or the user does not want to be asked.
std::optional<QString> terminalsMessage(int count, bool confirmQuit);
QString terminalsInformative();

} // namespace QuitQuestions
