#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsSection;

// The body of a settings pane: its sections as rounded groups of rows, one under the other,
// scrolling when they do not fit. The form draws no background of its own, so the window's
// shows around the groups.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // Adds a section at the end, under `header` when that is not empty (shown as plain text).
    SettingsSection *addSection(const QString &header = {});

private:
    QVBoxLayout *m_sections = nullptr;
};
