#pragma once

#include <QString>

// The hidden names beside a server item that an upload, a copy or a new item goes to before it
// takes the item's name: "." followed by a stem of the item's name, ".quillmere-" and a tag
// of six upper-case hexadecimal digits, new each time. The stem is the item's name while sftp
// carries it in a few bytes; a longer name is cut and given a digest of the whole, so that
// a temporary's line stays within what sftp reads of a batch line wherever the item's own name
// does. Names that earlier releases gave (the name cut only at 255 bytes) are still told as
// temporaries of their items.
namespace SFTP {

// A hidden temporary path beside the given remote path.
QString tempName(const QString &path);
// Whether candidate is a name tempName(path) can give (or an earlier release gave): beside
// path, hidden, the stem of the item's name, ".quillmere-" and six upper-case hexadecimal
// digits.
bool isTempName(const QString &candidate, const QString &path);
// The same for names alone: candidate, in the item's folder, is a temporary of the item
// called name.
bool isTempNameOf(const QString &candidate, const QString &name);

} // namespace SFTP
