#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

class QFont;
class QPaintDevice;

// The widest of many texts in one font, as drawn, in whole pixels rounded up; each text may
// bring room of its own beside it. Laying out every text is slow (some microseconds each, a
// large part of a second for a folder of 100,000 names), so texts of Latin letters are first
// estimated from the widths of their characters, which is close for them, and only the widest
// estimates are laid out; texts of other scripts, whose shaping changes their width, are
// laid out one by one.
class WidestText {
public:
    explicit WidestText(const QFont &font, const QPaintDevice *device = nullptr);

    void add(const QString &text, int room = 0);
    // The widest text's width plus its room; 0 when nothing was added.
    int widest() const;

private:
    struct Estimate {
        double width;
        QString text;
        int room;
    };

    // The laid-out width of the text, rounded up.
    int measured(const QString &text) const;

    QFontMetricsF m_metrics;
    // Widths of the characters below U+0300 as they come up; negative until measured.
    std::vector<double> m_advances;
    // The widest estimates so far, as a heap with the narrowest of them first.
    std::vector<Estimate> m_estimates;
    int m_widest = 0;
};
