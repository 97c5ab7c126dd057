#pragma once

class QLabel;
class QWidget;

// The centred lines of an overlay or a sheet that may show outside text (a server's name, a
// folder, a typed title): plain text, never markup, centred and wrapped.
namespace CentredText {

void setUp(QLabel *label);
QLabel *make(QWidget *parent);

} // namespace CentredText
