#include "render/PoolThreadsBack.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace lustrane {

namespace {

// Far longer than a thread takes to return, even on a machine so busy that it waits for a time
// slice; threads still busy after that belong to other work.
constexpr qint64 kLongestWaitNs = 50'000'000;

} // namespace

PoolThreadsBack::PoolThreadsBack() : m_busyElsewhere(QThreadPool::globalInstance()->activeThreadCount()) {}

void PoolThreadsBack::wait() {
    QThreadPool* pool = QThreadPool::globalInstance();
    QElapsedTimer clock;
    clock.start();
    int busy = pool->activeThreadCount();
    while (busy > m_busyElsewhere) {
        if (clock.nsecsElapsed() > kLongestWaitNs) {
            m_busyElsewhere = busy;
            return;
        }
        QThread::yieldCurrentThread();
        busy = pool->activeThreadCount();
    }
    // Other work may have ended meanwhile.
    m_busyElsewhere = std::min(m_busyElsewhere, busy);
}

} // namespace lustrane
