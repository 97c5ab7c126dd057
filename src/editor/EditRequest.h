#pragma once

#include "remote/RemoteFile.h"

#include <QObject>
#include <QString>

class FileBrowser;

// How a file list asks for the built-in editor of a server file without knowing it: the
// editor, which lives above the file side, answers editRequested(). Until something answers,
// answered() is false and the list offers no editing ("Edit in Quillmere" is disabled, a
// double-click set to "edit" downloads). Main thread only.
class EditRequest : public QObject {
    Q_OBJECT
public:
    static EditRequest &instance();

    // Asks for the editor of file, a row of folder on browser's server.
    void open(FileBrowser *browser, const RemoteFile &file, const QString &folder);

    bool answered() const { return m_answered; }
    // Called by the editor's side while it is there to answer.
    void setAnswered(bool answered);

Q_SIGNALS:
    void editRequested(FileBrowser *browser, const RemoteFile &file, const QString &folder);
    void answeredChanged(bool answered);

private:
    using QObject::QObject;

    bool m_answered = false;
};
