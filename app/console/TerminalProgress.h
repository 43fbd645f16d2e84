#pragma once

#include "render/delegates/ProgressAbortDelegate.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lustrane {

// Progress of a batch in a terminal, and Cancel by a signal. Finished lines
// always go out; the redrawn progress line only where redraw is set (standard
// error is a terminal), and at most ten times a second, so a log or a pipe
// holds nothing but finished lines.
class TerminalProgress : public ProgressAbortDelegate {
public:
    using Writer = std::function<void(const QByteArray&)>;
    using Clock = std::function<qint64()>; // milliseconds
    using SignalSource = std::function<int()>;

    TerminalProgress(Writer write, bool redrawLine, SignalSource signal, Clock clock = Clock());

    bool isAborted() override;
    void setProgress(double fraction) override;
    void setOverallProgress(double fraction) override;

    // The file that the next progress belongs to: index from 0 of count.
    void beginFile(int index, int count, const QString& name);
    // A finished line; the progress line, when one is shown, is wiped first.
    void printLine(const QString& line);

    static constexpr qint64 kRedrawIntervalMs = 100;

private:
    void redraw();
    void wipe();

    Writer m_write;
    bool m_redraw;
    SignalSource m_signal;
    Clock m_clock;
    int m_index = 0;
    int m_count = 0;
    QString m_name;
    double m_fraction = 0.0;
    qint64 m_lastDraw = 0;
    bool m_drawn = false;
    bool m_lineShown = false;
};

} // namespace lustrane
