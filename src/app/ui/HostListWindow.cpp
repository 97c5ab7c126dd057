#include "app/ui/HostListWindow.h"

HostListWindow::HostListWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("hosts"));
    setWindowTitle(tr("Quillmere"));
    setCentralWidget(new QWidget(this));
    resize(640, 480);
}
