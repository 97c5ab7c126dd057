#pragma once

class QThreadPool;

// Two threads of the file side's own that read large outputs (decoding, listings, name
// checks) off the main thread, so that the window keeps answering while a large folder is
// read; never the global pool, so that they never wait behind other work.
QThreadPool &readingPool();
