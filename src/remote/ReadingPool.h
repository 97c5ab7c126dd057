#pragma once

#include <QThreadPool>
#include <memory>
#include <utility>

// Two threads of the file side's own that read large outputs (decoding, listings, name
// checks) off the main thread, so that the window keeps answering while a large folder is
// read; never the global pool, so that they never wait behind other work.
QThreadPool &readingPool();

// Threads for calls on local files: listing a folder, copying, walking. A network mount
// that stops answering holds one of them for as long as it hangs, never one of
// readingPool()'s, so that it stalls only the list that shows it; hence more of them, each
// ending when idle.
QThreadPool &localFilesPool();

// Lets go of `held` on the reading pool rather than on the calling thread: freeing a large
// folder's rows takes about as long as making them. What `held` shares with others is freed
// by whichever lets go of it last.
template <typename T> void freedOffThread(T held)
{
    readingPool().start([held = std::make_shared<T>(std::move(held))]() mutable { held.reset(); });
}
