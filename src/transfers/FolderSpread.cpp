#include "transfers/FolderSpread.h"

#include "remote/LocalPaths.h"

#include <QHash>
#include <algorithm>
#include <sys/stat.h>

namespace {

// A file's weight in the work: one round of requests for itself, and its bytes, at about
// what one session sends in the time of such a round.
constexpr qint64 BytesPerFileCost = 300 * 1024;

qint64 weightOf(qint64 size)
{
    return 1 + std::max<qint64>(size, 0) / BytesPerFileCost;
}

QString parentOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

struct Folder {
    QStringList folders;
    QList<qsizetype> files;
    qint64 weight = 0;
};

struct Unit {
    qint64 weight = 0;
    // A folder's server path, or a file's index in the survey.
    QString folder;
    qsizetype file = -1;
};

} // namespace

bool FolderSpread::add(SFTPBatch &lines, const UploadSurvey &survey, const QString &localRoot,
                       const QString &serverRoot, SFTPBatch::Options options, int lanes)
{
    if (survey.files.size() < LeastFiles || lanes < 2 || survey.folders.isEmpty() ||
        survey.folders.first().path != serverRoot)
        return false;
    QHash<QString, Folder> tree;
    tree.reserve(survey.folders.size());
    for (const UploadSurvey::Folder &folder : survey.folders) {
        tree[folder.path];
        if (folder.path != serverRoot)
            tree[parentOf(folder.path)].folders.append(folder.path);
    }
    qint64 total = 0;
    for (qsizetype index = 0; index < survey.files.size(); ++index) {
        const UploadSurvey::File &file = survey.files.at(index);
        const QString parent = parentOf(file.path);
        if (!tree.contains(parent))
            return false;
        tree[parent].files.append(index);
        const qint64 weight = weightOf(file.size);
        total += weight;
        for (QString folder = parent;; folder = parentOf(folder)) {
            tree[folder].weight += weight;
            if (folder.size() <= serverRoot.size())
                break;
        }
    }

    // The heaviest whole folder is cut while it holds more than half a lane's share.
    std::vector<Unit> units;
    std::vector<Unit> whole{Unit{total, serverRoot}};
    QStringList cut;
    const auto lighter = [](const Unit &a, const Unit &b) { return a.weight < b.weight; };
    while (!whole.empty()) {
        std::pop_heap(whole.begin(), whole.end(), lighter);
        const Unit heaviest = whole.back();
        if (heaviest.folder != serverRoot && heaviest.weight * 2 * lanes <= total)
            break;
        whole.pop_back();
        cut.append(heaviest.folder);
        const Folder &folder = tree.value(heaviest.folder);
        for (const qsizetype file : folder.files)
            units.push_back({weightOf(survey.files.at(file).size), QString(), file});
        for (const QString &inside : folder.folders) {
            whole.push_back({tree.value(inside).weight, inside});
            std::push_heap(whole.begin(), whole.end(), lighter);
        }
    }
    units.insert(units.end(), whole.begin(), whole.end());
    // Heaviest first: dealt out in turn, the lanes come out about even.
    std::stable_sort(units.begin(), units.end(),
                     [](const Unit &a, const Unit &b) { return a.weight > b.weight; });

    const auto localOf = [&](const QString &serverPath) {
        return localRoot + serverPath.mid(serverRoot.size());
    };
    SFTPBatch spread;
    for (const QString &folder : std::as_const(cut)) {
        spread.mkdir(folder);
        // "put -r" gives a folder its local mode, as far as the server's umask lets it, and
        // exactly under "-p".
        struct stat info {};
        if (::stat(LocalPaths::bytes(localOf(folder)).constData(), &info) == 0) {
            const int mode = int(info.st_mode) & (options.keepDates ? 01777 : 01755);
            spread.chmod(mode, folder);
        }
    }
    SFTPBatch::Options folderOptions = options;
    folderOptions.recursive = true;
    for (const Unit &unit : units) {
        spread.unit();
        if (unit.file >= 0) {
            const UploadSurvey::File &file = survey.files.at(unit.file);
            spread.put(file.local, file.path, options);
        } else {
            spread.put(localOf(unit.folder), parentOf(unit.folder), folderOptions);
        }
    }
    spread.gathered();
    // A name that no line can carry: the folder goes whole, "put -r" walking it itself.
    if (spread.refused())
        return false;
    lines.append(spread);
    return true;
}
