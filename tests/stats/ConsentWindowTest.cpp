/*
 * Tests the question that asks the user to agree to usage statistics, and the report about the
 * machine that depends on the answer. A test installs an Analytics object over temporary folders,
 * arms a timer that will answer the dialog, opens the window, and then reads the stored settings
 * and the queued report files. The order matters: the statistics and the timer have to be in place
 * before the window opens. Tests that open several windows in one body take each one down by hand
 * and clear what the last pass stored or queued. The last test checks the helpers that read the
 * machine's properties, using made-up text and folders.
 */
#include "StatsTestSupport.h"

#include "tests/ui/window/WindowTestSupport.h"

#include "ui/window/MachineReport.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace lustrane::test {
namespace {

// The window over a sample, with a statistics object of the test's own installed.
class ConsentWindow : public WindowFixture {
protected:
    // Writes the client identifier below folder()/machine, the folder that install() later hands
    // to Analytics, so the file is there before the object is built. Allowing the question is a
    // global switch, which TearDown() turns off again.
    void SetUp() override {
        WindowFixture::SetUp();
        QDir().mkpath(folder() + "/machine/Vantroke");
        QFile id(folder() + "/machine/Vantroke/VavareDedaziri.guid");
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(kClientId);
        id.close();
        setConsentQuestionAllowed(true);
    }
    void TearDown() override {
        WindowFixture::TearDown();
        // Uninstalled before analytics is reset, because the installed function returns
        // analytics.get(). The other way round, a caller could be handed a null pointer while
        // statistics still count as installed.
        setUsageStatistics(nullptr);
        setConsentQuestionAllowed(false);
        analytics.reset();
    }
    // May be called again within a test: the new object replaces the old one but uses the same
    // folders, so reports already queued stay there. The installed function looks up analytics at
    // each call and therefore follows the replacement.
    void install() {
        AnalyticsSetup setup;
        setup.machineDataFolder = folder() + "/machine";
        setup.roamingFolder = folder() + "/roaming";
        setup.product = "Lustrane 7";
        analytics = std::make_unique<Analytics>(setup);
        setUsageStatistics([this]() -> UsageStatistics* { return analytics.get(); });
    }
    // Needs install() first, since it asks analytics for the folder. Each report is a file of
    // Base64 text, decoded here to the JSON it holds; a file that can't be opened is skipped.
    QStringList reports() const {
        QStringList texts;
        const QDir dir(analytics->reportsFolder());
        for (const QString& name : dir.entryList({"*.txt"}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(QByteArray::fromBase64(file.readAll()));
        }
        return texts;
    }
    // Answers the consent dialog once it shows (after pressing Escape at it), and keeps
    // what it saw.
    void answerWith(const char* button) {
        // Call this before open(): the timer looks for the dialog every 20 ms from whichever event
        // loop is running, including one the dialog runs itself. The button name is kept as a bare
        // pointer until then, so pass a string literal.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
            QDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "consentDialog" && widget->isVisible())
                    dialog = qobject_cast<QDialog*>(widget);
            if (!dialog)
                return;
            // Stopped before the dialog is handled, so that events processed below can't start the
            // same steps again. deleteLater() leaves the timer and this function's captures alive
            // until the function has returned.
            timer->stop();
            timer->deleteLater();
            dialogShown = true;
            dialogSize = dialog->size();
            if (auto* label = dialog->findChild<QLabel*>())
                dialogText = label->text();
            // A picture of the question for a person to look at.
            const QString look = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
            if (!look.isEmpty() && QDir().mkpath(look))
                dialog->grab().save(look + "/consent-dialog.png");
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Escape must not count as an answer. Whether the dialog survived it is noted before
            // the button is clicked, since the click may close the dialog.
            stillShownAfterEscape = dialog->isVisible();
            if (auto* b = dialog->findChild<QPushButton*>(button))
                b->click();
        });
        timer->start(20);
    }
    // A key that was never written gives an invalid QVariant, which the tests use to tell "not
    // answered" from a stored false.
    static QVariant stored(const char* key) { return QSettings().value(QString("FilterDialog/") + key); }

    std::unique_ptr<Analytics> analytics;
    bool dialogShown = false;
    bool stillShownAfterEscape = false;
    QSize dialogSize;
    QString dialogText;
};

