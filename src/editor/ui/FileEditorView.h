#pragma once

#include "kit/ui/FindTarget.h"

#include <QWidget>

class CodeTextView;
class Defaults;
class EditorFindBar;
class FileEditor;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// An editor window's content: the text (or, while loading, "Opening …", or after a failed
// load "Can't Open …" with Try Again), a divider and a status row with the save's progress,
// the last save's problem and the Save button. It shows the editor's state and offers find
// over the text. The font is "fontFamily" (a monospaced one when empty or unknown) at
// "fontSize", which is kept within 9 to 28 as in the terminal panes.
class FileEditorView : public QWidget, public FindTarget {
    Q_OBJECT
public:
    FileEditorView(FileEditor &editor, const Defaults &settings, QWidget *parent = nullptr);

    CodeTextView *text() const { return m_text; }
    EditorFindBar *findBar() const { return m_findBar; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    // What the status row says now ("Saving…", "Edited", "Saved on the server", a problem, or
    // nothing).
    QString status() const;
    // What the main area shows now: "Opening …", "Can't Open …", or empty for the text.
    QString heading() const;

    void performFind(Action action) override;

private:
    void refresh();

    FileEditor &m_editor;
    const Defaults &m_settings;
    QStackedWidget *m_pages;
    QWidget *m_loadingPage;
    QLabel *m_opening;
    QWidget *m_failedPage;
    QLabel *m_cantOpen;
    QLabel *m_failure;
    QPushButton *m_tryAgain;
    QWidget *m_textPage;
    CodeTextView *m_text;
    EditorFindBar *m_findBar;
    QLabel *m_problemIcon;
    QLabel *m_statusText;
    QProgressBar *m_busy;
    QPushButton *m_save;
};
