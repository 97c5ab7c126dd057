/*
 * Flattens the browser's outline into one vector of nodes linked by integer positions and serves
 * it to item views. rebuild() alone fills that vector, the top-level list and the identifier
 * lookup, inside one model reset. Browser signals and settings changes reach it through
 * schedule(), which queues a single call; a new filter or sort order calls it directly. An index
 * carries its node's position as internal id, which node() turns back into a row, so an index is
 * good only until the next rebuild.
 */
#include "files/RemoteFileModel.h"

#include "files/FileBrowser.h"
#include "files/FileTree.h"
#include "model/PrefKeys.h"
#include "platform/Defaults.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QLocale>
#include <QMetaObject>

namespace {

// A date-time format without its seconds and fractions, each with the separator that leads to
// it: sftp lists times to the minute, and some short formats (the C locale's "HH:mm:ss") would
// show seconds that no listing gave. Quoted literal text stays as it is.
QString withoutSeconds(const QString &format)
{
    // Runs of s and z outside quotes are dropped with the punctuation before them: "HH:mm:ss.zzz"
    // loses ":ss", then ".zzz", leaving "HH:mm". A doubled quote flips the state twice and so
    // changes nothing for what follows.
    QString result;
    result.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result.append(c);
            continue;
        }
        if (quoted || (c != QLatin1Char('s') && c != QLatin1Char('z'))) {
            result.append(c);
            continue;
        }
        // Trimming stops at a quote as well: cutting a closing one would turn the rest of the
        // format into literal text.
        while (!result.isEmpty() && !result.back().isLetterOrNumber() &&
               result.back() != QLatin1Char(' ') && result.back() != QLatin1Char('\''))
            result.chop(1);
        while (i + 1 < format.size() && format.at(i + 1) == c)
            ++i;
    }
    return result;
}

} // namespace

RemoteFileModel::RemoteFileModel(FileBrowser *browser, const Defaults &settings, QObject *parent)
    : QAbstractItemModel(parent), m_browser(browser), m_settings(settings)
{
    QM_ASSERT_MAIN_THREAD();
    if (browser) {
        // One listing changes the folder, the rows, the expansion and the subfolders' rows
        // one after the other; the view sees them once.
        for (auto signal : {&FileBrowser::filesChanged, &FileBrowser::childrenChanged,
                            &FileBrowser::openedChanged, &FileBrowser::pathChanged})
            connect(browser, signal, this, &RemoteFileModel::schedule);
        // QPointer is already null when destroyed is emitted, so this direct rebuild does not
        // touch the dying browser and leaves the model empty.
        connect(browser, &QObject::destroyed, this, &RemoteFileModel::rebuild);
    }
    connect(&settings, &Defaults::changed, this, [this](const QString &key) {
        if (key == Prefs::FilesHiddenServer || key == Prefs::FilesFoldersFirstServer)
            schedule();
    });
    rebuild();
}

RemoteFileModel::~RemoteFileModel() = default;

void RemoteFileModel::setFilter(const QString &filter)
{
    // An unchanged filter must not cause a reset, which would invalidate the indexes that views
    // hold, persistent ones too.
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuild();
}

void RemoteFileModel::setSortOrder(const SortOrder &order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    rebuild();
}

void RemoteFileModel::schedule()
{
    // Further signals before the queued call runs add nothing: that call reads the browser as it
    // is then, not as it was when the signal came.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &RemoteFileModel::rebuild, Qt::QueuedConnection);
}

void RemoteFileModel::rebuild()
{
    // Cleared before the browser is read, so that a change signalled from here on queues a fresh
    // rebuild. After a direct call, one queued earlier still runs and reads everything once more.
    m_scheduled = false;
    QList<RemoteFile> rows;
    if (m_browser) {
        rows = FileTree::rows(m_browser->files(), m_browser->children(), m_browser->opened(),
                              m_filter, m_settings.boolean(Prefs::FilesHiddenServer),
                              m_settings.boolean(Prefs::FilesFoldersFirstServer), m_sortOrder);
    }
    // From here to endResetModel() the three containers do not agree with one another, so nothing
    // may ask the model for rows in between.
    beginResetModel();
    m_nodes.clear();
    m_top.clear();
    m_byId.clear();
    m_nodes.reserve(rows.size());
    // The outline lists every expanded folder right before its own rows, so a row's folder
    // is already in place when the row comes.
    for (RemoteFile &row : rows) {
        Node node;
        // Identifier and parent are read before the row is moved into the node, which may leave
        // its strings empty.
        const QString id = row.id();
        // A parent that has no node gives -1, so the row appears at the top level rather than
        // being lost.
        node.parent = row.parent.isEmpty() ? -1 : m_byId.value(row.parent, -1);
        node.file = std::move(row);
        // With "docs", "docs/a" and "logs" listed, the positions are 0, 1 and 2: m_top holds 0 and
        // 2, docs has the child 1, and logs is row 1 of the top level.
        const int at = int(m_nodes.size());
        if (node.parent < 0) {
            node.row = int(m_top.size());
            m_top.push_back(at);
        } else {
            Node &folder = m_nodes[size_t(node.parent)];
            node.row = int(folder.children.size());
            folder.children.push_back(at);
        }
        m_nodes.push_back(std::move(node));
        m_byId.insert(id, at);
    }
    endResetModel();
}

const RemoteFileModel::Node *RemoteFileModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The range check catches positions past the end after a shorter rebuild, but an old index
    // still in range names whatever row is there now; take fresh indexes after a reset.
    const quintptr at = index.internalId();
    return at < m_nodes.size() ? &m_nodes[at] : nullptr;
}

