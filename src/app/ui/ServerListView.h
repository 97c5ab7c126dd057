#pragma once

#include <QTreeView>

class ServerListModel;
class ServerRowDelegate;

// The server list's rows: sections per group without selection, the unnamed group's servers
// first with no header of their own, named groups opened and closed from their headers as
// "collapsedGroups" says. A server row is dragged to another place in its group while the
// model allows moves; a double-click or its "Connect" button asks to connect.
class ServerListView : public QTreeView {
    Q_OBJECT
public:
    explicit ServerListView(ServerListModel &model, QWidget *parent = nullptr);

    ServerListModel &listModel() const { return m_model; }
    ServerRowDelegate *rowDelegate() const { return m_delegate; }

Q_SIGNALS:
    void connectRequested(const QModelIndex &index);
    void menuRequested(const QModelIndex &index, const QPoint &globalPos);

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = {}) override;
    // The list has no selection, so a drag takes the row it starts on.
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Opens and closes the sections as the model says.
    void applyExpansion();
    QStyleOptionViewItem rowOption(const QModelIndex &index) const;

    ServerListModel &m_model;
    ServerRowDelegate *m_delegate;
    // The server row a left button went down on (not on its button), and where.
    QPersistentModelIndex m_pressedRow;
    QPoint m_pressedAt;
};
