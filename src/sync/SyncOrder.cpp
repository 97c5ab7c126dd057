#include "sync/SyncOrder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// UTF-16 order puts U+E000 to U+FFFF after the surrogates that make up the characters above
// U+FFFF; moving the surrogates above them gives scalar order.
inline char16_t ranked(char16_t unit)
{
    if (unit >= 0xD800)
        return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
    return unit;
}

bool before(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < common; ++i) {
        if (x[i] != y[i])
            return ranked(x[i]) < ranked(y[i]);
    }
    return a.size() < b.size();
}

bool composed(const QString &text)
{
    // Below U+0300 nothing composes: the common case needs no normalization.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
}

} // namespace

QStringList SyncOrder::sorted(QStringList texts)
{
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        keyed.emplace_back(composed(text) ? text : text.normalized(QString::NormalizationForm_C),
                           i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return before(a.first, b.first); });
    QStringList result;
    result.reserve(texts.size());
    for (const auto &entry : keyed)
        result.append(std::move(texts[entry.second]));
    return result;
}
