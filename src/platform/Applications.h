#pragma once

#include <QList>
#include <QString>
#include <optional>

// The desktop's applications (GIO's desktop entries, with the desktop's mimeapps.list rules)
// and opening a local file with one of them as a document: the file's URI goes to the
// application, which is started without a shell and without any descriptor of ours beyond
// 0, 1 and 2. GIO reads the XDG folders once, at its first use. Main thread.
namespace Applications {

struct Application {
    // The desktop entry file's id ("org.gnome.TextEditor.desktop"): what names the
    // application everywhere, and what launch() takes.
    QString entry;
    // The entry's display name; forName() adds " (default)" to the default one.
    QString title;
    // A themed icon's name or an icon file's path; empty when the entry has none.
    QString icon;

    friend bool operator==(const Application &, const Application &) = default;
};

// The content type whose applications edit a file of this name: the type its name gives when
// that is a document (FileManager::opensAsDocument), else plain text (the name says nothing,
// or names a program, a launcher, a package or another type whose application could run it),
// so that such a file is only ever taken as a document.
QString contentType(const QString &fileName);

// The applications that can edit a file of this name: the default one first, titled with
// " (default)", then the others once each, sorted by title as the user's language sorts. A
// text type that is not plain text lists plain text's applications too.
QList<Application> forName(const QString &fileName);

// The desktop's default application for a content type (when none is set, the first that
// takes the type), or none.
std::optional<Application> defaultFor(const QString &contentType);

// Every application shown in menus, sorted by title: the choice of "Other…".
QList<Application> all();

// Opens the local file at path as a document in the application named by entry. None when it
// was started; else why not, as a sentence to show.
std::optional<QString> launch(const QString &entry, const QString &path);

} // namespace Applications
