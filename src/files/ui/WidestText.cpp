#include "files/ui/WidestText.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this code point are Latin letters, digits, punctuation and spacing modifiers: no
// combining marks, no joining scripts, no surrogates.
constexpr char16_t Simple = 0x0300;
// How many of the widest estimates are kept and laid out: kerning moves a Latin text by a pixel or
// two, so the widest text is among the first few.
constexpr size_t Checked = 32;

} // namespace

WidestText::WidestText(const QFont &font, const QPaintDevice *device)
    : m_metrics(font, device), m_advances(Simple, -1)
{
}

int WidestText::measured(const QString &text) const
{
    return text.isEmpty() ? 0 : int(std::ceil(m_metrics.horizontalAdvance(text)));
}

void WidestText::add(const QString &text, int room)
{
    double width = room;
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i].unicode();
        if (unit >= Simple) {
            m_widest = std::max(m_widest, measured(text) + room);
            return;
        }
        double &advance = m_advances[unit];
        if (advance < 0)
            advance = m_metrics.horizontalAdvance(QChar(unit));
        width += advance;
    }
    // Only the widest estimates are kept, the narrowest of them on top of the heap.
    const auto narrower = [](const Estimate &a, const Estimate &b) { return a.width > b.width; };
    if (m_estimates.size() == Checked) {
        if (width <= m_estimates.front().width)
            return;
        std::pop_heap(m_estimates.begin(), m_estimates.end(), narrower);
        m_estimates.back() = {width, text, room};
    } else {
        m_estimates.push_back({width, text, room});
    }
    std::push_heap(m_estimates.begin(), m_estimates.end(), narrower);
}

int WidestText::widest() const
{
    int widest = m_widest;
    for (const Estimate &estimate : m_estimates)
        widest = std::max(widest, measured(estimate.text) + estimate.room);
    return widest;
}
