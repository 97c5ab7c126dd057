#pragma once

#include <QList>

class QAbstractButton;
class QMessageBox;

namespace QCoro {
template <typename T> class Task;
}

// A message box shown without a nested event loop (open(), or show() for an application-modal
// one) and awaited: the index in buttons of the one clicked, or -1 when the box closed otherwise
// (Escape, or its window went). The box is deleted once it answered.
namespace BoxAnswer {
QCoro::Task<int> ask(QMessageBox *box, QList<QAbstractButton *> buttons);
}
