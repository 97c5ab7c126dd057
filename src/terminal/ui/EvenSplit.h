#pragma once

#include <QWidget>

class Defaults;
class SplitLine;
class SplitShare;
template <typename T> struct Setting;

// Two widgets side by side (or one above the other) with a line between them that the user
// drags. The first takes a share of the whole, kept in a setting: at least minFirst, and
// leaving minSecond for the second where it can; the second takes the rest.
class EvenSplit : public QWidget {
    Q_OBJECT
public:
    // vertical: first above second; otherwise first left of second. The split takes both
    // widgets as its children. The share is kept in share in settings, fallback while the
    // setting is absent or not a number.
    EvenSplit(bool vertical, int minFirst, int minSecond, QWidget *first, QWidget *second,
              Defaults &settings, const Setting<double> &share, double fallback,
              QWidget *parent = nullptr);

    QWidget *first() const { return m_first; }
    QWidget *second() const { return m_second; }
    SplitLine *line() const { return m_line; }
    SplitShare *share() const { return m_share; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lay();

    bool m_vertical;
    int m_minFirst;
    int m_minSecond;
    QWidget *m_first;
    QWidget *m_second;
    SplitShare *m_share;
    SplitLine *m_line;
};
