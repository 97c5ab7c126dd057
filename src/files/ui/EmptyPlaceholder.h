#pragma once

#include <QWidget>

class FileListModel;
class QAbstractItemView;
class QLabel;

// What a file table shows over itself when it has no rows to show: "Empty Folder" for a folder
// without rows, a "no results" line with the filter text when the filter hides every row, and
// nothing while a listing is under way. It lies over the view's viewport, centred, and lets
// every click through to the table. Main thread only.
class EmptyPlaceholder : public QWidget {
    Q_OBJECT
public:
    enum class Kind { None, EmptyFolder, NoResults };

    EmptyPlaceholder(QAbstractItemView *view, FileListModel *model);

    // A listing is under way: an empty list is not known to be empty yet.
    bool loading() const { return m_loading; }
    void setLoading(bool loading);

    Kind kind() const { return m_kind; }
    // What the placeholder shows for a list with this many rows.
    static Kind kindFor(int rows, bool loading, const QString &filter);

    QString title() const;
    QString detail() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void place();

    QAbstractItemView *m_view;
    FileListModel *m_model;
    bool m_loading = false;
    Kind m_kind = Kind::None;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
};
