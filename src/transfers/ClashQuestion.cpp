/*
 * Builds the texts of the replace question and puts it to a handler through the event loop. of()
 * names a single clashing item but counts several, and explains Skip Existing only when files
 * inside folders clash too; ask() defers the fallback answer just like the question, so answered
 * does not run inside the caller.
 */
#include "transfers/ClashQuestion.h"

#include "platform/Logging.h"
#include "remote/RemoteText.h"

#include <QTimer>
#include <algorithm>
#include <limits>

ClashQuestion ClashQuestion::of(const QStringList &clashes, qint64 inside)
{
    ClashQuestion question;
    // A byte of a name that is not UTF-8 shows as U+FFFD, as in the lists.
    question.message =
        clashes.size() == 1
            ? tr("Replace “%1” on the server?").arg(RemoteText::shown(clashes.first()))
            : tr("Replace %n item(s) on the server?", nullptr, int(clashes.size()));
    // tr() takes its plural count as an int, so a larger number is capped at the int maximum
    // instead of wrapping to a wrong one.
    if (inside > 0) {
        // The English form for one reads "one file … has …, Replace overwrites it".
        question.informativeText =
            tr("Items with the same names are already in this folder, and %n file(s) inside the "
               "folders have the same name as yours. Replace overwrites them; Skip Existing only "
               "adds what isn't there yet. Replacing can't be undone.",
               nullptr, int(std::min<qint64>(inside, std::numeric_limits<int>::max())));
    } else {
        question.informativeText =
            tr("An item with the same name is already in this folder. Replacing it can't be "
               "undone.");
    }
    question.replace = tr("Replace");
    question.cancel = tr("Cancel");
    question.skip = tr("Skip Existing");
    return question;
}

void ClashQuestion::ask(Handler handler, const ClashQuestion &question,
                        std::function<void(Answer)> answered)
{
    // The application object as context makes the lambda run on that object's thread and drops it
    // if the application goes first.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [handler = std::move(handler), question, answered = std::move(answered)] {
                           // An empty handler still leads to an answer, so a caller waiting for
                           // one is not left hanging.
                           if (!handler) {
                               qCWarning(lcFiles)
                                   << "A name clash was not asked: nothing shows questions";
                               answered(Answer::Cancel);
                               return;
                           }
                           handler(question, answered);
                       });
}
