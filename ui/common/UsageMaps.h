#pragma once

#include <QMap>
#include <QString>

namespace lustrane {

// Process-wide counts of user actions and last values of interface state, read
// by the usage report. Main thread only.
QMap<QString, int>& uiUsageCounts();
QMap<QString, QString>& uiStateValues();

// Adds one under name, creating the entry at 0 first.
void countUiUsage(const QString& name);

// Set each time an undo step is recorded; the next parameter edit is then also counted
// by effect and parameter, and clears it: which parameters people reach for, once per
// step rather than once per slider tick.
bool& parameterDetailArmed();

} // namespace lustrane
