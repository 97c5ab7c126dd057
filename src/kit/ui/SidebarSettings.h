#pragma once

#include "kit/SidebarGroup.h"
#include "kit/SidebarPane.h"

#include <QWidget>
#include <functional>

class QListView;
class QVBoxLayout;
class SidebarModel;

// The content of a settings window: a sidebar listing the panes (in optional titled groups,
// each with its badge and name) beside a detail column showing the selected pane. The whole
// has a fixed size and the sidebar a fixed width: there is no divider to drag and nothing to
// collapse. The selected pane is never none: clicking the selected row with Ctrl held keeps
// it. The window title is the selected pane's title, shown as it stands. Check boxes inside
// are drawn as switches.
//
// The selected pane is the `pane` property: setPane() shows a pane, and paneChanged() tells
// when the user chose another one. A caller that keeps the choice in a setting writes it on
// paneChanged() and calls setPane() when the setting changes.
class SidebarSettings : public QWidget {
    Q_OBJECT
    Q_PROPERTY(SidebarPane pane READ pane WRITE setPane NOTIFY paneChanged)
public:
    // Builds the view of a pane; called each time another pane is shown. The widget it
    // returns is owned by the detail column.
    using Detail = std::function<QWidget *(const SidebarPane &pane)>;

    SidebarSettings(const QList<SidebarGroup> &groups, const SidebarPane &pane, const QSize &size,
                    int sidebarWidth, Detail detail, QWidget *parent = nullptr);

    SidebarPane pane() const { return m_pane; }
    void setPane(const SidebarPane &pane);

    QListView *sidebar() const { return m_list; }
    QWidget *detailView() const { return m_detailView; }

Q_SIGNALS:
    void paneChanged(const SidebarPane &pane);

protected:
    bool event(QEvent *event) override;

private:
    void showDetail();
    void selectRow();
    void applyTitle();
    void chosen();

    SidebarPane m_pane;
    Detail m_detail;
    SidebarModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QVBoxLayout *m_detailColumn = nullptr;
    QWidget *m_detailView = nullptr;
};
