#pragma once

#include <QLabel>

// One line of outside text (a path) shown as plain text, cut at its head with "…" when it
// does not fit, so that its end stays visible; the whole text is the tooltip. Line breaks and
// other invisible controls show as a replacement mark. Another elide mode cuts it elsewhere (a
// file name in its middle, so that its extension stays).
class HeadElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_text; }
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_text;
    Qt::TextElideMode m_mode = Qt::ElideLeft;
};
