/*
 * Runs the built program, and the plugin's test host where one is configured, as separate
 * processes in a throwaway home folder, then judges them by exit status, error output and the
 * report files left behind. The identifier, the consent setting or a blocked reports folder must
 * be on disk before the process starts. The fixture decodes the reports to JSON text, in which the
 * tests count events and sessions and search for words from the image paths.
 */
#include "StatsTestSupport.h"

#include "tests/app/ProgramTestSupport.h"

#include <QJsonArray>

namespace lustrane::test {
namespace {

// The program's command-line render, with the statistics of a machine that has (or lacks)
// an identifier, in a home folder of the test's own.
class ProgramStatistics : public ::testing::Test {
protected:
    // The names are bait: "olga", "private", "secret" and "other" are the words the tests look for
    // in the reports, so renaming one here means changing those lists too. The identifier's folder
    // is made but left empty, because QFile creates no parent folders for writeIdentifier().
    void SetUp() override {
        ensureUiApplication();
        ASSERT_TRUE(m_dir.isValid());
        home = m_dir.path() + "/home/olga";
        QDir().mkpath(home + "/private");
        QDir().mkpath(home + "/appdata/Vantroke");
        for (const char* name : {"secret.jpg", "other.jpg"})
            ASSERT_TRUE(QFile::copy(sampleFile("landscape.jpg"), home + "/private/" + name));
    }
    void writeIdentifier() {
        QFile file(home + "/appdata/Vantroke/VavareDedaziri.guid");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{0F8FAD5B-D9CB-469F-A165-70867728950E}\n");
    }
    QString reportsFolder() const { return home + "/data/Vantroke/Lustrane 7/reports"; }
    // Undoes the Base64 of each report file. A missing folder gives an empty list just as an empty
    // folder does, so a test that must tell them apart asks QDir::exists() itself.
    QStringList reports() const {
        QStringList texts;
        const QDir folder(reportsFolder());
        for (const QString& name : folder.entryList({"*.txt"}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(QByteArray::fromBase64(file.readAll()));
        }
        return texts;
    }
    // Passing the folder rather than a file makes this a batch over both copies. The results
    // replace the images in place, so a second call works on pictures already rendered.
    ProgramRun render() { return runProgram({"-no-ui", "-s:Brick Wall", home + "/private"}, home); }

    QTemporaryDir m_dir;
    QString home;
};

TEST_F(ProgramStatistics, ABatchLeavesOneEventPerImageAndNoPathNameOrPicture) {
    writeIdentifier();
    const ProgramRun run = render();
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.isEmpty());
    const QStringList texts = reports();
    // Counted over all files together, since how entries are divided among reports is not fixed
    // here: two images must give 2 events, one process 1 session.
    int events = 0;
    int sessions = 0;
    for (const QString& text : texts) {
        const QJsonObject entries = entriesOf(text);
        if (entries.contains("FinalRender")) {
            ++events;
            EXPECT_EQ(entries.value("FinalRender").toObject().value("Result").toArray().at(0).toString(),
                      "0");
            EXPECT_EQ(entries.value("FinalRender").toObject().value("FilterUsed").toArray().size(), 1);
        }
        if (entries.contains("Session")) {
            ++sessions;
            const QJsonObject session = entries.value("Session").toObject();
            EXPECT_EQ(session.value("LaunchedAs").toArray().at(0).toString(), "CommandLine");
            EXPECT_EQ(session.value("ExitPath").toArray().at(0).toString(), "Exited");
        }
        for (const char* secret : {"olga", "private", "secret", "other", "home", ".jpg"})
            EXPECT_FALSE(text.contains(QLatin1String(secret), Qt::CaseInsensitive))
                << secret << " in " << text.toStdString();
        EXPECT_FALSE(text.contains(m_dir.path())) << text.toStdString();
        EXPECT_LT(text.size(), 4000);
    }
    EXPECT_EQ(events, 2) << texts.join('\n').toStdString();
    EXPECT_EQ(sessions, 1);
}

TEST_F(ProgramStatistics, WithoutAnIdentifierOrAfterADeclineNothingIsWritten) {
    ProgramRun run = render();
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    // Stricter than an empty list: without an identifier not even the folder may appear. After the
    // decline below, only report files are ruled out.
    EXPECT_FALSE(QDir(reportsFolder()).exists());

    writeIdentifier();
    QDir().mkpath(home + "/config/Vantroke");
    QFile settings(home + "/config/Vantroke/Lustrane 7.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[FilterDialog]\nAnalyticsEnabled=false\n");
    // Closing flushes the buffered text; the child process could otherwise find the file still
    // empty.
    settings.close();
    run = render();
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ProgramStatistics, AReportsFolderThatCannotBeWrittenNeverStopsARender) {
    writeIdentifier();
    QDir().mkpath(home + "/data/Vantroke/Lustrane 7");
    QFile(reportsFolder()).open(QIODevice::WriteOnly);
    const QByteArray before = digest(home + "/private/other.jpg");
    const ProgramRun run = render();
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_NE(digest(home + "/private/other.jpg"), before);
    // Two images are rendered in this run, yet the complaint appears once, not once per image.
    EXPECT_EQ(run.errors.count("cannot write a report"), 1) << run.errors.toStdString();
}

#if defined(LUSTRANE_TESTHOST) && defined(LUSTRANE_PLUGIN)
TEST_F(ProgramStatistics, ServerModeLeavesOneEventPerRenderAndNeverAsks) {
    writeIdentifier();
    for (const bool dialog : {false, true}) {
        // Both rounds share one home, so the first round's report has to go, or it would be
        // counted in the second, which expects 0 events.
        QDir(reportsFolder()).removeRecursively();
        QProcess host;
        QProcessEnvironment env = programEnvironment(home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUSTRANE_SERVER_PATH", LUSTRANE_PROGRAM);
        host.setProcessEnvironment(env);
        QStringList arguments = {
            "--plugin", LUSTRANE_PLUGIN,           "--in",      home + "/private/secret.jpg",
            "--out",    home + "/private/out.jpg", "--setting", "Brick Wall"};
        if (dialog)
            arguments << "--dialog"; // no display: the dialog is answered with Cancel
        host.start(LUSTRANE_TESTHOST, arguments);
        ASSERT_TRUE(host.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(host.readAllStandardOutput());
        int events = 0;
        int sessions = 0;
        for (const QString& text : reports()) {
            const QJsonObject entries = entriesOf(text);
            if (entries.contains("FinalRender")) {
                ++events;
                const QJsonObject event = entries.value("FinalRender").toObject();
                EXPECT_EQ(event.value("Result").toArray().at(0).toString(), "0");
                // The host's layer: the sample's size, 8 bits.
                EXPECT_EQ(event.value("ColorDepth").toArray().at(0).toString(), "8");
                EXPECT_TRUE(event.value("Area").toArray().at(0).toString().contains('x'));
            }
            if (entries.contains("Session")) {
                ++sessions;
                const QJsonObject session = entries.value("Session").toObject();
                EXPECT_EQ(session.value("LaunchedAs").toArray().at(0).toString(), "Plugin");
            }
            for (const char* secret : {"olga", "private", "secret", ".jpg"})
                EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
        }
        // The cancelled dialog produces no final render, hence 0 events; the direct run renders
        // one image, hence 1.
        EXPECT_EQ(events, dialog ? 0 : 1) << out.toStdString();
        EXPECT_LE(sessions, 1);
        // A stored answer, whether yes or no, would mean that a run had settled the consent
        // question without the user.
        EXPECT_FALSE(QSettings(home + "/config/Vantroke/Lustrane 7.conf", QSettings::IniFormat)
                         .contains("FilterDialog/AnalyticsEnabled"));
    }
}
#endif

} // namespace
} // namespace lustrane::test
