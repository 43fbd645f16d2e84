/*
 * Checks what endSession() leaves on disk when a run closes: the interface usage in one report and
 * the session's facts in another. Usage counts and state values live outside the analytics object
 * and are shared by the tests, while the count of runs that met a full queue is kept in the
 * settings between sessions. A test fills these, makes the object, ends the session and reads the
 * files back.
 */
#include "StatsTestSupport.h"

#include "app/ProductVersion.h"
#include "ui/common/UsageMaps.h"

#include <QJsonArray>

namespace lustrane::test {
namespace {

class SessionEndReport : public StatsFixture {
protected:
    // The shared usage maps are emptied before and after each test, so counts left by other code
    // in the same process cannot leak in or out.
    void SetUp() override {
        StatsFixture::SetUp();
        writeIdentifier();
        uiUsageCounts().clear();
        uiStateValues().clear();
    }
    void TearDown() override {
        uiUsageCounts().clear();
        uiStateValues().clear();
        StatsFixture::TearDown();
    }
    static SessionEnd session() {
        SessionEnd s;
        s.started = true;
        s.hostVersion = "Host 21.0";
        s.launchedAs = "Standalone";
        s.lengthSeconds = 42;
        s.playedBackInAction = true;
        s.exitPath = "OK";
        return s;
    }
    // A missing key gives an empty list rather than a failure, so comparing with the expected list
    // covers absence as well.
    static QStringList values(const QJsonObject& object, const char* key) {
        QStringList list;
        for (const QJsonValue& v : object.value(key).toArray())
            list << v.toString();
        return list;
    }
};

TEST_F(SessionEndReport, UsageThenTheSessionEachInAReportOfItsOwn) {
    countUiUsage("ZoomedIn");
    countUiUsage("ZoomedIn");
    countUiUsage("UnDo");
    uiStateValues()["SplitMode"] = "Vertical \"half\"";
    QSettings().setValue("FilterDialog/ReportCountLimitReached", 2);
    auto analytics = make();
    analytics->endSession(session());

    const QStringList texts = reportTexts();
    ASSERT_EQ(texts.size(), 2);
    QJsonObject usage, sessionEntries;
    // The two reports are told apart by their content, so the test does not depend on file order.
    for (const QString& text : texts) {
        const QJsonObject entries = entriesOf(text);
        if (entries.contains("Session"))
            sessionEntries = entries;
        else
            usage = entries;
    }
    EXPECT_EQ(usage.keys(), QStringList({"UIState", "UIUsage"}));
    EXPECT_EQ(values(usage.value("UIUsage").toObject(), "ZoomedIn"), QStringList({"2"}));
    EXPECT_EQ(values(usage.value("UIUsage").toObject(), "UnDo"), QStringList({"1"}));
    EXPECT_EQ(values(usage.value("UIState").toObject(), "SplitMode"), QStringList({"Vertical \"half\""}));

    EXPECT_EQ(sessionEntries.keys(), QStringList({"Session"}));
    const QJsonObject s = sessionEntries.value("Session").toObject();
    EXPECT_EQ(s.keys(), QStringList({"ExitPath", "HostVersion", "LaunchedAs", "ReportCountLimitReached",
                                     "SessionLength", "Version", "playedBackInAction"}));
    EXPECT_EQ(values(s, "HostVersion"), QStringList({"Host 21.0"}));
    EXPECT_EQ(values(s, "SessionLength"), QStringList({"42"}));
    EXPECT_EQ(values(s, "ReportCountLimitReached"), QStringList({"2"}));
    EXPECT_EQ(values(s, "Version"), QStringList({productVersionString()}));
    EXPECT_EQ(values(s, "playedBackInAction"), QStringList({"YES"}));
    // Once the count of 2 has gone out in a report it is removed, so a later session does not
    // report it again.
    EXPECT_FALSE(QSettings().contains("FilterDialog/ReportCountLimitReached"));
}

// A default SessionEnd stands for a run in which no session began. The counted zoom is left out,
// but the entry added beforehand is still written.
TEST_F(SessionEndReport, NoSessionNoReport) {
    countUiUsage("ZoomedIn");
    auto analytics = make();
    analytics->addEntry("FinalRender", "Result", "1");
    analytics->endSession(SessionEnd());
    // What was pending still goes; no session and no usage.
    const QStringList texts = reportTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(entriesOf(texts.first()).keys(), QStringList({"FinalRender"}));
}

// make() finds the queue full and stores a count of 1. As endSession() can then write no report,
// that count must stay in the settings instead of being cleared.
TEST_F(SessionEndReport, AFullQueueKeepsItsCountForALaterSession) {
    QDir().mkpath(reportsFolder());
    for (int i = 0; i < Analytics::kQueueLimit; ++i)
        QFile(QStringLiteral("%1/%2.txt").arg(reportsFolder()).arg(100000 + i)).open(QIODevice::WriteOnly);
    auto analytics = make();
    analytics->endSession(session());
    EXPECT_EQ(reportNames().size(), Analytics::kQueueLimit);
    EXPECT_EQ(QSettings().value("FilterDialog/ReportCountLimitReached").toInt(), 1);
}

} // namespace
} // namespace lustrane::test
