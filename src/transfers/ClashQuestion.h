#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>

// The texts of the question an upload or a copy between servers asks when names are already
// taken at the destination: which items clash, how many files inside clashing folders do,
// and the three answers. The window that asks shows them as plain text (the names come from
// outside); Replace is the default answer and Cancel takes Escape.
struct ClashQuestion {
    Q_DECLARE_TR_FUNCTIONS(ClashQuestion)
public:
    QString message;
    QString informativeText;
    QString replace;
    QString cancel;
    QString skip;

    enum class Answer { Replace, Cancel, Skip };
    // Shows a question and calls back once with the user's answer, on the main thread.
    using Handler =
        std::function<void(const ClashQuestion &question, std::function<void(Answer)> answered)>;

    // Returns at once; the question is asked through handler from a later turn of the event
    // loop, and answered is called with the answer then: Cancel when there is no handler.
    static void ask(Handler handler, const ClashQuestion &question,
                    std::function<void(Answer)> answered);

    // The question for the clashing names (at least one), in their order, and the number of
    // files inside the clashing folders that the server already has.
    static ClashQuestion of(const QStringList &clashes, qint64 inside);

    friend bool operator==(const ClashQuestion &, const ClashQuestion &) = default;
};
