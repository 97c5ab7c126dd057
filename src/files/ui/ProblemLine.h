#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// The line under a file list's header that says what went wrong (or, for the server list,
// how the last download ended): a symbol, the text as plain text, and a button that dismisses
// it. Hidden while there is nothing to say. Main thread only.
class ProblemLine : public QWidget {
    Q_OBJECT
public:
    // Longer texts (a server's error can be anything) are cut there and end in "…".
    static constexpr qsizetype MaxLength = 1000;

    explicit ProblemLine(QWidget *parent = nullptr);

    // Shows text with the symbol (a name of the symbol map) in orange; none hides the line. A
    // new line drops the offer of the one before.
    void setLine(const std::optional<QString> &text, const QString &symbol);
    // A button after the text that does what the line suggests, until the next line.
    void setOffer(const QString &title, std::function<void()> act);
    QToolButton *offerButton() const { return m_offer; }
    // The text as set (cut to its length limit); a word too wide for the line shows cut in
    // its middle, the whole text in the tooltip.
    QString text() const;
    QLabel *textLabel() const { return m_text; }
    QLabel *symbolLabel() const { return m_symbol; }
    QToolButton *dismissButton() const { return m_dismiss; }

Q_SIGNALS:
    void dismissed();

private:
    QLabel *m_symbol;
    QLabel *m_text;
    QToolButton *m_offer;
    QToolButton *m_dismiss;
    std::function<void()> m_act;
};
