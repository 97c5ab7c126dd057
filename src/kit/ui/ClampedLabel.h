#pragma once

#include <QLabel>

// Plain text wrapped to at most a number of lines at the label's width (any number: 0);
// what does not fit is cut with "…" in the last line, at its end or, in the middle mode,
// in its middle, so that the text's end stays (the end of a message says what went wrong).
// The whole text is the tooltip.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int lines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_text; }
    // Qt::ElideRight (the start) or Qt::ElideMiddle.
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text as it fits the width, and the number of lines it takes.
    std::pair<QString, int> clamped(int width) const;
    void refresh();

    int m_lines;
    QString m_text;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
