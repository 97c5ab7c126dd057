#pragma once

#include <QString>

// A hidden name on the server (SFTP::tempName) that an upload writes an item to before the item
// takes its own name: the temporary's absolute server path, the local item sent there, and
// whether that is a folder.
struct UploadTemporary {
    QString path;
    QString local;
    bool folder = false;
    friend bool operator==(const UploadTemporary &, const UploadTemporary &) = default;
};
