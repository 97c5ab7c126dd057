/*
 * Builds sftp batch lines from plain paths and keeps them, in call order, in one list. Each
 * command method quotes its paths through argument() and hands the finished text to add(), which
 * appends a line or records a refusal. The first refusal sticks: from then on add() and append()
 * change nothing, so chained calls need no checks between them. Unit marks are lines in the same
 * list, and when the first one arrives, by unit() or by append(), the progress line before it may
 * move behind it. Callers that run the batch take it through runnable(), which throws if it was
 * refused.
 */
#include "remote/SFTPBatch.h"

#include "remote/SFTPConnection.h"
#include "remote/SFTPText.h"

namespace {

QString transferOptions(const SFTPBatch::Options &options)
{
    // Each option carries its own trailing space, so that they join freely and a path can follow
    // directly: all three give "-a -p -r ", none gives an empty text.
    QString text;
    if (options.append)
        text += QStringLiteral("-a ");
    if (options.keepDates)
        text += QStringLiteral("-p ");
    if (options.recursive)
        text += QStringLiteral("-r ");
    return text;
}

// A line that sends or fetches something, run as it fails or not.
bool transfers(const QString &line)
{
    // A leading "-" is only the go-on prefix, so "-put x" counts as a transfer just as "put x"
    // does.
    const QStringView command = QStringView(line).mid(line.startsWith(QLatin1Char('-')) ? 1 : 0);
    return command.startsWith(QLatin1String("get ")) || command.startsWith(QLatin1String("put "));
}

// The command and its option, up to the number.
QString ownership(const QString &command, SFTPBatch::Link link)
{
    // The option has to stand before the number: a link's own owner 1000 is written as "chown -h
    // 1000" and then the path.
    return command +
           (link == SFTPBatch::Link::Itself ? QStringLiteral(" -h ") : QStringLiteral(" "));
}

} // namespace

const QString SFTPBatch::UnitMark = QStringLiteral("#unit");
const QString SFTPBatch::GatheredMark = QStringLiteral("#gathered");
const QString SFTPBatch::ProgressLine = QStringLiteral("progress");

QStringList SFTPBatch::runnable() const
{
    // A refused batch still holds the lines added before the refusal, so this check must come
    // before they are handed out.
    if (m_refusal)
        throw RemoteFailure(*m_refusal);
    return m_lines;
}

bool SFTPBatch::carries(const QString &path)
{
    return SFTP::escape(path).has_value();
}

void SFTPBatch::refuse(const QString &why)
{
    if (!m_refusal)
        m_refusal = why;
}

std::optional<QString> SFTPBatch::argument(const QString &path, bool listing)
{
    const QString given = path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("./") + path;
    const std::optional<QString> quoted =
        listing ? SFTP::escapeForListing(given) : SFTP::escape(given);
    // The refusal is recorded here, so callers that get no value just skip their line.
    if (!quoted)
        refuse(SFTP::lineBreakRefusal());
    return quoted;
}

void SFTPBatch::add(OnFailure onFailure, const QString &line)
{
    if (m_refusal)
        return;
    // The prefix is added before the length is measured, as it counts towards what sftp reads in
    // one line.
    const QString written = onFailure == OnFailure::GoOn ? QLatin1Char('-') + line : line;
    // sftp cuts a longer line and runs the rest as a command of its own.
    if (!SFTPConnection::fits(written)) {
        refuse(SFTPConnection::tooLong());
        return;
    }
    m_lines.append(written);
}

SFTPBatch &SFTPBatch::onePath(OnFailure onFailure, const QString &command, const QString &path)
{
    if (const std::optional<QString> quoted = argument(path))
        add(onFailure, command + QLatin1Char(' ') + *quoted);
    return *this;
}

SFTPBatch &SFTPBatch::twoPaths(OnFailure onFailure, const QString &command, const QString &first,
                               const QString &second)
{
    // Unlike in onePath(), the command brings its own trailing space, since options may end it.
    const std::optional<QString> from = argument(first);
    const std::optional<QString> to = argument(second);
    if (from && to)
        add(onFailure, command + *from + QLatin1Char(' ') + *to);
    return *this;
}

SFTPBatch &SFTPBatch::progress()
{
    // sftp's "progress" toggles the meter, so a second such line in one session turns it off
    // again.
    add(OnFailure::Stop, ProgressLine);
    return *this;
}

SFTPBatch &SFTPBatch::unit()
{
    add(OnFailure::Stop, UnitMark);
    // After a refusal no mark was added, so the last line must not be taken for one.
    if (!m_units && !m_refusal) {
        m_units = true;
        meterIntoUnit(m_lines.size() - 1);
    }
    return *this;
}

