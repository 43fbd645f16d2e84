#include "StatsTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace lustrane::test {
namespace {

class Sending : public StatsFixture {
protected:
    void SetUp() override {
        StatsFixture::SetUp();
        writeIdentifier();
    }
    // Seven queued reports, "1.txt" the oldest and "7.txt" the newest.
    void queueSeven() {
        for (int i = 1; i <= 7; ++i)
            queueFile(QStringLiteral("%1.txt").arg(i), "cmVwb3J0IA==" + QByteArray::number(i), i);
    }
    std::unique_ptr<Analytics> started() {
        setConsent(true);
        auto analytics = make(server.url());
        analytics->startIfEnabled();
        return analytics;
    }
    static void settle(int ms = 300) {
        waitFor([] { return false; }, ms);
    }
    LocalHttpServer server;
};

TEST_F(Sending, TheProbeThenOnePostPerFileNewestFirstUntilTheQueueIsEmpty) {
    queueSeven();
    auto analytics = started();
    // The five newest go at once; the probe's reply lets the first pass run.
    ASSERT_TRUE(waitFor([&] { return server.requests.size() >= 6; }));
    EXPECT_EQ(server.requests.first().method, "GET");
    EXPECT_EQ(server.requests.first().path, "/api/json");
    ASSERT_TRUE(waitFor([&] { return reportNames().isEmpty() && analytics->pendingReplyCount() == 0; }));
    ASSERT_EQ(server.count("POST"), 7);
    QList<QByteArray> bodies;
    for (const auto& request : server.requests.mid(1)) {
        EXPECT_EQ(request.path, "/api/json");
        EXPECT_EQ(request.contentType, "text/plain");
        bodies << request.body;
    }
    // The first five in any order (they are in flight together), then the two oldest.
    QList<QByteArray> firstFive = bodies.mid(0, 5);
    std::sort(firstFive.begin(), firstFive.end());
    EXPECT_EQ(firstFive, QList<QByteArray>({"cmVwb3J0IA==3", "cmVwb3J0IA==4", "cmVwb3J0IA==5",
                                            "cmVwb3J0IA==6", "cmVwb3J0IA==7"}));
    QList<QByteArray> lastTwo = bodies.mid(5);
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(lastTwo, QList<QByteArray>({"cmVwb3J0IA==1", "cmVwb3J0IA==2"}));
    EXPECT_FALSE(analytics->isOffline());
}

TEST_F(Sending, ARefusedOrFailedPostKeepsItsFile) {
    for (const int refusal : {500, 403, -1}) {
        QDir(reportsFolder()).removeRecursively();
        server.requests.clear();
        queueFile("1.txt", "b2xk", 1);
        queueFile("2.txt", "bmV3", 2);
        // The probe passes; posts are refused (or the connection is dropped).
        server.status = [refusal](const LocalHttpServer::Request& r) {
            return r.method == "GET" ? 200 : refusal;
        };
        auto analytics = started();
        // (Qt tries a post again once when the connection drops before an answer.)
        ASSERT_TRUE(waitFor([&] { return server.count("POST") >= 2 && analytics->pendingReplyCount() == 0; }))
            << refusal;
        settle();
        const int posts = server.count("POST");
        EXPECT_EQ(reportNames(), QStringList({"1.txt", "2.txt"})) << refusal;
        EXPECT_TRUE(analytics->isOffline());
        // Offline: a new report waits for a later success; nothing is posted now.
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->writeSessionReport();
        settle();
        EXPECT_EQ(server.count("POST"), posts) << refusal;
        EXPECT_EQ(reportNames().size(), 3);
    }
}

// Answers are never read: one without end, or one that never comes, is cut off
// (at limits made small here) instead of being held, and its file stays queued.
TEST_F(Sending, AnEndlessOrSilentAnswerIsCutOff) {
    for (const int answer : {LocalHttpServer::kEndless, 0}) {
        QDir(reportsFolder()).removeRecursively();
        queueFile("1.txt", "b2xk", 1);
        server.status = [answer](const LocalHttpServer::Request& r) {
            return r.method == "GET" ? 200 : answer;
        };
        setConsent(true);
        AnalyticsSetup s = setup(server.url());
        // The endless one must be cut off by its size alone.
        s.replyTimeLimitMs = answer == 0 ? 500 : 60000;
        Analytics analytics(s);
        analytics.startIfEnabled();
        ASSERT_TRUE(waitFor([&] { return server.count("POST") >= 1; })) << answer;
        EXPECT_TRUE(waitFor([&] { return analytics.pendingReplyCount() == 0; }, 3000)) << answer;
        EXPECT_TRUE(analytics.isOffline()) << answer;
        EXPECT_EQ(reportNames(), QStringList({"1.txt"})) << answer;
        server.requests.clear();
    }
}

// A link in the queue, to a file or in place of the folder, is never followed: what it
// points to is neither posted nor made private.
TEST_F(Sending, LinksInTheQueueAreNotFollowed) {
    QFile secret(m_dir.path() + "/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("c2VjcmV0");
    secret.close();
    queueFile("1.txt", "b2xk", 1);
    ASSERT_TRUE(QFile::link(secret.fileName(), reportsFolder() + "/2.txt"));
    auto analytics = started();
    ASSERT_TRUE(
        waitFor([&] { return !reportNames().contains("1.txt") && analytics->pendingReplyCount() == 0; }));
    settle();
    EXPECT_EQ(server.count("POST"), 1);
    for (const auto& request : server.requests)
        EXPECT_NE(request.body, QByteArray("c2VjcmV0"));
    analytics.reset();

    // The reports folder replaced by a link to another folder.
    const QString other = m_dir.path() + "/other";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::ExeOther));
    const QFileDevice::Permissions before = QFileInfo(other).permissions();
    ASSERT_TRUE(QDir(reportsFolder()).removeRecursively());
    ASSERT_TRUE(QFile::link(other, reportsFolder()));
    auto linked = make();
    EXPECT_EQ(QFileInfo(other).permissions(), before);
    linked->addEntry("Session", "ExitPath", "OK");
    linked->writeSessionReport();
    EXPECT_TRUE(QDir(other).entryList(QDir::Files).isEmpty());
}

