/*
 * Turns a leading "~" or "~user" into a home folder's path and back, and returns a path it can't
 * translate unchanged.
 */
#include "platform/TildePath.h"

#include <QDir>
#include <QFile>
#include <pwd.h>

QString TildePath::expand(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~ann/docs" slash is 4, so user takes 3 characters, "ann", and rest is "/docs"; with no
    // slash the length -1 takes everything after the "~".
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const QByteArray name = QFile::encodeName(user);
    const struct passwd *account = ::getpwnam(name.constData());
    if (!account)
        return path; // an unknown user: left as it is
    return QFile::decodeName(account->pw_dir) + rest;
}

QString TildePath::abbreviate(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/annex" from matching the home "/home/ann".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}
