#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QVBoxLayout;

// One section of a settings form: an optional header, its rows in a rounded group with a thin
// line between rows, and an optional footer (normally a SettingsFooter) under the group. A row
// that is hidden takes its line with it.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &header = {}, QWidget *parent = nullptr);

    // Adds a row at the end of the group.
    void addRow(QWidget *row);
    // Adds a row with `label` (plain text) at the leading edge and `control` at the trailing one.
    void addRow(const QString &label, QWidget *control);
    // Places `footer` under the group, replacing an earlier one.
    void setFooter(QWidget *footer);

    QWidget *footer() const { return m_footer; }
    int rowCount() const { return m_rowCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the line above each shown row that follows another shown row.
    void updateLines();

    struct Row {
        QPointer<QWidget> widget;
        QFrame *line;
    };
    QList<Row> m_rowList;
    QFrame *m_group = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_footer = nullptr;
    int m_rowCount = 0;
};
