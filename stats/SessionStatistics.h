#pragma once

#include "app/UsageStatistics.h"

#include <QMap>
#include <QString>

namespace lustrane {

// The interface's usage counters as "UIUsage" and its remembered states as "UIState";
// true when there was anything to record.
bool sendUIUsage(UsageStatistics& statistics, const QMap<QString, int>& counts,
                 const QMap<QString, QString>& states);

// The session's own values as "Session" entries; the count of runs that found the report
// queue full goes with them (and is cleared) while reports are recorded.
void sendSessionSpecs(UsageStatistics& statistics, const SessionEnd& session, bool recordingEnabled);

} // namespace lustrane
