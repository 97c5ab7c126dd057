#pragma once

#include "kit/AppearanceSettings.h"
#include "settings/Choice.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

class Defaults;

// What the Appearance settings pane offers and shows, and how its steppers and slider move
// the stored values. Labels are translated when the rows are made.
namespace AppearanceChoices {

// The names of the built-in themes, then the user's, in stored order.
QStringList themes(const Defaults &settings);
// "System (<family>)" for the empty value, then one row per family.
QList<Choice<QString>> fonts(const QString &systemFamily, const QStringList &families);

inline constexpr double MinFontSize = 9;
inline constexpr double MaxFontSize = 28;
// The size the label counts with: a stored size that is not a finite number is the default.
double fontSize(double stored);
// "13 pt": the size cut to a whole number.
QString fontSizeText(double size);
// One point up or down, fractions kept, within 9 to 28; a size outside moves into the range.
double stepFontSize(double size, int direction);

// "1.2" (or "1,2"): one decimal, in the locale, without grouping.
QString lineSpacingText(double spacing, const QLocale &locale = QLocale());
// A tenth up or down within 1.0 to 2.0, rounded to tenths.
double stepLineSpacing(double spacing, int direction);

// The transparency slider: its position shows 1 − opacity over 0 to 0.6, in hundredths.
inline constexpr int SliderSteps = 60;
int sliderPosition(double opacity);
double opacityAt(int position);

QList<Choice<Settings::Scheme>> schemes();
QList<Choice<Settings::ServerColorPlace>> serverColors();

} // namespace AppearanceChoices
