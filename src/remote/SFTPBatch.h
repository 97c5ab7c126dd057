#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The lines of one sftp batch, written from plain paths: the one place that quotes a path for
// a batch line. A path with a line break, which no batch line can carry, or a line longer than
// sftp reads whole, refuses the batch: refusal() then says why (the first such reason), and no
// line is added after it, so that a refused batch is never run in part.
//
// A path that is not absolute is given as "./" and the path: sftp reads option letters after
// it has removed the quotes, and a name that begins with "-" must stay a name.
class SFTPBatch {
public:
    // What a failed line does: it ends the batch as failed, or the rest runs all the same
    // (sftp's "-" before the command).
    enum class OnFailure { Stop, GoOn };
    // How a rename treats a taken target: "rename" replaces it where the server has the
    // posix-rename extension; "rename -l", the plain rename, refuses it.
    enum class Rename { Replacing, Plain };
    // The options of a get or put: "-a" appends to a partial copy, "-p" keeps the times and
    // the mode, "-r" takes a folder with everything in it.
    // How chown and chgrp treat a link: change what it leads to, or the link itself ("-h").
    enum class Link { Followed, Itself };
    struct Options {
        bool append = false;
        bool keepDates = false;
        bool recursive = false;
        friend bool operator==(const Options &, const Options &) = default;
    };

    SFTPBatch &progress();
    SFTPBatch &pwd();
    SFTPBatch &cd(const QString &folder, OnFailure onFailure = OnFailure::Stop);
    // A long listing ("ls -lan", "ls -ln": the options as sftp takes them) of the working
    // folder, or of a path: only `ls` expands braces, so there they are escaped too.
    SFTPBatch &ls(const QString &options);
    SFTPBatch &ls(const QString &options, const QString &path,
                  OnFailure onFailure = OnFailure::Stop);
    SFTPBatch &get(const QString &remote, const QString &local, Options options);
    SFTPBatch &get(const QString &remote, const QString &local)
    {
        return get(remote, local, Options());
    }
    SFTPBatch &put(const QString &local, const QString &remote, Options options);
    SFTPBatch &put(const QString &local, const QString &remote)
    {
        return put(local, remote, Options());
    }
    SFTPBatch &rename(const QString &from, const QString &to, Rename rename,
                      OnFailure onFailure = OnFailure::Stop);
    // A copy on the server (the copy-data extension).
    SFTPBatch &copy(const QString &from, const QString &to);
    SFTPBatch &rm(const QString &path, OnFailure onFailure = OnFailure::Stop);
    SFTPBatch &rmdir(const QString &path, OnFailure onFailure = OnFailure::Stop);
    SFTPBatch &mkdir(const QString &path, OnFailure onFailure = OnFailure::Stop);
    // Permission bits, written in octal.
    SFTPBatch &chmod(int bits, const QString &path, OnFailure onFailure = OnFailure::Stop);
    // A user or group by its number.
    SFTPBatch &chown(qint64 user, const QString &path, OnFailure onFailure = OnFailure::Stop,
                     Link link = Link::Followed);
    SFTPBatch &chgrp(qint64 group, const QString &path, OnFailure onFailure = OnFailure::Stop,
                     Link link = Link::Followed);
    // The other batch's lines after these, or its refusal.
    SFTPBatch &append(const SFTPBatch &other);

    // Work that may run in several sftp sessions at once: each unit() begins a group of lines
    // that go together (a file or a folder sent, with the steps that put it in place), and
    // the units up to gathered() may run side by side. The lines before the first unit run
    // first, those after gathered() once every unit has ended. Each session begins in the
    // login folder: no "cd" may come before the units. A batch run whole ignores the marks.
    //
    // The progress meter of a batch with units goes into its first unit (when nothing is sent
    // between the two), so that only the session that runs that unit draws it: each file's
    // meter costs sftp writes to its terminal and the reader of that terminal a wake-up or two,
    // which for thousands of small files in six sessions cost more processor time than
    // sending them. That session takes the first unit and every few after it, its share of
    // the work, so its meter goes on about as long as the run.
    SFTPBatch &unit();
    SFTPBatch &gathered();
    // The marks as batch lines: comments, which sftp skips.
    static const QString UnitMark;
    static const QString GatheredMark;
    // The line of progress().
    static const QString ProgressLine;
    // Fewer files than this gain nothing from more sessions.
    static constexpr qsizetype LeastUnits = 32;
    // The batch of each file in turn: each file (even one with no lines) a unit of its own
    // when there are at least least of them, then gathered(); else one after another. A
    // refused file refuses the batch.
    SFTPBatch &appendUnits(const QList<SFTPBatch> &files, qsizetype least = LeastUnits);

    // The batch as the text sftp reads, line by line.
    const QStringList &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // Why the batch can't be run; none when it can.
    const std::optional<QString> &refusal() const { return m_refusal; }
    bool refused() const { return m_refusal.has_value(); }
    // The lines to run; throws RemoteFailure with the refusal when refused.
    QStringList runnable() const;

    // Whether a path can be given on a batch line at all: it holds no line break.
    static bool carries(const QString &path);

    friend bool operator==(const SFTPBatch &, const SFTPBatch &) = default;

private:
    // The path as one argument of a batch line, or none (the batch refused) when it has a
    // line break.
    std::optional<QString> argument(const QString &path, bool listing = false);
    // Adds the line, or refuses the batch when it is too long.
    void add(OnFailure onFailure, const QString &line);
    // The command and its two path arguments.
    SFTPBatch &twoPaths(OnFailure onFailure, const QString &command, const QString &first,
                        const QString &second);
    SFTPBatch &onePath(OnFailure onFailure, const QString &command, const QString &path);
    void refuse(const QString &why);
    // The first unit mark is at unitAt: the meter before it, if any, moves just after it.
    void meterIntoUnit(qsizetype unitAt);

    QStringList m_lines;
    // Whether the lines hold a unit mark.
    bool m_units = false;
    std::optional<QString> m_refusal;
};
