/*
 * Gathers what is known at the end of a session and hands it to the statistics. endSession drives
 * it: the interface's counters and states go into a report of their own, then the session's values
 * are added, and flushReportsAtQuit writes those out and waits for the posts. The network is
 * released last because the flush still needs it.
 */
#include "stats/SessionStatistics.h"

#include "app/ProductVersion.h"
#include "stats/Analytics.h"
#include "ui/common/UsageMaps.h"

#include <QSettings>

namespace lustrane {

bool sendUIUsage(UsageStatistics& statistics, const QMap<QString, int>& counts,
                 const QMap<QString, QString>& states) {
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        statistics.addEntry(QStringLiteral("UIUsage"), it.key(), QString::number(it.value()));
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        statistics.addEntry(QStringLiteral("UIState"), it.key(), it.value());
    // False tells endSession that nothing was added, so it writes no report for it.
    return !counts.isEmpty() || !states.isEmpty();
}

void sendSessionSpecs(UsageStatistics& statistics, const SessionEnd& session, bool recordingEnabled) {
    const QString category = QStringLiteral("Session");
    statistics.addEntry(category, QStringLiteral("HostVersion"), session.hostVersion);
    statistics.addEntry(category, QStringLiteral("LaunchedAs"), session.launchedAs);
    statistics.addEntry(category, QStringLiteral("Version"), productVersionString());
    statistics.addEntry(category, QStringLiteral("SessionLength"), QString::number(session.lengthSeconds));
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    const int limitReached = settings.value(QStringLiteral("ReportCountLimitReached"), 0).toInt();
    // While recording is off the count stays in the settings, so a later session that records can
    // still report it.
    if (recordingEnabled && limitReached != 0) {
        statistics.addEntry(category, QStringLiteral("ReportCountLimitReached"),
                            QString::number(limitReached));
        settings.remove(QStringLiteral("ReportCountLimitReached"));
    }
    // Written only when true: a missing entry means no, here and for the playback entry below.
    if (session.inSmartLayer)
        statistics.addEntry(category, QStringLiteral("InSmartLayer"), QStringLiteral("YES"));
    if (session.playedBackInAction)
        statistics.addEntry(category, QStringLiteral("playedBackInAction"), QStringLiteral("YES"));
    statistics.addEntry(category, QStringLiteral("ExitPath"), session.exitPath);
}

void Analytics::endSession(const SessionEnd& session) {
    if (session.started) {
        if (sendUIUsage(*this, uiUsageCounts(), uiStateValues()))
            writeSessionReport();
        sendSessionSpecs(*this, session, isRecordingEnabled());
    }
    // Runs for a session that never started as well, so reports left in the queue still get their
    // chance.
    flushReportsAtQuit();
    releaseNetwork();
}

} // namespace lustrane
