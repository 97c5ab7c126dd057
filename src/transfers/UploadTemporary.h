#pragma once

#include <QString>

// A hidden name on the server (SFTP::tempName) that an upload writes an item to before the item
// takes its own name: the temporary's absolute server path, and the local item sent there.
struct UploadTemporary {
    QString path;
    QString local;
    friend bool operator==(const UploadTemporary &, const UploadTemporary &) = default;
};
