#pragma once

#include "transfers/ClashQuestion.h"

#include <functional>

class QMessageBox;

// The dialog for the question an upload or a copy between servers asks when names are
// already taken at the destination: the terminal windows' transfers ask with it. Main thread
// only.
namespace ClashDialog {

// Shows the question and returns at once: a sheet on the active window when there is one,
// else a box that blocks the whole application. Replace is the default button and Cancel
// takes Escape; answered is called exactly once, with Cancel when the box is closed or goes
// without an answer (its window closed under it).
QMessageBox *show(const ClashQuestion &question,
                  std::function<void(ClashQuestion::Answer)> answered);

} // namespace ClashDialog
