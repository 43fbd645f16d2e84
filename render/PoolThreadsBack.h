#pragma once

namespace lustrane {

// Waits for the global pool's threads to be back from the work of the stage before.
// A mapped-reduce starts a thread for each task only while the pool has one idle, and a
// thread is idle again only some moments after its future has reported finished: a stage
// started in that moment leaves a task to wait for another task's thread, which doubles
// its time. Threads busy before the first wait, or for longer than a moment, belong to
// other work and are not waited for.
class PoolThreadsBack {
public:
    PoolThreadsBack();

    // Returns once no more threads are busy than other work keeps busy.
    void wait();

private:
    int m_busyElsewhere;
};

} // namespace lustrane
