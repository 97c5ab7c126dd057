#pragma once

class QThreadPool;

// Two threads of the file side's own that read large outputs (decoding, listings, name
// checks) off the main thread, so that the window keeps answering while a large folder is
// read; never the global pool, so that they never wait behind other work.
QThreadPool &readingPool();

// Threads for calls on local files: listing a folder, copying, walking. A network mount
// that stops answering holds one of them for as long as it hangs, never one of
// readingPool()'s, so that it stalls only the list that shows it; hence more of them, each
// ending when idle.
QThreadPool &localFilesPool();
