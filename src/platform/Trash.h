#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Moves local items to the desktop's trash in the freedesktop layout (files/ and info/ with a
// .trashinfo per item), so that the file manager lists them and can put them back: an item on the
// volume of the home trash goes there; an item on another volume goes to that volume's own trash,
// at its top folder (the shared .Trash/<uid> only where root made .Trash, sticky). Each trash
// folder, its files/ and info/ are opened once, never through a link, checked to be this
// user's, and the item moves through those descriptors: no other user who can write the
// volume's top folder can swap in a folder of theirs to receive it. Each item is named by its
// path's bytes, so a name that is not UTF-8 is trashed as it is. Every call is bounded: a long
// name gets a shorter one in the trash, and a few names are tried before it gives up.
// Blocking file calls, which may hang on a network mount: callers run it off the main thread.
class Trash {
public:
    // $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when the variable is unset or not an
    // absolute path; read at each call.
    static QByteArray homeTrash();

    // home: the home trash folder; empty: homeTrash() at each move.
    explicit Trash(QByteArray home = {});

    // Moves the item at path (absolute) to the trash that takes items of its volume. None when
    // moved; else why not, with the item left where it was and nothing of the try left in the
    // trash. A volume's top folder is refused before any trash is made for it.
    std::optional<QString> move(const QByteArray &path) const;

private:
    QByteArray m_home;
};
