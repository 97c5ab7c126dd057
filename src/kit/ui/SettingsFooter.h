#pragma once

#include <QLabel>

// The caption under a section of a settings form, written with inline Markdown (emphasis,
// strong emphasis, code spans, links). Text whose markers do not pair up is shown as it
// stands. Links open only when they are web or mail addresses. Callers pass translated text
// (tr()) or text of their own.
class SettingsFooter : public QLabel {
    Q_OBJECT
public:
    explicit SettingsFooter(const QString &markdown, QWidget *parent = nullptr);

private:
    void open(const QString &link);
};
