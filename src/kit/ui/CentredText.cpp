/*
 * Gives labels one shared look, either to a label the caller has or to a new one.
 */
#include "kit/ui/CentredText.h"

#include <QLabel>

namespace CentredText {

void setUp(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
}

QLabel *make(QWidget *parent)
{
    auto *label = new QLabel(parent);
    setUp(label);
    return label;
}

} // namespace CentredText
