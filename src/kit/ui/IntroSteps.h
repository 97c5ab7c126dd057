#pragma once

#include <QSize>
#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;
class IntroDots;

// A paged introduction of a fixed size: one page at a time, a row of dots under it and one
// button that reads "Continue" until the last page and "Start" on it. The button only moves
// forward; on the last page it calls finish. Return presses it (unless the focused control
// takes Return itself).
class IntroSteps : public QWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget *(int index)>;

    // Shows the page at start, kept within 0 … steps − 1. steps is at least 1. page builds the
    // page for an index when it is shown; the view owns it.
    IntroSteps(int steps, int start, std::function<void()> finish, PageBuilder page,
               QWidget *parent = nullptr);

    static QSize size() { return {380, 520}; }

    int count() const { return m_count; }
    int step() const { return m_step; }
    QWidget *currentPage() const { return m_page; }
    QPushButton *button() const { return m_button; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void advance();
    void showPage();

    int m_count;
    int m_step;
    std::function<void()> m_finish;
    PageBuilder m_build;
    QVBoxLayout *m_pageArea = nullptr;
    QWidget *m_page = nullptr;
    IntroDots *m_dots = nullptr;
    QPushButton *m_button = nullptr;
};
