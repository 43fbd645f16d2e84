#pragma once

#include "app/UsageStatistics.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace lustrane {

// Where the statistics object finds its identifier, keeps its reports and sends them.
struct AnalyticsSetup {
    QString machineDataFolder; // holds "Vantroke/VavareDedaziri.guid"
    QString roamingFolder;     // holds "Vantroke/Lustrane 7/reports"
    QString statisticsUrl;
    QString statisticsTestUrl;
    QString buildVersion; // a version beginning with 0.0.0.0 reports to the test endpoint
    QString productVersion;
    QString product;
    // An answer is never read: one larger than this, or still coming after this
    // long, is cut off (an endless answer would otherwise be held whole).
    qint64 replyByteLimit = 64 * 1024;
    int replyTimeLimitMs = 30000;

    // The program's own folders and the endpoints of the build.
    static AnalyticsSetup fromBuild();
};

// The usage statistics of the process: entries recorded as (category, key, value) texts,
// cut into reports that are written, Base64-encoded, into the reports folder and posted
// to the endpoint once the user agreed. Main thread only; it never shows or raises a failure.
class Analytics : public QObject, public UsageStatistics {
    Q_OBJECT
public:
    explicit Analytics(const AnalyticsSetup& setup);
    ~Analytics() override;

    // The one object of the process, made on first use.
    static Analytics* instance();

    void addEntry(const QString& category, const QString& key, const QString& value) override;
    void writeSessionReport() override;
    void deletePendingReports() override;
    bool isRecordingEnabled() const { return m_recordingEnabled; }
    void startIfEnabled() override;
    // The last report and a wait of at most five seconds for the posts under way.
    void flushReportsAtQuit();
    // The session's statistics, the quit flush, and then the network goes: posts still
    // under way are dropped and their files wait for a later run.
    void endSession(const SessionEnd& session) override;

    // The report text of the entries recorded so far (what writeSessionReport would write).
    QString reportText() const;
    // The text as a JSON string, quotes included.
    static QString jsonString(const QString& text);
    // The identifier at the start of the text (with or without braces); nil when there is none.
    static QUuid parseClientId(const QString& text);

    QString reportsFolder() const { return m_reportsFolder; }
    QUuid clientId() const { return m_clientId; }
    bool isSendingEnabled() const { return m_sendingEnabled; }
    bool isOffline() const { return m_offline; }
    QString endpointUrl() const { return m_endpointUrl; }
    int pendingReplyCount() const { return m_pendingReplies.size(); }

    static constexpr int kQueueLimit = 500;
    static constexpr int kMaxPendingPosts = 5;
    static constexpr int kQuitWaitMs = 5000;

public slots:
    void replyFinished(QNetworkReply* reply);
    void sendPendingReports();

private:
    QStringList queuedReportNames() const;
    // Posts queued files, newest first, while fewer than five posts are in flight.
    void fillPosts();
    void schedulePass();
    void reportWriteFailure();
    void releaseNetwork();
    // Cuts the reply off at the byte and time limits.
    void bound(QNetworkReply* reply) const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QMap<QString, QMap<QString, QStringList>> m_entries;
    QMap<QNetworkReply*, QString> m_pendingReplies;
    QString m_reportsFolder;
    bool m_sendingEnabled = false;
    bool m_recordingEnabled = false;
    QDateTime m_sessionStart;
    QUuid m_clientId;
    QString m_product;
    QString m_version;
    QString m_endpointUrl;
    qint64 m_replyByteLimit = 0;
    int m_replyTimeLimitMs = 0;
    bool m_offline = true;
    bool m_quitting = false;
    bool m_writeFailureReported = false;
};

} // namespace lustrane
