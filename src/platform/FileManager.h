#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class QMimeType;
class QUrl;

// The desktop's file manager, and opening local files with the desktop's handler for their
// type.
namespace FileManager {

// Shows the local files selected in the file manager (org.freedesktop.FileManager1); without
// one on the session bus, opens the folder of the first. Returns at once.
void reveal(const QStringList &paths);

// Why the local file must not be handed to the desktop's handler for its type, as a sentence
// to show; nothing when it may be opened as a document. This is the one check that decides.
// Refused: what is not a plain file (after links), a launcher, a file whose own type (by name
// or by content) is a program or a script that handlers run, anything with an execute bit,
// and every file whose type (by name and content) is not a known document (opensAsDocument),
// whose content says it is something else, or whose name has an extension no type claims. Types
// that merely inherit from a program type (JSON, Python, JavaScript) open like any document. Reads
// the head of the file; any thread.
std::optional<QString> openRefusal(const QString &path);

// Whether files of this type (its own name or an alias) are documents that the desktop's
// handler may be given: text, pictures, sound, video, pages, office documents and archives,
// and no program type. What an application chosen to edit a file is listed for.
bool opensAsDocument(const QMimeType &type);

// Opens the local file as a document with the desktop's handler for its type, after
// openRefusal: nothing is opened when the check refuses. Returns why nothing was opened (the
// refusal, or that no handler took it), or nothing when it was handed over. Main thread.
std::optional<QString> open(const QString &path);

// Opens the local folder in the desktop's handler for folders (the file manager), through the
// same hand-over as open(). Returns why nothing was opened (not a folder, or no handler took
// it), or nothing when it was handed over. Main thread.
std::optional<QString> openFolder(const QString &path);

// What hands a file: address to the desktop; true when a handler took it.
using Opener = std::function<bool(const QUrl &)>;

// While it lives, open() hands files to `opener` instead of the desktop (QDesktopServices),
// so that a test sees what would have been opened without opening anything. Main thread.
class OpenerOverride {
public:
    explicit OpenerOverride(Opener opener);
    ~OpenerOverride();
    OpenerOverride(const OpenerOverride &) = delete;
    OpenerOverride &operator=(const OpenerOverride &) = delete;

private:
    Opener m_previous;
};

} // namespace FileManager
