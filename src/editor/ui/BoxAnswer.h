#pragma once

#include <QList>

class QAbstractButton;
class QMessageBox;

namespace QCoro {
template <typename T> class Task;
}

// A message box shown with open() and awaited, so that a task asks without a nested event
// loop: the index in buttons of the one clicked, or -1 when the box closed otherwise (Escape,
// or its window went). The box is deleted once it answered.
namespace BoxAnswer {
QCoro::Task<int> ask(QMessageBox *box, QList<QAbstractButton *> buttons);
}
