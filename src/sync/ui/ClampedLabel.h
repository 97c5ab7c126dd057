#pragma once

#include <QLabel>

// Plain text wrapped to at most a number of lines at the label's width; what does not fit is
// cut at the end of the last line with "…", and the whole text is the tooltip.
class ClampedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int lines, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_text; }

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
};
