#pragma once

#include "terminal/ui/TerminalView.h"

#include <functional>

// The application's terminal view: a paste guard (several lines ask first; a paste can go
// along to other panes in the same password-prompt state), typing of remote paths dropped
// from the file panel, copy on select, a bell hook, the line-editing shortcuts, hiding while
// the file panel covers it, and a clipboard guard: the remote side never reads the clipboard.
class QuillmereTerminalView : public TerminalView {
    Q_OBJECT
public:
    explicit QuillmereTerminalView(QWidget *parent = nullptr);

    // Run on the main thread after each bell, whatever the bell style.
    std::function<void()> onBell;
    // The other panes a paste goes to as well.
    std::function<QList<QuillmereTerminalView *>()> pasteAlong = [] {
        return QList<QuillmereTerminalView *>{};
    };

    bool hiddenBehindFiles() const { return m_hiddenBehindFiles; }
    void setHiddenBehindFiles(bool hidden);

    // Types text into the program as a paste, with the markers when it asked for them.
    void typeAsPaste(const QString &text);

public Q_SLOTS:
    void paste() override;

protected:
    void pasteText(const QString &text) override;
    void selectionChanged() override;
    void bellRang() override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_hiddenBehindFiles = false;
};
