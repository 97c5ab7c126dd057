#include "transfers/Replacement.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString line(QLatin1StringView verb, const QString &first, const QString &second)
{
    return QString(verb) + QLatin1Char(' ') + first + QLatin1Char(' ') + second;
}

// The lines that put the temporary in the target's place.
QStringList movedIn(const Replacement &replacement)
{
    const QString &temp = replacement.temp;
    const QString &target = replacement.target;
    if (replacement.fresh)
        return {line(replacement.refusalFails ? "rename -l"_L1 : "-rename -l"_L1, temp, target)};
    if (!replacement.aside)
        return {line("rename"_L1, temp, target)};
    // sftp has no conditions: a line without "-" that fails ends the batch. A plain rename
    // ("rename -l") refuses an existing target, and each step relies on that, so that whatever
    // failed before it, it can only do what is safe:
    // - the old file moves aside (where it fails, the old file still holds the target's name,
    //   and the next two lines are refused; where the target is already gone, nothing moves);
    // - the temporary moves in, only where the target's name is free;
    // - the aside copy moves back, only where the temporary did not go in;
    // - "mkdir" of the temporary's name fails, ending the batch as failed, exactly when the
    //   temporary is still there: it did not go in, the old file is back (or, should someone
    //   have taken the name meanwhile, still aside), and a resume finds the temporary whole;
    // - only then are the check's folder and the aside copy removed.
    const QString &aside = *replacement.aside;
    return {line("-rename -l"_L1, target, aside), line("-rename -l"_L1, temp, target),
            line("-rename -l"_L1, aside, target), QStringLiteral("mkdir ") + temp,
            QStringLiteral("-rmdir ") + temp,     QStringLiteral("-rm ") + aside};
}

} // namespace

QStringList Replacement::commands() const
{
    return QStringList{line("put"_L1, put, temp)} + settle() + movedIn(*this);
}

QStringList Replacement::settle() const
{
    QStringList lines;
    if (owner)
        lines.append(line("-chown"_L1, QString::number(*owner), temp));
    if (group)
        lines.append(line("-chgrp"_L1, QString::number(*group), temp));
    if (mode)
        lines.append(line("chmod"_L1, QString::number(*mode, 8), temp));
    return lines;
}

QStringList Replacement::resumed(std::optional<qint64> have, qint64 of) const
{
    if (have && *have == of)
        return settle() + movedIn(*this);
    if (have && *have < of) {
        Replacement appending = *this;
        appending.put = QStringLiteral("-a ") + put;
        return appending.commands();
    }
    return commands();
}
