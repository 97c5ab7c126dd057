/*
 * Orders file rows by a list of keys, where the first key that differs decides. Texts are
 * normalized and compared scalar by scalar, sizes and dates by their own less-than. The pointer
 * sort does the main work: it caches the normalized texts, sorts row positions and rebuilds the
 * list; the by-value sort calls it and then moves the rows into that order. The pairwise compare
 * applies the same rules without the cache, so the two have to change together.
 */
#include "files/SortOrder.h"

#include "remote/RemoteFile.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The sort asks this both when it fills its text cache and when it reads it, so the two steps
// agree on which columns are filled.
bool isTextField(SortOrder::Field field)
{
    return field != SortOrder::Field::Size && field != SortOrder::Field::Modified;
}

QString fieldText(const RemoteFile &file, SortOrder::Field field)
{
    switch (field) {
    case SortOrder::Field::Name:
        return file.name;
    case SortOrder::Field::Permissions:
        return file.permissions();
    case SortOrder::Field::Owner:
        return file.owner;
    case SortOrder::Field::Group:
        return file.group;
    case SortOrder::Field::Size:
    case SortOrder::Field::Modified:
        break;
    }
    return QString();
}

// The next scalar value at `at`, moving past it. A lone surrogate (an undecodable byte of a
// remote name) counts as its own value.
char32_t nextScalar(QStringView text, qsizetype &at)
{
    const char16_t unit = text.at(at).unicode();
    ++at;
    // Moves on by two units for a full pair and by one otherwise, so a caller's loop always
    // advances.
    if (QChar::isHighSurrogate(unit) && at < text.size() &&
        QChar::isLowSurrogate(text.at(at).unicode())) {
        const char16_t low = text.at(at).unicode();
        ++at;
        return QChar::surrogateToUcs4(unit, low);
    }
    return unit;
}

// Scalar order of two texts already in the same normal form. UTF-16 code-unit order differs
// from it for characters past U+FFFF against those from U+E000.
int compareScalars(QStringView a, QStringView b)
{
    // Equal units before the first difference order nothing; only there (and at a surrogate
    // pair the difference may fall inside) do scalars need reading.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype at = std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin();
    // The difference may lie in the low half of a pair, so the high half before it is read again.
    // For D83D DE00 against D83D E000 this compares 1F600 with a lone D83D, and the first text
    // sorts after; starting at the difference would compare DE00 with E000 and give the opposite.
    if (at > 0 && a.at(at - 1).isHighSurrogate())
        --at;
    qsizetype i = at;
    qsizetype j = at;
    while (i < a.size() && j < b.size()) {
        if (a.at(i) == b.at(j) && !a.at(i).isSurrogate()) {
            ++i;
            ++j;
            continue;
        }
        const char32_t x = nextScalar(a, i);
        const char32_t y = nextScalar(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // All scalars so far were equal and at most one text has units left, so the shorter sorts
    // first: "ab" before "abc".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Needs only less-than. Values of which neither is less are level, which leaves the decision to
// the next key.
template <typename T> int compareValues(const T &a, const T &b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

int compareField(const RemoteFile &a, const RemoteFile &b, SortOrder::Field field)
{
    switch (field) {
    case SortOrder::Field::Size:
        return compareValues(a.size, b.size);
    case SortOrder::Field::Modified:
        return compareValues(a.modified, b.modified);
    default:
        return SortOrder::compareText(fieldText(a, field), fieldText(b, field));
    }
}

int directed(int result, Qt::SortOrder direction)
{
    // The comparisons above give only -1, 0 or 1, so negating can't overflow.
    return direction == Qt::AscendingOrder ? result : -result;
}

} // namespace

SortOrder SortOrder::byName()
{
    return SortOrder({Key{Field::Name, Qt::AscendingOrder}});
}

int SortOrder::compareText(const QString &a, const QString &b)
{
    // Composing first makes both spellings of an accented letter level: "e" followed by U+0301
    // becomes U+00E9.
    return compareScalars(a.normalized(QString::NormalizationForm_C),
                          b.normalized(QString::NormalizationForm_C));
}

int SortOrder::compare(const RemoteFile &a, const RemoteFile &b) const
{
    for (const Key &key : m_keys) {
        const int result = compareField(a, b, key.field);
        if (result != 0)
            return directed(result, key.direction);
    }
    return 0;
}

QList<RemoteFile> SortOrder::sorted(QList<RemoteFile> files) const
{
    if (m_keys.isEmpty() || files.size() < 2)
        return files;
    QList<const RemoteFile *> order;
    order.reserve(files.size());
    for (const RemoteFile &file : std::as_const(files))
        order.append(&file);
    sort(order);
    // Taken before the first move, because files[...] may detach from a list shared with the
    // caller and leave the pointers in order at the old array. Only their distance from its start
    // is used, so a pointer to the third row moves files[2] in either case.
    const RemoteFile *first = std::as_const(files).constData();
    QList<RemoteFile> result;
    result.reserve(files.size());
    for (const RemoteFile *file : std::as_const(order))
        result.append(std::move(files[file - first]));
    return result;
}

void SortOrder::sort(QList<const RemoteFile *> &files) const
{
    if (m_keys.isEmpty() || files.size() < 2)
        return;
    // Each text key is normalized once per row rather than once per comparison.
    const qsizetype count = files.size();
    // One column per key, left empty for size and date, so that k indexes the keys and the columns
    // alike.
    std::vector<std::vector<QString>> texts(m_keys.size());
    for (qsizetype k = 0; k < m_keys.size(); ++k) {
        if (!isTextField(m_keys.at(k).field))
            continue;
        texts[k].reserve(count);
        for (const RemoteFile *file : std::as_const(files))
            texts[k].push_back(
                fieldText(*file, m_keys.at(k).field).normalized(QString::NormalizationForm_C));
    }
    // Positions are sorted rather than pointers, since one position finds both a row and its
    // cached texts. The list itself must stay as it is until the sort is over.
    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        for (qsizetype k = 0; k < m_keys.size(); ++k) {
            const Key &key = m_keys.at(k);
            const int result = isTextField(key.field)
                                   ? compareScalars(texts[k][x], texts[k][y])
                                   : compareField(*files.at(x), *files.at(y), key.field);
            // For sizes 5 and 9 in descending order the comparison gives -1, directed turns it
            // into 1, and the answer is false: 5 doesn't go before 9.
            if (result != 0)
                return directed(result, key.direction) < 0;
        }
        // Level rows must give false both ways, as the algorithm requires of its comparison; being
        // stable, it then keeps them as they came.
        return false;
    });
    QList<const RemoteFile *> sorted;
    sorted.reserve(count);
    for (const qsizetype index : order)
        sorted.append(files.at(index));
    files = std::move(sorted);
}