TEST_F(ConsentWindow, DeclineStoresNoAndDeletesTheQueue) {
    install();
    // A report written before the question is answered is queued, which gives the refusal
    // something to delete.
    analytics->addEntry("Session", "ExitPath", "OK");
    analytics->writeSessionReport();
    ASSERT_EQ(reports().size(), 1);
    answerWith("declineButton");
    open({copySample("landscape.jpg")});
    ASSERT_TRUE(waitFor([&] { return stored("AnalyticsEnabled").isValid(); }, 5000));
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(stillShownAfterEscape);
    EXPECT_EQ(dialogSize, QSize(400, 300));
    EXPECT_FALSE(stored("AnalyticsEnabled").toBool());
    EXPECT_TRUE(reports().isEmpty());
    // After the refusal, a new entry and a new cut must leave the folder empty too, so the answer
    // also governs what comes later.
    analytics->addEntry("Session", "ExitPath", "OK");
    analytics->writeSessionReport();
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ConsentWindow, AcceptStoresYesAndTheMachineReportWaitsForTheNextStart) {
    install();
    answerWith("acceptButton");
    open({copySample("landscape.jpg")});
    ASSERT_TRUE(waitFor([&] { return stored("AnalyticsEnabled").isValid(); }, 5000));
    EXPECT_TRUE(stored("AnalyticsEnabled").toBool());
    // The condition is never true, so this just lets events run for 600 ms. A machine report sent
    // in the same session would have that time to appear.
    waitFor([] { return false; }, 600);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(stored("LastTimeMachineSpecsSent").isValid());
}

TEST_F(ConsentWindow, TheDisclaimerIsInTheFirstLanguageThatHasOne) {
    install();
    const struct {
        const char* locale;
        const char* words;
    } cases[] = {{"ja_JP", "製品改善プログラム"},
                 {"de_DE", "Product Improvement Program"},
                 {"en_US", "anonymous information"}};
    // Keeps the default locale as it is now, since the loop replaces it for the whole process and
    // the last line of the test puts it back.
    const QLocale before;
    for (const auto& c : cases) {
        // The answer of the previous pass has to go, or the wait below would end at once on the
        // old value.
        QSettings().remove("FilterDialog/AnalyticsEnabled");
        QLocale::setDefault(QLocale(c.locale));
        // Cleared so that the text of an earlier pass can't satisfy the check if this pass finds
        // no label.
        dialogText.clear();
        answerWith("acceptButton");
        open({copySample("landscape.jpg")});
        ASSERT_TRUE(waitFor([&] { return stored("AnalyticsEnabled").isValid(); }, 5000)) << c.locale;
        EXPECT_TRUE(dialogText.contains(QString::fromUtf8(c.words))) << c.locale;
        // The window goes before the filter it was opened on, and service is set to null so that
        // nothing later uses the destroyed filter.
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
    }
    QLocale::setDefault(before);
}

TEST_F(ConsentWindow, NoQuestionWhereNoneMayBeAsked) {
    // The window of a host plug-in, or a program without statistics: never a dialog.
    for (const bool installed : {true, false}) {
        if (installed)
            install();
        // Each pass lacks exactly one condition: first statistics are installed but the question
        // is not allowed, then the question is allowed but no statistics are installed.
        setConsentQuestionAllowed(!installed);
        // Armed although no dialog is expected: the timer is what would set dialogShown if one
        // came up.
        answerWith("acceptButton");
        open({copySample("landscape.jpg")});
        waitFor([] { return false; }, 700);
        EXPECT_FALSE(dialogShown) << installed;
        EXPECT_FALSE(stored("AnalyticsEnabled").isValid());
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        setUsageStatistics(nullptr);
    }
}

TEST_F(ConsentWindow, TheMachineReportGoesAtMostOnceInSixMonths) {
    // Consent is stored beforehand, so these passes need no answer to a dialog.
    QSettings().setValue("FilterDialog/AnalyticsEnabled", true);
    const struct {
        int monthsAgo; // -1: never sent
        bool sent;
    } cases[] = {{-1, true}, {5, false}, {7, true}};
    for (const auto& c : cases) {
        if (c.monthsAgo >= 0)
            QSettings().setValue("FilterDialog/LastTimeMachineSpecsSent",
                                 QDateTime::currentDateTime().addMonths(-c.monthsAgo));
        else
            QSettings().remove("FilterDialog/LastTimeMachineSpecsSent");
        install();
        open({copySample("landscape.jpg")});
        // Where a report is due, the wait ends as soon as it appears. Where none is due, the
        // condition should stay false and the full second passes before the folder is checked.
        waitFor([&] { return !reports().isEmpty(); }, c.sent ? 5000 : 1000);
        const QStringList texts = reports();
        if (!c.sent) {
            EXPECT_TRUE(texts.isEmpty()) << c.monthsAgo;
        } else {
            ASSERT_EQ(texts.size(), 1) << c.monthsAgo;
            const QJsonObject reported = entriesOf(texts.first()).value("PCSpecs").toObject();
            for (const char* key : {"OS", "GPU", "Windows Version", "OpenCL Available", "Architecture",
                                    "Screen_0", "NumberOfCores", "NumberOfScreens", "Locale"})
                EXPECT_TRUE(reported.contains(key)) << key;
            EXPECT_EQ(entriesOf(texts.first()).keys(), QStringList({"PCSpecs"}));
            EXPECT_EQ(reported.value("Architecture").toArray().at(0).toString(), "64");
            // Sending must renew the stored time. In the pass with 7 months the old value would be
            // millions of seconds back.
            EXPECT_LT(stored("LastTimeMachineSpecsSent").toDateTime().secsTo(QDateTime::currentDateTime()),
                      60);
        }
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        // The next pass reads the same folder. Without this, the report of the first pass would
        // still be there when the 5 month pass expects none.
        analytics->deletePendingReports();
    }
}

