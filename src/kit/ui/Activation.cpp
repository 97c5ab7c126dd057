#include "kit/ui/Activation.h"

#include <QWidget>

namespace Activation {
void becomeRegular(QWidget *window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

void update(QWidget *closing)
{
    Q_UNUSED(closing);
}
} // namespace Activation
