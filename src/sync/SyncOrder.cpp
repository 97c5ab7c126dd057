#include "sync/SyncOrder.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace {

// UTF-16 order puts U+E000 to U+FFFF after the surrogates that make up the characters above
// U+FFFF; moving the surrogates above them gives scalar order.
inline char16_t ranked(char16_t unit)
{
    if (unit >= 0xD800)
        return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
    return unit;
}

// Below zero when the form a comes before the form b, above when after, zero when equal.
int compared(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    const auto [at, other] = std::mismatch(x, x + common, y);
    if (at != x + common)
        return int(ranked(*at)) - int(ranked(*other));
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The forms side by side with their indexes, so that a comparison reads only the two texts.
struct Entry {
    QStringView form;
    qsizetype index;
    // Every code unit below the surrogates: UTF-16 order, which Qt compares quickly, is then
    // scalar order.
    bool plain;
};

// The texts' indexes in that order; equal forms by their own text when byText, and then by
// index.
std::vector<qsizetype> order(const std::vector<QStringView> &texts, bool byText)
{
    std::vector<Entry> entries;
    entries.reserve(texts.size());
    size_t composing = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Below U+0300 nothing composes: the common case needs no normalization.
        bool composed = true;
        bool plain = true;
        for (const QChar c : texts[i]) {
            composed = composed && c.unicode() < 0x300;
            plain = plain && c.unicode() < 0xD800;
        }
        composing += composed ? 0 : 1;
        // A text still to be composed is marked by a negative index.
        entries.push_back({texts[i], composed ? qsizetype(i) : -1 - qsizetype(i), plain});
    }
    // Reserved whole, so that the views into it stay valid.
    std::vector<QString> forms;
    forms.reserve(composing);
    for (Entry &entry : entries) {
        if (entry.index >= 0)
            continue;
        entry.index = -1 - entry.index;
        forms.push_back(entry.form.toString().normalized(QString::NormalizationForm_C));
        entry.form = forms.back();
        entry.plain = std::all_of(entry.form.cbegin(), entry.form.cend(),
                                  [](QChar c) { return c.unicode() < 0xD800; });
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        int order = a.plain && b.plain ? a.form.compare(b.form) : compared(a.form, b.form);
        if (order == 0 && byText)
            order = texts[size_t(a.index)].compare(texts[size_t(b.index)]);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<qsizetype> result;
    result.reserve(entries.size());
    for (const Entry &entry : entries)
        result.push_back(entry.index);
    return result;
}

} // namespace

namespace SyncOrder {

std::vector<qsizetype> ordered(const std::vector<QStringView> &texts)
{
    return order(texts, true);
}

QStringList sorted(QStringList texts)
{
    const std::vector<QStringView> views(texts.cbegin(), texts.cend());
    const std::vector<qsizetype> indexes = order(views, false);
    QStringList result;
    result.reserve(texts.size());
    for (const qsizetype index : indexes)
        result.append(std::move(texts[index]));
    return result;
}

} // namespace SyncOrder
