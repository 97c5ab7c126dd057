#pragma once

#include <QFont>
#include <QStringList>

class Defaults;

// The font the user chose for text that lines up in columns (terminals and the editor): the
// "fontFamily" setting when this system has it, else the system's fixed-width font, at the
// "fontSize" setting; a hand-edited size outside Smallest to Largest is used at its nearest end.
namespace ChosenFont {
constexpr double Smallest = 9;
constexpr double Largest = 28;
QFont of(const Defaults &settings);
// The installed font families whose regular 12-point font is fixed-pitch, in the font
// database's order: the rows of the font picker. Looked up once per process.
const QStringList &monospacedFamilies();
} // namespace ChosenFont
