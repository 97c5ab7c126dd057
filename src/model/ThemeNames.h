#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct Theme;

// Free theme names, one after another: the wished name, or the first of "<name> 2",
// "<name> 3", ... that no built-in theme, no user theme and no name taken before uses. The
// first free number of a name only grows as names are taken, so each name's search goes on
// from where the last one stopped: naming many themes at once never walks the numbers from 2
// again.
class ThemeNames {
public:
    explicit ThemeNames(const QList<Theme> &userThemes);

    // A free name for the wished one, taken from now on.
    QString take(const QString &wished);

private:
    QSet<QString> m_taken;
    QHash<QString, qint64> m_next;
};
