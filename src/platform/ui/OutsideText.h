#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Text that comes from outside (clipboard contents, server names, titles, addresses, error
// texts of other programs) shown exactly as it is: Qt would read text that starts like HTML
// as rich text, so a program could make it say something else.
namespace OutsideText {

// A message box whose main and informative texts are both plain text. (QMessageBox's own
// setTextFormat reaches only the main text; the informative one is read as rich text when it
// looks like HTML.)
QMessageBox *messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                        const QString &informativeText, QWidget *parent);

} // namespace OutsideText
