#pragma once

#include <QFont>
#include <QSizeF>
#include <QWidget>

// A keyboard key shown as a small rounded cap around its label. The label is never cut
// short: a long one makes the cap wider.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    // Everything a cap's look follows from.
    struct Measures {
        qreal fontSize = 0;
        QFont::Weight fontWeight = QFont::Normal;
        qreal horizontalInset = 0;
        qreal verticalInset = 0;
        qreal cornerRadius = 0;
        QSizeF minimumSize;
        // Opacity of the text colour that fills the cap.
        qreal fillOpacity = 0;
        // Whether the label is drawn in the secondary text colour rather than the surroundings'.
        bool secondaryLabel = false;

        bool operator==(const Measures &) const = default;
    };

    // A cap scaled to a font size: every measure follows from it.
    static Measures measures(qreal size);
    // The measures of the prominent cap.
    static Measures prominentMeasures();

    KeyCap(const QString &label, qreal size, QWidget *parent = nullptr);
    // A cap of fixed measures whose label takes the colour of its surroundings.
    static KeyCap *prominent(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    const Measures &capMeasures() const { return m_measures; }
    QFont labelFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    KeyCap(const QString &label, const Measures &measures, QWidget *parent);

    QString m_label;
    Measures m_measures;
};
