#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// One result of Quick Open: an icon in its colour, a bold title and a secondary detail, on the
// highlight while it is the chosen row. A click anywhere on it reports it.
class QuickOpenRow : public QWidget {
    Q_OBJECT
public:
    QuickOpenRow(const QString &symbol, const QColor &tint, const QString &title,
                 const QString &detail, QWidget *parent = nullptr);

    QString title() const;
    QString detail() const;
    QColor tint() const { return m_tint; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_tint;
    QLabel *m_title;
    QLabel *m_detail;
    bool m_highlighted = false;
};
