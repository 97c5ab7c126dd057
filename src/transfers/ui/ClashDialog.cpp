#include "transfers/ui/ClashDialog.h"

#include "platform/MainThread.h"
#include "platform/ui/OutsideText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <utility>

namespace ClashDialog {

QMessageBox *show(const ClashQuestion &question,
                  std::function<void(ClashQuestion::Answer)> answered)
{
    QM_ASSERT_MAIN_THREAD();
    using Answer = ClashQuestion::Answer;
    QWidget *window = QApplication::activeWindow();
    // The names in the texts come from the user's disk and from the server: plain text.
    QMessageBox *box = OutsideText::messageBox(QMessageBox::Warning, QString(), question.message,
                                               question.informativeText, window);
    // The roles keep this order in the box's list of buttons; the desktop places them.
    QPushButton *replace = box->addButton(question.replace, QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(question.cancel, QMessageBox::RejectRole);
    QPushButton *skip = box->addButton(question.skip, QMessageBox::ActionRole);
    box->setDefaultButton(replace);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);

    // Whichever comes first answers: the box's end, or its going without one.
    auto pending = std::make_shared<std::function<void(Answer)>>(std::move(answered));
    const auto answer = [pending](Answer given) {
        if (const std::function<void(Answer)> callback = std::exchange(*pending, nullptr))
            callback(given);
    };
    QObject::connect(box, &QDialog::finished, box, [box, replace, skip, answer] {
        const QAbstractButton *clicked = box->clickedButton();
        answer(clicked == replace ? Answer::Replace
               : clicked == skip  ? Answer::Skip
                                  : Answer::Cancel);
    });
    QObject::connect(box, &QObject::destroyed, [answer] { answer(Answer::Cancel); });

    if (window) {
        // open() makes it modal to its window alone: a sheet.
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    return box;
}

} // namespace ClashDialog
