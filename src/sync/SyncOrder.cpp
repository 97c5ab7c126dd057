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
    const auto [at, other] = std::mismatch(x, x + common, y);
    if (at != x + common)
        return ranked(*at) < ranked(*other);
    return a.size() < b.size();
}

} // namespace

namespace SyncOrder {

Key::Key(const QString &text)
{
    // Below U+0300 nothing composes: the common case needs no normalization.
    bool composed = true;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x300)
            composed = false;
        if (unit >= 0xD800)
            m_plain = false;
    }
    m_form = composed ? text : text.normalized(QString::NormalizationForm_C);
    if (!composed)
        m_plain = std::all_of(m_form.cbegin(), m_form.cend(),
                              [](QChar c) { return c.unicode() < 0xD800; });
}

bool Key::operator<(const Key &other) const
{
    // Qt's own comparison is UTF-16 order, and quick.
    if (m_plain && other.m_plain)
        return m_form < other.m_form;
    return before(m_form, other.m_form);
}

QStringList sorted(QStringList texts)
{
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        keyed.emplace_back(Key(texts.at(i)), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList result;
    result.reserve(texts.size());
    for (const auto &entry : keyed)
        result.append(std::move(texts[entry.second]));
    return result;
}

} // namespace SyncOrder
