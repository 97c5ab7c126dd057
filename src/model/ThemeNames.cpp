/*
 * Collects the used names in a set, so that a name handed out is at once unavailable to the next
 * call.
 */
#include "model/ThemeNames.h"

#include "model/Theme.h"

#include <algorithm>

ThemeNames::ThemeNames(const QList<Theme> &userThemes)
{
    for (const Theme &theme : Theme::builtIn())
        m_taken.insert(theme.name);
    for (const Theme &theme : userThemes)
        m_taken.insert(theme.name);
}

QString ThemeNames::take(const QString &wished)
{
    QString name = wished;
    if (m_taken.contains(name)) {
        qint64 &number = m_next[wished];
        // A new entry starts at 0 and is raised to 2. The number is stored already increased: once
        // "Nord 2" is taken, the next search for "Nord" starts at 3.
        number = std::max<qint64>(number, 2);
        do
            name = wished + QLatin1Char(' ') + QString::number(number++);
        while (m_taken.contains(name));
    }
    m_taken.insert(name);
    return name;
}
