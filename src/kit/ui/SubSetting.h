#pragma once

#include <QWidget>

class QLabel;

// A row for a setting that depends on the one above it: a turn-down arrow, the title (plain
// text, already translated) and the control at the trailing edge of a column 170 pixels wide,
// so that the controls of consecutive sub-settings line up.
class SubSetting : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlColumnWidth = 170;
    static constexpr int spacing = 10;

    SubSetting(const QString &title, QWidget *control, QWidget *parent = nullptr);

    QWidget *control() const { return m_control; }
    QWidget *controlColumn() const { return m_column; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawArrow();

    QLabel *m_arrow = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_control = nullptr;
};
