/*
 * Turns names and counts into translated texts for the quit dialogs; a question without a value is
 * one that need not be asked.
 */
#include "app/QuitQuestions.h"

#include <QCoreApplication>

namespace {

// Gives the free functions below a tr() that looks translations up in the context "QuitQuestions".
struct QuitTexts {
    Q_DECLARE_TR_FUNCTIONS(QuitQuestions)
};

} // namespace

namespace QuitQuestions {

int terminalCount(const QList<Frame> &frames)
{
    int count = 0;
    for (const Frame &frame : frames) {
        // A minimized frame counts whatever its visible flag says: 2 tabs minimized and 3 tabs
        // hidden make 2.
        if (frame.visible || frame.minimized)
            count += frame.tabs;
    }
    return count;
}

std::optional<QString> unsavedMessage(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    if (names.size() == 1)
        return QuitTexts::tr("“%1” has changes that aren't saved.").arg(names.first());
    // The count replaces %n and also selects the plural form in the translation.
    return QuitTexts::tr("%n files have changes that aren't saved.", nullptr, int(names.size()));
}

QString unsavedInformative()
{
    return QuitTexts::tr("If you quit Quillmere now, those changes are lost.");
}

std::optional<QString> terminalsMessage(int count, bool confirmQuit)
{
    if (count < 1 || !confirmQuit)
        return std::nullopt;
    if (count == 1)
        return QuitTexts::tr("A terminal is still open.");
    return QuitTexts::tr("%n terminals are still open.", nullptr, count);
}

QString terminalsInformative()
{
    return QuitTexts::tr("If you quit Quillmere, all connections are closed.");
}

} // namespace QuitQuestions
