/*
 * Turns time since the clock last started into two render signals, each sent once per reset of the
 * flags.
 */
#include "ui/preview/PreviewTrigger.h"

namespace lustrane {

PreviewTrigger::PreviewTrigger(QObject* parent) : QObject(parent) {
    connect(&m_timer, &QTimer::timeout, this, [this] { trigger(1); });
    m_timer.start(10);
}

void PreviewTrigger::trigger(RedrawReason reason) {
    // The clock is invalid until the first reason 2, so elapsed stays 0 and ticks send nothing
    // before then.
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (reason == 1) {
        // The flag is set before the signal, so a slot that calls trigger(3) keeps its reset.
        if (!m_firstSent && elapsed >= 10) {
            m_firstSent = true;
            emit firstPass();
        }
        if (!m_secondSent && elapsed >= 500) {
            m_secondSent = true;
            emit secondPass();
        }
    } else if (reason == 2) {
        if (elapsed > 10)
            emit rerunComingSoon();
        m_firstSent = m_secondSent = m_done = false;
        m_clock.restart();
    } else if (reason == 3) {
        m_firstSent = m_secondSent = m_done = false;
        if (!m_timer.isActive())
            m_timer.start(10);
    }
}

} // namespace lustrane
