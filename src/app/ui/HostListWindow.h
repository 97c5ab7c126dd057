#pragma once

#include <QMainWindow>

// The application's main window: the list of servers.
class HostListWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostListWindow(QWidget *parent = nullptr);
};
