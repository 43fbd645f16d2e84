/*
 * Keeps one progress line that is redrawn in place: beginFile() and setProgress() store their
 * values and ask redraw() to show them, and printLine() wipes that line before a finished one goes
 * out. m_lineShown records whether there is anything to wipe.
 */
#include "app/console/TerminalProgress.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lustrane {

namespace {
qint64 monotonicMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}
} // namespace

TerminalProgress::TerminalProgress(Writer write, bool redrawLine, SignalSource signal, Clock clock)
    : m_write(std::move(write)), m_redraw(redrawLine), m_signal(std::move(signal)),
      m_clock(clock ? std::move(clock) : Clock(&monotonicMs)) {}

// Without a signal source, nothing ever aborts.
bool TerminalProgress::isAborted() {
    return m_signal && m_signal() != 0;
}

void TerminalProgress::setProgress(double fraction) {
    // NaN is caught first, because clamp would let it through.
    m_fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    redraw();
}

void TerminalProgress::setOverallProgress(double) {}

void TerminalProgress::beginFile(int index, int count, const QString& name) {
    m_index = index;
    m_count = count;
    m_name = name;
    m_fraction = 0.0;
    redraw();
}

void TerminalProgress::printLine(const QString& line) {
    wipe();
    m_write(line.toLocal8Bit() + '\n');
}

void TerminalProgress::redraw() {
    if (!m_redraw)
        return;
    const qint64 now = m_clock();
    // m_drawn lets the first draw through whatever the clock says. Skipped draws are not made up
    // later, even for a new file.
    if (m_drawn && now - m_lastDraw < kRedrawIntervalMs)
        return;
    m_drawn = true;
    m_lastDraw = now;
    // Rounds down, so 0.999 shows 99%. The name goes in last, so a "%1" within it is not replaced.
    const QString text = QStringLiteral("[%1/%2] %3% %4")
                             .arg(m_index + 1)
                             .arg(m_count)
                             .arg(static_cast<int>(std::floor(m_fraction * 100.0)), 3)
                             .arg(QFileInfo(m_name).fileName());
    // Carriage return, the text, then clear what a longer earlier line left.
    m_write("\r" + text.toLocal8Bit() + "\x1b[K");
    m_lineShown = true;
}

void TerminalProgress::wipe() {
    if (!m_lineShown)
        return;
    m_write("\r\x1b[K");
    m_lineShown = false;
}

} // namespace lustrane
