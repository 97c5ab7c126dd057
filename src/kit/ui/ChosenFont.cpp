/*
 * Turns the two font settings into a QFont and lists the families a picker can offer. The settings
 * are read afresh on each call, while the list is built once.
 */
#include "kit/ui/ChosenFont.h"

#include "kit/AppearanceSettings.h"
#include "platform/Defaults.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

QFont ChosenFont::of(const Defaults &settings)
{
    const double size = std::clamp(settings.get(Settings::FontSize), Smallest, Largest);
    const QString family = settings.get(Settings::FontFamily);
    // hasFamily is asked first because QFont accepts an unknown name and silently substitutes
    // another family.
    QFont font = !family.isEmpty() && QFontDatabase::hasFamily(family)
                     ? QFont(family)
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setPointSizeF(size);
    return font;
}

const QStringList &ChosenFont::monospacedFamilies()
{
    static const QStringList families = [] {
        QStringList fixed;
        for (const QString &family : QFontDatabase::families()) {
            const QStringList styles = QFontDatabase::styles(family);
            // A family without styles gives constFirst() nothing to return.
            if (styles.isEmpty())
                continue;
            const QFont font = QFontDatabase::font(family, styles.constFirst(), 12);
            if (QFontInfo(font).fixedPitch())
                fixed.append(family);
        }
        return fixed;
    }();
    return families;
}
