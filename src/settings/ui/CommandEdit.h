#pragma once

#include <QPlainTextEdit>

// The field of a snippet's command: monospaced on a light rounded panel, one line high when
// empty and growing with its lines (wrapped ones too) up to eight, then scrolling. Return
// alone leaves the text alone (the command is typed into a terminal, where a line break is
// meant, not a habit); Alt+Return or Shift+Return starts a new line. Tab moves the focus on.
class CommandEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int MaximumLines = 8;

    explicit CommandEdit(QWidget *parent = nullptr);

    // The text with a line feed between lines.
    QString command() const;
    // Shows another text without reporting it as an edit.
    void setCommand(const QString &command);

Q_SIGNALS:
    // After every change the user makes, not after setCommand().
    void commandEdited();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void useMonospacedFont();
    void fitHeight();
    void paintPanel();

    bool m_setting = false;
};
