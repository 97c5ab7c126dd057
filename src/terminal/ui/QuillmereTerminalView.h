#pragma once

#include "terminal/ui/TerminalView.h"

#include <functional>

class Defaults;

// The application's terminal view: a paste guard (several lines ask first; a paste goes along
// to the other panes of its broadcast group in the same password-prompt state), typing of remote
// paths dropped from the file panel, copy on select, the line-editing shortcuts and hiding while
// the file panel covers it. (The session never lets the remote side read the clipboard.) The
// settings that switch these (Settings::AskMultilinePaste, Settings::CopyOnSelect,
// Settings::MacShortcuts) are read at each paste, selection and key, so a change applies to open
// views at once; they must outlive the view.
class QuillmereTerminalView : public TerminalView {
    Q_OBJECT
public:
    QuillmereTerminalView(TerminalSession *session, const Defaults &settings,
                          QWidget *parent = nullptr);
    ~QuillmereTerminalView() override;

    // Where a paste goes as well: the views that what is typed into a session's view goes to,
    // that view among them (a TypingAlong's). None set: only into this view.
    using Along = std::function<QList<QuillmereTerminalView *>(const TerminalSession *source)>;
    void setTypingAlong(Along along);

    bool hiddenBehindFiles() const { return m_hiddenBehindFiles; }
    void setHiddenBehindFiles(bool hidden);

    // Types text into the program as a paste, with the markers when it asked for them.
    void typeAsPaste(const QString &text);

public Q_SLOTS:
    void paste() override;

protected:
    void pasteText(const QString &text) override;
    void selectionChanged() override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const Defaults &m_settings;
    Along m_along;
    bool m_hiddenBehindFiles = false;
};
