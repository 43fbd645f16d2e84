/*
 * One mutex guards the list of open shares and the handshake fields inside each share. A helper
 * picks the share with the most work left, marks it as asked and sleeps; the painting thread wakes
 * it, either between two roots with the far half of its area or on closing with nothing. The far
 * half joins the open list as a share of its own, so it can be split again.
 */
#include "effects/animalfur/StrandWorkShare.h"

#include <algorithm>

namespace lustrane {

StrandWorkShare::SharePtr StrandWorkShare::open(std::shared_ptr<Job> job, const Rect& area, std::size_t first,
                                                std::size_t end, bool shareable) {
    auto share = std::make_shared<Share>(std::move(job), area, first, end);
    share->shareable = shareable;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.push_back(share);
    return share;
}

bool StrandWorkShare::answer(Share& share, std::size_t next, Rect& area) {
    std::lock_guard<std::mutex> lock(m_mutex);
    share.next.store(next, std::memory_order_relaxed);
    // The helper clears asked only once it has woken, so answered stops a second split in the
    // meantime, which would overwrite the half in given before it is collected.
    if (!share.asked.load(std::memory_order_relaxed) || share.answered)
        return false;
    share.answered = true;
    m_answered.notify_all();
    // Halve the longer side, so that the halves stay near square and share few strands.
    const Rect& a = share.area;
    const bool across = a.width() >= a.height();
    const int side = across ? a.width() : a.height();
    // With a minimum side of 64, a longer side of 127 is refused, while 129 splits into 64 and 65.
    if (side < 2 * m_minSide)
        return false;
    Rect kept = a, far = a;
    if (across)
        kept.right = far.left = a.left + side / 2;
    else
        kept.bottom = far.top = a.top + side / 2;
    const double farShare =
        double(far.width()) * double(far.height()) / (double(a.width()) * double(a.height()));
    auto half = std::make_shared<Share>(share.job, far, next, share.end);
    // Weight is divided as the area is, so the two sum to the old weight: a side of 101 turns 1.0
    // into 50/101 kept and 51/101 given.
    half->weight = share.weight * farShare;
    share.weight -= half->weight;
    share.area = kept;
    m_open.push_back(half);
    share.given = std::move(half);
    area = kept;
    return true;
}

void StrandWorkShare::close(Share& share) {
    std::lock_guard<std::mutex> lock(m_mutex);
    share.closed = true;
    m_open.erase(
        std::remove_if(m_open.begin(), m_open.end(), [&](const SharePtr& s) { return s.get() == &share; }),
        m_open.end());
    // Without this wake-up, a helper that asked after the last answer would sleep forever.
    if (share.asked.load(std::memory_order_relaxed) && !share.answered) {
        share.answered = true;
        m_answered.notify_all();
    }
}

StrandWorkShare::SharePtr StrandWorkShare::mostLeft() const {
    SharePtr best;
    double most = double(m_minRoots);
    for (const SharePtr& s : m_open) {
        if (!s->shareable || s->closed || s->asked.load(std::memory_order_relaxed))
            continue;
        const std::size_t next = s->next.load(std::memory_order_relaxed);
        // A thousand roots left at weight 0.5 count as 500; the comparison keeps the unsigned
        // difference from wrapping when next has passed end.
        const double left = double(s->end > next ? s->end - next : 0) * s->weight;
        if (left >= most) {
            most = left;
            best = s;
        }
    }
    return best;
}

void StrandWorkShare::help() {
    for (;;) {
        SharePtr half;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Holding its own pointer keeps the share alive during the wait, even if close drops
            // it from the list.
            const SharePtr target = mostLeft();
            if (!target)
                return;
            target->answered = false;
            target->asked.store(true, std::memory_order_relaxed);
            // Waiting releases the mutex, which answer and close need to reply.
            m_answered.wait(lock, [&] { return target->answered; });
            half = std::move(target->given);
            target->given.reset();
            target->asked.store(false, std::memory_order_relaxed);
            // A share too small to halve is not asked again.
            if (!half)
                target->shareable = false;
        }
        // Painting runs outside the lock, because the job calls back into answer and close, which
        // take the same mutex.
        if (half)
            half->job->paint(half);
    }
}

} // namespace lustrane
