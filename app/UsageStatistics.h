#pragma once

#include <QString>

#include <functional>

namespace lustrane {

// How a session ended and what it ran on, for the usage statistics' session event.
struct SessionEnd {
    bool started = false;
    QString hostVersion;
    QString launchedAs;
    qint64 lengthSeconds = 0;
    bool inSmartLayer = false;
    bool playedBackInAction = false;
    QString exitPath;
};

// What the application and the window use of the usage statistics. They live above
// this folder: the program installs them, and without them nothing is collected.
class UsageStatistics {
public:
    virtual ~UsageStatistics() = default;
    virtual void addEntry(const QString& category, const QString& key, const QString& value) = 0;
    virtual void writeSessionReport() = 0;
    // The user declined or switched the statistics off: nothing more this run, and the queue goes.
    virtual void deletePendingReports() = 0;
    // The window is about to open: sending starts when the user has agreed.
    virtual void startIfEnabled() = 0;
    // Records the session (usage counters, interface states, session values) and sends
    // what it can before the program ends.
    virtual void endSession(const SessionEnd& session) = 0;
};

// The installed statistics object, made on first use; null when none is installed.
using UsageStatisticsInstance = std::function<UsageStatistics*()>;
void setUsageStatistics(UsageStatisticsInstance instance);
bool hasUsageStatistics();
UsageStatistics* usageStatistics();

// Only a window the user opened on the desktop asks for consent: never a command-line
// render, never the window of a host plug-in.
void setConsentQuestionAllowed(bool allowed);
bool consentQuestionAllowed();

} // namespace lustrane
