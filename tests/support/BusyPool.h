#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

// Holds every thread of a pool busy until release() or its end, so that work started on the
// pool meanwhile waits: a test can then act while that work has certainly not ended.
class BusyPool {
public:
    explicit BusyPool(QThreadPool &pool) : m_pool(pool), m_count(pool.maxThreadCount())
    {
        // Shared: a thread may still be leaving acquire() when the test has ended.
        const auto busy = m_busy;
        const auto free = m_free;
        for (int i = 0; i < m_count; ++i)
            m_pool.start([busy, free] {
                busy->release();
                free->acquire();
            });
        m_busy->acquire(m_count);
    }
    ~BusyPool() { release(); }
    BusyPool(const BusyPool &) = delete;
    BusyPool &operator=(const BusyPool &) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_free->release(m_count);
    }

private:
    QThreadPool &m_pool;
    int m_count;
    std::shared_ptr<QSemaphore> m_busy = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_free = std::make_shared<QSemaphore>();
    bool m_released = false;
};
