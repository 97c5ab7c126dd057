/*
 * Holds the view in a layout without margins and reports the given size as its own hint.
 */
#include "kit/ui/FixedSizeController.h"

#include <QVBoxLayout>

FixedSizeController::FixedSizeController(QWidget *view, const QSize &size, QWidget *parent)
    : QWidget(parent), preferred(size)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The view's minimum and maximum sizes do not become the window's.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(view);
    resize(size);
}

QSize FixedSizeController::sizeHint() const
{
    return preferred;
}

// The default would take the minimum from the layout, and so from the view; an invalid size sets
// none.
QSize FixedSizeController::minimumSizeHint() const
{
    return {};
}

FixedSizeController *fixedSizeController(QWidget *view, const QSize &size)
{
    return new FixedSizeController(view, size);
}