RemoteFile RemoteFileModel::file(const QModelIndex &index) const
{
    const Node *n = node(index);
    return n ? n->file : RemoteFile();
}

QModelIndex RemoteFileModel::indexOf(const QString &id) const
{
    const auto found = m_byId.constFind(id);
    if (found == m_byId.cend())
        return {};
    return createIndex(m_nodes[size_t(*found)].row, 0, quintptr(*found));
}

QList<RemoteFile> RemoteFileModel::rows() const
{
    QList<RemoteFile> list;
    list.reserve(qsizetype(m_nodes.size()));
    for (const Node &n : m_nodes)
        list.append(n.file);
    return list;
}

QModelIndex RemoteFileModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    const std::vector<int> *list = &m_top;
    if (parent.isValid()) {
        // Only first-column indexes have children, a rule rowCount() and hasChildren() keep too;
        // the three must agree. A parent from another model gives no node and so no index.
        const Node *folder = node(parent);
        if (!folder || parent.column() != 0)
            return {};
        list = &folder->children;
    }
    if (size_t(row) >= list->size())
        return {};
    return createIndex(row, column, quintptr((*list)[size_t(row)]));
}

QModelIndex RemoteFileModel::parent(const QModelIndex &child) const
{
    const Node *n = node(child);
    if (!n || n->parent < 0)
        return {};
    // A parent is given in column 0 whichever column the child is in, to match that rule.
    return createIndex(m_nodes[size_t(n->parent)].row, 0, quintptr(n->parent));
}

int RemoteFileModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    const Node *n = node(parent);
    return n && parent.column() == 0 ? int(n->children.size()) : 0;
}

int RemoteFileModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool RemoteFileModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_top.empty();
    const Node *n = node(parent);
    if (!n || parent.column() != 0)
        return false;
    // A folder that is not expanded yet has rows to show once it is.
    return !n->children.empty() || n->file.kind == RemoteFile::Kind::Folder || n->file.folderLink;
}

QVariant RemoteFileModel::data(const QModelIndex &index, int role) const
{
    const Node *n = node(index);
    if (!n)
        return {};
    const RemoteFile &f = n->file;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return f.name;
        case SizeColumn:
            return f.kind == RemoteFile::Kind::Folder || f.folderLink ? QString()
                                                                      : sizeText(f.size);
        case ModifiedColumn:
            return dateText(f);
        case KindColumn:
            return kindText(f);
        }
        return {};
    case Qt::ToolTipRole:
        return index.column() == NameColumn ? QVariant(Text::literalToolTip(f.name)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case IdRole:
        return f.id();
    case KindRole:
        return int(f.kind);
    case FolderRole:
        return f.kind == RemoteFile::Kind::Folder || f.folderLink;
    // Unformatted values, for comparing; the kind column answers with the name, like the name
    // column.
    case RawRole:
        if (index.column() == SizeColumn)
            return f.size;
        if (index.column() == ModifiedColumn)
            return f.modified;
        return f.name;
    }
    return {};
}

QVariant RemoteFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case SizeColumn:
        return tr("Size");
    case ModifiedColumn:
        return tr("Date Modified");
    case KindColumn:
        return tr("Kind");
    }
    return {};
}

Qt::ItemFlags RemoteFileModel::flags(const QModelIndex &index) const
{
    if (!node(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void RemoteFileModel::sort(int column, Qt::SortOrder order)
{
    SortOrder::Field field;
    switch (column) {
    case NameColumn:
        field = SortOrder::Field::Name;
        break;
    case SizeColumn:
        field = SortOrder::Field::Size;
        break;
    case ModifiedColumn:
        field = SortOrder::Field::Modified;
        break;
    // The kind column, or the -1 that Qt uses for no sort column, leaves the current order as it
    // is.
    default:
        return;
    }
    // Sorting by size descending gives the keys Size descending, then Name ascending: ties keep
    // ascending names whichever way the column sorts. The rows themselves are ordered in
    // rebuild(), through FileTree::rows().
    QList<SortOrder::Key> keys{{field, order}};
    // Ties are broken by name, so rows of one size or date keep a stable order.
    if (field != SortOrder::Field::Name)
        keys.append({SortOrder::Field::Name, Qt::AscendingOrder});
    setSortOrder(SortOrder(keys));
}

QString RemoteFileModel::sizeText(qint64 bytes)
{
    if (bytes == 1)
        return tr("1 byte");
    // The limit matches the SI step of 1000: 999 stays "999 bytes", while 1000 becomes 1.0 of the
    // next unit.
    if (bytes < 1000)
        return tr("%1 bytes").arg(QLocale().toString(bytes));
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString RemoteFileModel::dateText(const RemoteFile &file)
{
    // distantPast() counts as no date, like an invalid one, and leaves the cell empty.
    if (!file.modified.isValid() || file.modified == RemoteFile::distantPast())
        return {};
    const QLocale locale;
    const QDateTime local = file.modified.toLocalTime();
    if (file.dayOnly)
        return locale.toString(local.date(), QLocale::ShortFormat);
    return locale.toString(local, withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QString RemoteFileModel::kindText(const RemoteFile &file)
{
    // Only a Link looks at folderLink, so a row of kind Folder with that flag set still reads
    // "Folder".
    switch (file.kind) {
    case RemoteFile::Kind::Folder:
        return tr("Folder");
    case RemoteFile::Kind::Link:
        return file.folderLink ? tr("Link to Folder") : tr("Link");
    case RemoteFile::Kind::File:
        break;
    }
    return tr("File");
}
