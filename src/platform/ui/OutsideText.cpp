#include "platform/ui/OutsideText.h"

#include <QLabel>

namespace OutsideText {

QMessageBox *messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                        const QString &informativeText, QWidget *parent)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    if (!informativeText.isEmpty()) {
        box->setInformativeText(informativeText);
        // The label is made by setInformativeText and keeps its format when the text changes.
        auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        Q_ASSERT(informative);
        if (informative)
            informative->setTextFormat(Qt::PlainText);
    }
    return box;
}

} // namespace OutsideText
