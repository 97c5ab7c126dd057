#pragma once

#include "kit/ui/FindBar.h"

#include <QPointer>

class QPlainTextEdit;

// The editor's find bar: a search that reaches the end goes on from the other end.
class EditorFindBar : public FindBar {
    Q_OBJECT
public:
    explicit EditorFindBar(QPlainTextEdit *text, QWidget *parent = nullptr);

protected:
    QWidget *searched() const override;
    bool search(const QString &text, bool forward) override;

private:
    QPointer<QPlainTextEdit> m_text;
};
