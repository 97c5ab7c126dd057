#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class Defaults;

// A temporary local folder "large" of 100,000 entries (a folder every tenth, a link every
// hundredth, small files otherwise) beside an empty "small" one, with settings of its own.
struct LargeLocalFolder {
    static constexpr int Entries = 100000;

    QTemporaryDir dir;
    QString large;
    QString small;
    std::unique_ptr<Defaults> settings;

    // Made on first use; release() removes it.
    static LargeLocalFolder &shared();
    static void release();
};
