#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// An option row of an intro page: a name, an optional smaller detail line under it and a
// control at the right end, on a rounded background. A highlighted row is drawn in the
// accent colour. Names and details are shown exactly as given (plain text, no mnemonics).
class IntroRow : public QWidget {
    Q_OBJECT
public:
    // Builds the control at the right end; the row owns it.
    using Trailing = std::function<QWidget *()>;

    // A detail that is present gives a second line.
    IntroRow(const QString &name, const std::optional<QString> &detail, bool highlighted,
             const Trailing &trailing, QWidget *parent = nullptr);
    // A detail that is empty gives no second line.
    IntroRow(const QString &name, const QString &detail, bool highlighted, const Trailing &trailing,
             QWidget *parent = nullptr);
    // No control at the right end.
    IntroRow(const QString &name, const std::optional<QString> &detail, bool highlighted,
             QWidget *parent = nullptr);

    QLabel *nameLabel() const { return m_name; }
    // Null without a detail line.
    QLabel *detailLabel() const { return m_detail; }
    QWidget *trailing() const { return m_trailing; }
    bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *m_name = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_trailing = nullptr;
    bool m_highlighted = false;
};
