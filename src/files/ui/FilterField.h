#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

// The filter line of a file list: a field whose text filters the list by name or, with
// "Subfolders" ticked, is searched for in every folder below the current one when the user
// presses Return; a busy sign while that search runs, and a button that closes the line.
// The text, the Subfolders choice and whether a search runs are the panel's: it sets them
// and hears of the user's changes. Shown, the line takes the keyboard. Main thread only.
class FilterField : public QWidget {
    Q_OBJECT
public:
    explicit FilterField(QWidget *parent = nullptr);

    // Setting these does not emit textEdited() or deepToggled(): only the user's changes do.
    void setText(const QString &text);
    QString text() const;
    void setDeep(bool deep);
    bool deep() const;
    void setSearching(bool searching);
    bool searching() const { return m_searching; }

    QLabel *symbolLabel() const { return m_symbol; }
    QLineEdit *field() const { return m_field; }
    QProgressBar *busyIndicator() const { return m_busy; }
    QCheckBox *subfoldersBox() const { return m_subfolders; }
    QToolButton *stopButton() const { return m_stop; }

Q_SIGNALS:
    void textEdited(const QString &text);
    void deepToggled(bool deep);
    // Return in the field, whether or not Subfolders is ticked.
    void done();
    // Escape anywhere in the line, or the stop button: the line is to close.
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Return in the field.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showPlaceholder();
    void showSymbols();

    bool m_searching = false;
    QLabel *m_symbol;
    QLineEdit *m_field;
    QProgressBar *m_busy;
    QCheckBox *m_subfolders;
    QToolButton *m_stop;
};