void SFTPBatch::meterIntoUnit(qsizetype unitAt)
{
    const qsizetype meter = m_lines.lastIndexOf(ProgressLine, unitAt);
    if (meter < 0)
        return;
    // What is sent before the units shows the meter as before.
    for (qsizetype line = meter + 1; line < unitAt; ++line) {
        if (transfers(m_lines.at(line)))
            return;
    }
    // Taking the meter out shifts the mark down by one, so the meter lands just behind it:
    // "progress", "mkdir", "#unit" (meter 0, unitAt 2) becomes "mkdir", "#unit", "progress".
    m_lines.move(meter, unitAt);
}

SFTPBatch &SFTPBatch::gathered()
{
    add(OnFailure::Stop, GatheredMark);
    return *this;
}

SFTPBatch &SFTPBatch::appendUnits(const QList<SFTPBatch> &files, qsizetype least)
{
    // With the default, 31 files are simply joined, while 32 get marks.
    const bool spread = files.size() >= least;
    for (const SFTPBatch &file : files) {
        if (spread)
            unit();
        append(file);
    }
    if (spread)
        gathered();
    return *this;
}

SFTPBatch &SFTPBatch::pwd()
{
    add(OnFailure::Stop, QStringLiteral("pwd"));
    return *this;
}

SFTPBatch &SFTPBatch::cd(const QString &folder, OnFailure onFailure)
{
    return onePath(onFailure, QStringLiteral("cd"), folder);
}

SFTPBatch &SFTPBatch::ls(const QString &options)
{
    // The options go into the line as given, without quoting.
    add(OnFailure::Stop, QStringLiteral("ls ") + options);
    return *this;
}

SFTPBatch &SFTPBatch::ls(const QString &options, const QString &path, OnFailure onFailure)
{
    if (const std::optional<QString> quoted = argument(path, true))
        add(onFailure, QStringLiteral("ls ") + options + QLatin1Char(' ') + *quoted);
    return *this;
}

SFTPBatch &SFTPBatch::get(const QString &remote, const QString &local, Options options)
{
    return twoPaths(OnFailure::Stop, QStringLiteral("get ") + transferOptions(options), remote,
                    local);
}

SFTPBatch &SFTPBatch::put(const QString &local, const QString &remote, Options options)
{
    return twoPaths(OnFailure::Stop, QStringLiteral("put ") + transferOptions(options), local,
                    remote);
}

SFTPBatch &SFTPBatch::rename(const QString &from, const QString &to, Rename rename,
                             OnFailure onFailure)
{
    return twoPaths(onFailure,
                    rename == Rename::Plain ? QStringLiteral("rename -l ")
                                            : QStringLiteral("rename "),
                    from, to);
}

SFTPBatch &SFTPBatch::copy(const QString &from, const QString &to)
{
    return twoPaths(OnFailure::Stop, QStringLiteral("copy "), from, to);
}

SFTPBatch &SFTPBatch::rm(const QString &path, OnFailure onFailure)
{
    return onePath(onFailure, QStringLiteral("rm"), path);
}

SFTPBatch &SFTPBatch::rmdir(const QString &path, OnFailure onFailure)
{
    return onePath(onFailure, QStringLiteral("rmdir"), path);
}

SFTPBatch &SFTPBatch::mkdir(const QString &path, OnFailure onFailure)
{
    return onePath(onFailure, QStringLiteral("mkdir"), path);
}

SFTPBatch &SFTPBatch::chmod(int bits, const QString &path, OnFailure onFailure)
{
    // Base 8 without a leading zero: 420 is written as "644".
    return onePath(onFailure, QStringLiteral("chmod ") + QString::number(bits, 8), path);
}

SFTPBatch &SFTPBatch::chown(qint64 user, const QString &path, OnFailure onFailure, Link link)
{
    return onePath(onFailure, ownership(QStringLiteral("chown"), link) + QString::number(user),
                   path);
}

SFTPBatch &SFTPBatch::chgrp(qint64 group, const QString &path, OnFailure onFailure, Link link)
{
    return onePath(onFailure, ownership(QStringLiteral("chgrp"), link) + QString::number(group),
                   path);
}

SFTPBatch &SFTPBatch::append(const SFTPBatch &other)
{
    if (m_refusal)
        return *this;
    // None of a refused batch's earlier lines are taken over, only its reason.
    if (other.m_refusal) {
        refuse(*other.m_refusal);
        return *this;
    }
    const qsizetype start = m_lines.size();
    // These lines passed add() in the other batch, so their length needs no second check.
    m_lines.append(other.m_lines);
    if (!m_units && other.m_units) {
        m_units = true;
        // The search starts at the appended lines, where the joined batch's first mark must be; a
        // meter from before the join can then still move into that unit.
        meterIntoUnit(m_lines.indexOf(UnitMark, start));
    }
    return *this;
}
