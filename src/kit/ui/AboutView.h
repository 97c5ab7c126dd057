#pragma once

#include <QColor>
#include <QPair>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <optional>

// The content of the About window: a dark panel of fixed size with the application's icon,
// name, version line, an optional "What's New" link and the copyright line, over a glow in
// the two given colours (the first also tints the icon's shadow and the link). It is dark in
// any palette.
class AboutView : public QWidget {
    Q_OBJECT

public:
    AboutView(const QString &name, const QString &copyright, const std::optional<QUrl> &changelog,
              const QPair<QColor, QColor> &colors, QWidget *parent = nullptr);

    // The size of the panel and of the window that shows it.
    static QSize size();
    // The version line of an information dictionary (see BuildInfo::dictionary).
    static QString version(const QVariantMap &info);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPair<QColor, QColor> colors;
};
