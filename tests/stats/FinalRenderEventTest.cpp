/*
 * Tests what is recorded about a final render: its result and, if it finished, the setting, the
 * effect, the image and the time taken. Most checks pass recordFinalRenderStatistics() a collector
 * that keeps entries in memory and turns them into a report at each cut. The function cuts once
 * before its entries and once after, so a render gets a report of its own and earlier entries go
 * into a separate one. The last test uses the real collector instead and parses the report files,
 * to show that unusual setting names can't break the JSON.
 */
#include "StatsTestSupport.h"

#include "filter/Filter.h"
#include "filter/ParameterKeys.h"
#include "presets/PresetFileName.h"
#include "stats/FinalRenderEvent.h"

#include <QJsonArray>
#include <QVariantMap>

namespace lustrane::test {
namespace {

// Keeps every entry and every cut, in order.
class RecordingStatistics : public UsageStatistics {
public:
    QStringList calls;
    QMap<QString, QStringList> entries; // "Category/Key" to values, since the last cut
    QList<QMap<QString, QStringList>> reports;

    void addEntry(const QString& category, const QString& key, const QString& value) override {
        calls << "add";
        // Values are appended, not replaced, so a key added twice within one report shows up as a
        // list of two, as SettingType does below.
        entries[category + "/" + key] << value;
    }
    void writeSessionReport() override {
        calls << "cut";
        // A cut with nothing pending adds no report. That is why the tests see one report for a
        // render after a quiet start, and two when an entry was waiting.
        if (!entries.isEmpty())
            reports << entries;
        entries.clear();
    }
    // The interface requires these three, but nothing here depends on their effect.
    void deletePendingReports() override {}
    void startIfEnabled() override {}
    void endSession(const SessionEnd&) override {}
};

class FinalRenderEvent : public ::testing::Test {
protected:
    void SetUp() override {
        ensureUiApplication();
        // Stored options would change the result: the output option, for one, is expected to be
        // reported as 1 when nothing is stored.
        QSettings().clear();
        // The host is a member and so already built at this point. A failed check here keeps the
        // test body from running, which lets the bodies use host.general without testing it.
        ASSERT_TRUE(host.ok);
        ASSERT_TRUE(host.general);
    }
    // Starts from the filter's real current parameters, so that values such as the filter mode are
    // valid, and replaces just the name and category.
    ParameterMap setting(const QString& name, const QString& category) {
        ParameterMap map = host.general->currentParameters();
        map.insert(keys::SettingName, name);
        map.insert(keys::SettingCategory, category);
        return map;
    }
    PreviewHost host;
    RecordingStatistics statistics;
};

TEST_F(FinalRenderEvent, AnUnfinishedRenderLeavesItsResultAlone) {
    // Any result other than 0 is expected to give the result and nothing else, even though a
    // complete setting is passed along.
    for (const VTResult result : {1, -1, -108}) {
        RecordingStatistics s;
        s.addEntry("Session", "Earlier", "x");
        recordFinalRenderStatistics(s, result, QDateTime::currentDateTime(), nullptr, setting("A", "B"));
        // What was pending became a report of its own before the event.
        ASSERT_EQ(s.reports.size(), 2);
        EXPECT_EQ(s.reports[0].keys(), QStringList({"Session/Earlier"}));
        EXPECT_EQ(s.reports[1].keys(), QStringList({"FinalRender/Result"}));
        EXPECT_EQ(s.reports[1].value("FinalRender/Result"), QStringList({QString::number(result)}));
    }
}

TEST_F(FinalRenderEvent, AFinishedRenderDescribesSettingEffectAndImage) {
    ParameterMap map = setting(QStringLiteral("Rough \"Stone\""), QStringLiteral("Walls"));
    map.insert(keys::SettingModified, true);
    map.insert(keys::UserSetting, true);
    // The 2 is the bytes per sample: it is reported below as a colour depth of 16. The rectangle
    // gives the area of 300x200.
    auto image = std::make_shared<VTImageBuffer>(Rect(0, 0, 300, 200), 2, 3);
    // Setting the start 1.5 s back gives the time taken a known lower bound without any waiting.
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-1500);
    recordFinalRenderStatistics(statistics, 0, start, image, map);
    ASSERT_EQ(statistics.reports.size(), 1);
    const auto& e = statistics.reports[0];
    const int code = map.value(keys::FilterMode).toInt();
    EXPECT_EQ(e.value("FinalRender/Result"), QStringList({"0"}));
    // The name is reported in its escaped form, where each double quote becomes -7-.
    EXPECT_EQ(e.value("FinalRender/Setting"), QStringList({"Rough -7-Stone-7-"}));
    EXPECT_EQ(e.value("FinalRender/Category"), QStringList({"Walls"}));
    EXPECT_EQ(e.value("FinalRender/SettingModified"), QStringList({"YES"}));
    EXPECT_EQ(e.value("FinalRender/SettingType"), QStringList({"UserSetting", "UserSetting"}));
    EXPECT_EQ(e.value("FinalRender/FilterUsed"),
              QStringList({host.general->filter()->effectShortName(code)}));
    // The expected name comes from the same filter, so an empty one on both sides would pass the
    // check above. This rules that out.
    EXPECT_FALSE(e.value("FinalRender/FilterUsed").value(0).isEmpty());
    EXPECT_EQ(e.value("FinalRender/HasMask"), QStringList({"NO"}));
    EXPECT_EQ(e.value("FinalRender/Area"), QStringList({"300x200"}));
    EXPECT_EQ(e.value("FinalRender/ColorDepth"), QStringList({"16"}));
    EXPECT_EQ(e.value("FinalRender/OutputInNewLayer"), QStringList({"1"}));
    const double seconds = e.value("FinalRender/TimeTaken").value(0).toDouble();
    EXPECT_GE(seconds, 1.5);
    // The upper bound leaves room for a slow machine and still catches a time given in
    // milliseconds, which would be at least 1500.
    EXPECT_LT(seconds, 30.0);
}

TEST_F(FinalRenderEvent, EnglishNamesAndDefaultsOfAMissingSetting) {
    const struct {
        QString english;
        QString expected;
    } cases[] = {{"Granite", "Granite"}, {"", "Stein"}};
    // With an English name in the map, that name and the English category are reported. With an
    // empty one, the plain SettingName and SettingCategory take over: "Stein" and "Mauern".
    for (const auto& c : cases) {
        RecordingStatistics s;
        ParameterMap map = setting("Stein", "Mauern");
        map.insert(keys::LanguageNames, QVariantMap{{"en-us", c.english}, {"de-de", "Stein"}});
        map.insert(keys::LanguageCategories, QVariantMap{{"en-us", c.english.isEmpty() ? "" : "Walls"}});
        // With both flags missing, the setting has to count as unmodified and as a factory
        // setting.
        map.remove(keys::SettingModified);
        map.remove(keys::UserSetting);
        QSettings().setValue("FilterDialog/Output On New Layer", 0);
        recordFinalRenderStatistics(s, 0, QDateTime::currentDateTime(), nullptr, map);
        ASSERT_EQ(s.reports.size(), 1);
        const auto& e = s.reports[0];
        EXPECT_EQ(e.value("FinalRender/Setting"), QStringList({c.expected}));
        EXPECT_EQ(e.value("FinalRender/Category"), QStringList({c.english.isEmpty() ? "Mauern" : "Walls"}));
        EXPECT_EQ(e.value("FinalRender/SettingModified"), QStringList({"NO"}));
        EXPECT_EQ(e.value("FinalRender/SettingType"), QStringList({"FactorySetting", "FactorySetting"}));
        EXPECT_EQ(e.value("FinalRender/OutputInNewLayer"), QStringList({"0"}));
        // Without an image, the host's current one is described.
        const Rect bounds = host.adapter->currentImageBounds();
        EXPECT_EQ(e.value("FinalRender/Area"),
                  QStringList({QStringLiteral("%1x%2").arg(bounds.width()).arg(bounds.height())}));
        // The adapter gives its depth in bytes, so it is multiplied by 8 to compare with the
        // reported bits.
        EXPECT_EQ(e.value("FinalRender/ColorDepth"),
                  QStringList({QString::number(host.adapter->currentImageDepth() * 8)}));
    }
}

// Through the real collector: the keys in the report's order, and hostile setting names
// that stay inside their strings.
class FinalRenderReport : public StatsFixture {};

TEST_F(FinalRenderReport, HostileNamesStayInsideTheirStrings) {
    PreviewHost host;
    ASSERT_TRUE(host.general);
    writeIdentifier();
    auto analytics = make();
    // Each name attacks the string in its own way: closing quote and brackets, a backslash right
    // before the closing quote, control characters, a NUL, and a line separator. The NUL is joined
    // on as a QChar because a plain literal would end there.
    const QString hostile[] = {"\"}],\"x\":{", "back\\slash\\", "line\nbreak\ttab",
                               QString("nul") + QChar(0) + "x", "</a><b>\u2028"};
    for (const QString& name : hostile) {
        ParameterMap map = host.general->currentParameters();
        map.insert(keys::SettingName, name);
        map.insert(keys::SettingCategory, name);
        recordFinalRenderStatistics(*analytics, 0, QDateTime::currentDateTime(), nullptr, map);
    }
    const QStringList texts = reportTexts();
    // One report for each name: a name that broke the file or merged two events would already show
    // in the count or in the parsing below.
    ASSERT_EQ(texts.size(), 5);
    QStringList settings;
    for (const QString& text : texts) {
        const QJsonObject top = parsed(text);
        EXPECT_EQ(top.keys(), QStringList({"Session"}));
        // QJsonObject gives its keys sorted whatever their order in the file, so these comparisons
        // prove which keys exist. An extra key smuggled in by a name would make them fail.
        EXPECT_EQ(top.value("Session").toObject().keys(),
                  QStringList({"client", "entries", "product", "timestamp", "version"}));
        const QJsonObject entries = entriesOf(text);
        EXPECT_EQ(entries.keys(), QStringList({"FinalRender"}));
        const QJsonObject event = entries.value("FinalRender").toObject();
        EXPECT_EQ(event.keys(),
                  QStringList({"Area", "Category", "ColorDepth", "FilterUsed", "HasMask", "OutputInNewLayer",
                               "Result", "Setting", "SettingModified", "SettingType", "TimeTaken"}));
        // In the text itself the keys stand in this order too.
        EXPECT_LT(text.indexOf("\"Area\""), text.indexOf("\"Category\""));
        // The closing quote belongs to the search text, so "Setting" can't match the start of
        // "SettingModified".
        EXPECT_LT(text.indexOf("\"Setting\""), text.indexOf("\"SettingModified\""));
        settings << event.value("Setting").toArray().at(0).toString();
        EXPECT_EQ(event.value("SettingType").toArray().size(), 2);
    }
    // Both lists are sorted, as the order in which the files are read need not be the order in
    // which the renders were recorded.
    settings.sort();
    QStringList expected;
    for (const QString& name : hostile)
        expected << escapePresetName(name);
    expected.sort();
    EXPECT_EQ(settings, expected);
}

} // namespace
} // namespace lustrane::test
