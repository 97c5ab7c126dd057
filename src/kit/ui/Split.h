#pragma once

#include <QWidget>

class Defaults;
class SplitLine;
class SplitShare;
template <typename T> struct Setting;

// Two parts along one axis with a line between them that the user drags: a side part (a
// file list, a second server's list) beside a main part (the terminal, the other list). The
// side part takes a share of the whole, kept in a setting: at least minSide, and leaving
// minMain and the line for the main part where it can (minSide wins when both cannot be
// met); the main part takes the rest, down to nothing. The side part stands before the main
// part (left of it, or above it when stacked), after it, or out of sight with the main part
// taking the whole.
class Split : public QWidget {
    Q_OBJECT
public:
    enum class Place { Before, After, Hidden };

    // The split takes both parts as its children; the side part stands before the main one
    // until setPlace() says otherwise. The share is kept in share in settings, fallback
    // while the setting is absent or not a number.
    Split(Qt::Orientation orientation, QWidget *side, QWidget *main, int minSide, int minMain,
          Defaults &settings, const Setting<double> &share, double fallback,
          QWidget *parent = nullptr);

    Place place() const { return m_place; }
    void setPlace(Place place);

    QWidget *sidePart() const { return m_side; }
    QWidget *mainPart() const { return m_main; }
    // The parts in the order they stand (with the side part hidden: the main part, then it).
    QWidget *first() const { return m_place == Place::Before ? m_side : m_main; }
    QWidget *second() const { return m_place == Place::Before ? m_main : m_side; }
    SplitLine *line() const { return m_line; }
    SplitShare *share() const { return m_share; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void lay();
    void put(QWidget *part, int at, int size);

    Qt::Orientation m_orientation;
    QWidget *m_side;
    QWidget *m_main;
    int m_minSide;
    int m_minMain;
    SplitShare *m_share;
    SplitLine *m_line;
    Place m_place = Place::Before;
};
