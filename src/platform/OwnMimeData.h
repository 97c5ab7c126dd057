#pragma once

#include <QMimeData>

// Drag or clipboard data this process made. The application's own types (remote paths,
// server items) are read only from such data: on X11 any other program can offer data under
// the same type names, and a drop from it must never pass for one of our panels' (it would
// name server paths for this process to act on). Qt hands an in-process drop, and the
// clipboard this process owns, as the very object that was made, so a qobject_cast to this
// class tells the two apart.
class OwnMimeData : public QMimeData {
    Q_OBJECT
public:
    OwnMimeData();
    ~OwnMimeData() override;

    // True when data was made by this process.
    static bool isOwn(const QMimeData *data);
};