TEST(MachineReport, MemoryProcessorAdaptersAndOpenCl) {
    const struct {
        const char* meminfo;
        int gibibytes;
    } memory[] = {
        {"MemTotal:       16672358 kB\nMemFree: 1 kB\n", 16}, // 15.9 GiB visible
        {"MemFree:  10 kB\nMemTotal: 8000000 kB\n", 8},
        {"MemFree: 10 kB\n", -1},
        {"", -1},
    };
    for (const auto& m : memory)
        EXPECT_EQ(memoryGibibytes(QString::fromLatin1(m.meminfo)), m.gibibytes) << m.meminfo;
    EXPECT_EQ(processorName("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 "
                            " \nprocessor\t: 1\nmodel name\t: other\n"),
              "Intel(R) Core(TM) i7");
    EXPECT_EQ(processorName("processor : 0\n"), "");

    QTemporaryDir dir;
    const QString drm = dir.path() + "/drm";
    // Builds one entry as the kernel lays it out under /sys/class/drm, with the identifiers as
    // text ending in a newline. Both files are closed when the lambda returns, so their content is
    // on disk before it is read.
    auto card = [&](const char* name, const char* vendor, const char* device) {
        QDir().mkpath(drm + "/" + name + "/device");
        QFile v(drm + "/" + name + "/device/vendor");
        v.open(QIODevice::WriteOnly);
        v.write(vendor);
        QFile d(drm + "/" + name + "/device/device");
        d.open(QIODevice::WriteOnly);
        d.write(device);
    };
    EXPECT_EQ(graphicsAdapters(drm, {}), "UnableToCapture");
    card("card0", "0x8086\n", "0x3e92\n");
    card("card0-HDMI-A-1", "0x1234\n", "0x0001\n"); // a connector, not an adapter
    card("card1", "0x10de\n", "0x1f06\n");
    QFile ids(dir.path() + "/pci.ids");
    ASSERT_TRUE(ids.open(QIODevice::WriteOnly));
    ids.write("# comment\n10de  NVIDIA Corporation\n\t1f06  TU106 [GeForce RTX 2060]\n"
              "8086  Intel Corporation\n\t3e91  Other\n\t3e92  CoffeeLake GT2\n\t\t1028 0001  Subsystem\n");
    ids.close();
    // Without a readable list of names the numbers are reported, one adapter after the other with
    // no separator. The connector's 1234:0001 must not show up.
    EXPECT_EQ(graphicsAdapters(drm, {dir.path() + "/missing.ids"}), "PCI 8086:3e92PCI 10de:1f06");
    // A missing list is passed over for the next one. The names come in the order of the cards,
    // though the list has 10de first, and the 3e91 line just before 3e92 must not be taken for it.
    EXPECT_EQ(graphicsAdapters(drm, {dir.path() + "/missing.ids", dir.path() + "/pci.ids"}),
              "Intel Corporation CoffeeLake GT2NVIDIA Corporation TU106 [GeForce RTX 2060]");

    EXPECT_FALSE(openClLoaderIn({dir.path(), QString()}));
    // The temporary QFile creates an empty file and closes it at the end of the statement. An
    // empty file is enough for the check below, so the library can't be loaded to decide the
    // answer.
    QFile(dir.path() + "/libOpenCL.so.1").open(QIODevice::WriteOnly);
    EXPECT_TRUE(openClLoaderIn({QString(), dir.path()}));
}

} // namespace
} // namespace lustrane::test
