#pragma once

#include "ui/preview/SplitMode.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace lustrane {

// When the preview renders: a 10 ms tick starts the first pass once the last change is
// 10 ms old and the second once it is 500 ms old. A change sends both at the next tick;
// a new or reloaded image restarts the clock, so its second pass waits.
class PreviewTrigger : public QObject {
    Q_OBJECT
public:
    explicit PreviewTrigger(QObject* parent = nullptr);

    bool isDone() const { return m_done; }
    // The window closes: no more passes.
    void stop() { m_timer.stop(); }

public slots:
    // 1: the tick; 2: the image changed; 3: something to show changed.
    void trigger(lustrane::RedrawReason reason);
    void changed() { trigger(3); }
    void imageChanged() { trigger(2); }
    void done() { m_done = true; }

signals:
    void firstPass();
    void secondPass();
    // The pass under way is stale.
    void rerunComingSoon();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_firstSent = true;
    bool m_secondSent = true;
    bool m_done = false;
};

} // namespace lustrane
