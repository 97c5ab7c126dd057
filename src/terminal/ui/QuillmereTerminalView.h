#pragma once

#include "terminal/ui/TerminalView.h"

#include <functional>

class Defaults;

// The application's terminal view: a paste guard (several lines ask first; a paste can go
// along to other panes in the same password-prompt state), typing of remote paths dropped
// from the file panel, copy on select, the line-editing shortcuts and hiding while the file
// panel covers it. (The session never lets the remote side read the clipboard.) The settings
// that switch these (Settings::AskMultilinePaste,
// Settings::CopyOnSelect, Settings::MacShortcuts) are read at each paste,
// selection and key, so a change applies to open views at once; they must outlive the view.
class QuillmereTerminalView : public TerminalView {
    Q_OBJECT
public:
    using PasteAlong = std::function<QList<QuillmereTerminalView *>()>;

    QuillmereTerminalView(TerminalSession *session, const Defaults &settings,
                          QWidget *parent = nullptr);

    // The other panes a paste goes to as well, asked at each paste (none: only this one).
    void setPasteAlong(PasteAlong provider);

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
    PasteAlong m_pasteAlong;
    bool m_hiddenBehindFiles = false;
};