TEST_F(Sending, AFailedProbeMeansNoPostInTheRun) {
    queueSeven();
    server.status = [](const LocalHttpServer::Request&) { return 503; };
    auto analytics = started();
    ASSERT_TRUE(waitFor([&] { return server.count("GET") == 1; }));
    settle();
    analytics->addEntry("Session", "ExitPath", "OK");
    analytics->writeSessionReport();
    QElapsedTimer clock;
    clock.start();
    analytics->flushReportsAtQuit();
    EXPECT_LT(clock.elapsed(), 1000); // offline: no wait at all
    EXPECT_EQ(server.count("POST"), 0);
    EXPECT_EQ(reportNames().size(), 8);
}

TEST_F(Sending, NothingGoesOutUnlessTheUserAgreedAndAnAddressIsBuiltIn) {
    queueSeven();
    for (const int consent : {-1, 0}) {
        QSettings().remove("FilterDialog/AnalyticsEnabled");
        if (consent >= 0)
            setConsent(consent == 1);
        auto analytics = make(server.url());
        analytics->startIfEnabled();
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->flushReportsAtQuit();
        settle();
        EXPECT_TRUE(server.requests.isEmpty()) << consent;
    }
    // Not asked yet: queued (7 + the one above); declined: nothing written.
    EXPECT_EQ(reportNames().size(), 8);
    // Agreed, but the build names no endpoint (or no web address): reports stay queued.
    for (const QString& url : {QString(), QStringLiteral("file:///tmp/x"), QStringLiteral("not a url")}) {
        setConsent(true);
        auto analytics = make(url);
        analytics->startIfEnabled();
        EXPECT_TRUE(analytics->isSendingEnabled());
        analytics->flushReportsAtQuit();
        settle(100);
    }
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(reportNames().size(), 8);
}

TEST_F(Sending, AnEmptyReportIsDeletedWithoutAPost) {
    queueFile("1.txt", "", 1);
    queueFile("2.txt", "ZnVsbA==", 2);
    auto analytics = started();
    ASSERT_TRUE(waitFor([&] { return reportNames().isEmpty() && analytics->pendingReplyCount() == 0; }));
    ASSERT_EQ(server.count("POST"), 1);
    EXPECT_EQ(server.requests.last().body, "ZnVsbA==");
}

TEST_F(Sending, TheQuitFlushSendsTheLastReportAndWaitsAtMostFiveSeconds) {
    auto analytics = started();
    ASSERT_TRUE(waitFor([&] { return !analytics->isOffline(); }));
    // Answers that take a second are waited for.
    server.answerDelayMs = 1000;
    for (int i = 0; i < 3; ++i)
        queueFile(QStringLiteral("%1.txt").arg(i + 1), "cXVldWVk", i);
    analytics->addEntry("Session", "ExitPath", "OK");
    QElapsedTimer clock;
    clock.start();
    analytics->flushReportsAtQuit();
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(reportNames().isEmpty());
    EXPECT_EQ(server.count("POST"), 4);
    analytics.reset();

    // A server that never answers holds the quit no longer than the bound; its files stay.
    auto second = started();
    ASSERT_TRUE(waitFor([&] { return !second->isOffline(); }));
    server.status = [](const LocalHttpServer::Request&) { return 0; };
    second->addEntry("Session", "ExitPath", "Canceled");
    clock.restart();
    second->flushReportsAtQuit();
    EXPECT_GE(clock.elapsed(), Analytics::kQuitWaitMs - 200);
    EXPECT_LT(clock.elapsed(), Analytics::kQuitWaitMs + 2000);
    EXPECT_EQ(reportNames().size(), 1);
}

TEST_F(Sending, DecliningDuringTheRunStopsEveryFurtherPost) {
    auto analytics = started();
    ASSERT_TRUE(waitFor([&] { return !analytics->isOffline(); }));
    analytics->deletePendingReports();
    analytics->addEntry("Session", "ExitPath", "OK");
    analytics->writeSessionReport();
    queueSeven();
    analytics->sendPendingReports();
    analytics->flushReportsAtQuit();
    settle();
    EXPECT_EQ(server.count("POST"), 0);
}

} // namespace
} // namespace lustrane::test
