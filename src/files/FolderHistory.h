#pragma once

#include <QList>
#include <optional>

// The folders a browser can go back and forward to, over any folder representation that
// compares for equality (a remote path, a local location). Both lists hold the nearest folder
// last and have no length limit.
template <typename Folder> struct FolderHistory {
    // The folders Back returns to.
    QList<Folder> earlier;
    // The folders Forward returns to.
    QList<Folder> later;

    // The browser leaves `folder` for another one, in a navigation to remember (Back and
    // Forward are not). Leaving the same folder twice in a row records it once.
    void left(const Folder &folder)
    {
        if (earlier.isEmpty() || !(earlier.last() == folder))
            earlier.append(folder);
        later.clear();
    }

    // The folder to show for Back from `current`, or none when there is nowhere to go.
    std::optional<Folder> back(const Folder &current)
    {
        if (earlier.isEmpty())
            return std::nullopt;
        Folder target = earlier.takeLast();
        later.append(current);
        return target;
    }

    // The folder to show for Forward from `current`, or none when there is nowhere to go.
    std::optional<Folder> forward(const Folder &current)
    {
        if (later.isEmpty())
            return std::nullopt;
        Folder target = later.takeLast();
        earlier.append(current);
        return target;
    }

    friend bool operator==(const FolderHistory &, const FolderHistory &) = default;
};
