#pragma once

#include <QObject>
#include <QString>

// What the editors tell the application shell, which lives above them: that an editor's
// window appeared (it gets the menu bar) and that an editor's text became edited or not (the
// quit question names the unsaved ones). An editor stands for itself by its address, which is
// only compared. Main thread only.
class EditorEvents : public QObject {
    Q_OBJECT
public:
    static EditorEvents &instance();

Q_SIGNALS:
    void windowShown(QObject *window);
    // edited false also when the editor closes.
    void editedChanged(const void *editor, const QString &name, bool edited);

private:
    using QObject::QObject;
};
