/*
 * Makes the picker rows and turns stored appearance numbers into labels, slider positions and next
 * steps. The numeric functions first replace a value that is not finite with a default, then
 * clamp, then round or cut, so a damaged setting still gives a usable result. Nothing is written
 * here: the step functions and opacityAt() return the new value to the caller.
 */
#include "settings/AppearanceChoices.h"

#include "model/Theme.h"
#include "platform/Defaults.h"
#include "platform/Ungrouped.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

// A NaN passes through, since comparisons with it are false, so callers replace non-finite values
// first.
double clamped(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

namespace AppearanceChoices {

QStringList themes(const Defaults &settings)
{
    QStringList names;
    for (const Theme &theme : Theme::builtIn())
        names.append(theme.name);
    for (const Theme &theme : Theme::custom(settings))
        names.append(theme.name);
    return names;
}

QList<Choice<QString>> fonts(const QString &systemFamily, const QStringList &families)
{
    QList<Choice<QString>> rows{
        {QCoreApplication::translate("AppearancePane", "System (%1)").arg(systemFamily), {}}};
    for (const QString &family : families)
        rows.append({family, family});
    return rows;
}

double fontSize(double stored)
{
    return std::isfinite(stored) ? stored : Settings::FontSize.fallback;
}

QString fontSizeText(double size)
{
    // The wide bounds keep the conversion to qint64 in range, where a larger double would be
    // undefined behaviour. A size of 13.7 shows as "13 pt".
    const double shown = std::trunc(clamped(fontSize(size), -1e15, 1e15));
    return QCoreApplication::translate("AppearancePane", "%1 pt")
        .arg(Ungrouped::text(qint64(shown)));
}

double stepFontSize(double size, int direction)
{
    const double value = fontSize(size);
    // 12.5 goes up to 13.5. From 40 either direction gives 28, as 39 and 41 are both clamped. A
    // direction of zero counts as down.
    return clamped(value + (direction > 0 ? 1 : -1), MinFontSize, MaxFontSize);
}

QString lineSpacingText(double spacing, const QLocale &locale)
{
    return Ungrouped::text(std::isfinite(spacing) ? spacing : Settings::LineSpacing.fallback, 1,
                           locale);
}

double stepLineSpacing(double spacing, int direction)
{
    const double value = std::isfinite(spacing) ? spacing : Settings::LineSpacing.fallback;
    const double next = clamped(value + (direction > 0 ? 0.1 : -0.1), 1.0, 2.0);
    // Rounding keeps binary errors of 0.1 from adding up over repeated steps, and brings odd
    // values onto tenths: 1.14 steps up to 1.2.
    return std::round(next * 10) / 10;
}

int sliderPosition(double opacity)
{
    const double value = std::isfinite(opacity) ? opacity : 1.0;
    // Opacity 0.7 gives position 30. Below 0.4 the slider stays at its right end, 60, so
    // opacityAt() of that position gives 0.4 and not the stored value.
    return int(std::lround(clamped(1 - value, 0, 0.6) * 100));
}

double opacityAt(int position)
{
    // Whole hundredths, so the left end is exactly 1.0 and 0.7 is the nearest double to it.
    return (100 - std::clamp(position, 0, SliderSteps)) / 100.0;
}

QList<Choice<Settings::Scheme>> schemes()
{
    using Settings::Scheme;
    return {{QCoreApplication::translate("AppearancePane", "As the system"), Scheme::System},
            {QCoreApplication::translate("AppearancePane", "Light"), Scheme::Light},
            {QCoreApplication::translate("AppearancePane", "Dark"), Scheme::Dark}};
}

QList<Choice<Settings::ServerColorPlace>> serverColors()
{
    using Settings::ServerColorPlace;
    return {{QCoreApplication::translate("AppearancePane", "As a border and in the title bar"),
             ServerColorPlace::Frame},
            {QCoreApplication::translate("AppearancePane", "Only in the title bar"),
             ServerColorPlace::Title},
            {QCoreApplication::translate("AppearancePane", "Not in the window"),
             ServerColorPlace::Off}};
}

} // namespace AppearanceChoices
