/*
 * Pins down how a report is built, stored and withheld, from the escaping of one string to the
 * limit on queued files. Entries gather in memory by group and key; writeSessionReport() cuts them
 * into one Base64 file in the reports folder and starts again with none, even when the file is
 * refused or cannot be written. Whether anything reaches the disk depends on the identifier, the
 * consent setting and the number of files already queued, so the tests arrange these before make()
 * builds the object.
 */
#include "StatsTestSupport.h"
#include "tests/support/FifoTestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

namespace lustrane::test {
namespace {

using ReportFiles = StatsFixture;

TEST(ReportText, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
    const struct {
        QString text;
        QString json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {QString("\b\f"), "\"\\b\\f\""},
        {QString(QChar(1)) + QChar(0x1f), "\"\\u0001\\u001f\""},
        {QString(QChar(0)), "\"\\u0000\""},
        {QString::fromUtf8("Ünïcödé / 日本"), QString::fromUtf8("\"Ünïcödé / 日本\"")},
        {"\"}],\"x\":{", "\"\\\"}],\\\"x\\\":{\""},
        {"</script>\x7f", "\"</script>\x7f\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Analytics::jsonString(c.text), c.json) << c.text.toStdString();
        // Whatever the text, it comes back as the one string it was.
        const QJsonDocument doc = QJsonDocument::fromJson(("[" + c.json + "]").toUtf8());
        EXPECT_EQ(doc.array().at(0).toString(), c.text) << c.text.toStdString();
    }
}

// Braces are optional but must come as a pair, letter case does not matter, and text after a
// complete identifier is ignored. Nothing may stand before it: a single leading space already
// makes the result null, as does one missing digit, a "g" among the digits or an "x" where a dash
// belongs.
TEST(ReportText, IdentifierIsReadFromTheStartOfTheFile) {
    const struct {
        const char* text;
        const char* id; // empty: no identifier
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"{0F8FAD5B-D9CB-469F-A165-70867728950E}\r\n", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"0f8fad5b-d9cb-469f-a165-70867728950e trailing words", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"00000000-0000-0000-0000-000000000000", ""},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e", ""},
        {"0f8fad5b-d9cb-469f-a165-70867728950", ""},
        {"0f8fad5bxd9cb-469f-a165-70867728950e", ""},
        {"0g8fad5b-d9cb-469f-a165-70867728950e", ""},
        {" 0f8fad5b-d9cb-469f-a165-70867728950e", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QUuid id = Analytics::parseClientId(QString::fromLatin1(c.text));
        if (*c.id)
            EXPECT_EQ(id.toString(QUuid::WithoutBraces), QString::fromLatin1(c.id)) << c.text;
        else
            EXPECT_TRUE(id.isNull()) << c.text;
    }
}

TEST_F(ReportFiles, ReportTextIsByteForByteInOrderOfCodeUnits) {
    writeIdentifier("{0F8FAD5B-D9CB-469F-A165-70867728950E}\n");
    // The timestamp is taken while make() runs, so the two clock readings around it give the exact
    // bounds it must fall between.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    auto analytics = make();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Added out of order on purpose. In the text PCSpecs comes before Session, and ExitPath before
    // SessionLength before playedBackInAction, because "E" (0x45) and "S" (0x53) sort below "p"
    // (0x70). The repeated SessionLength does not overwrite: both values share one array in the
    // order they were added.
    analytics->addEntry("Session", "playedBackInAction", "YES");
    analytics->addEntry("Session", "SessionLength", "12");
    analytics->addEntry("PCSpecs", "RAM", "16");
    analytics->addEntry("Session", "SessionLength", "a \"b\" \\c");
    analytics->addEntry("Session", "ExitPath", "OK");

    const QString text = analytics->reportText();
    const QRegularExpressionMatch stamp = QRegularExpression("\"timestamp\":\"(\\d+)\"").match(text);
    ASSERT_TRUE(stamp.hasMatch());
    EXPECT_GE(stamp.captured(1).toLongLong(), before);
    EXPECT_LE(stamp.captured(1).toLongLong(), after);
    const QString expected =
        "{\"Session\":{\"client\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"timestamp\":\"" +
        stamp.captured(1) +
        "\",\"product\":\"Lustrane 7\",\"version\":\"7.2.3.85 "
        "43672\",\"entries\":{\"PCSpecs\":{\"RAM\":[\"16\"]},"
        "\"Session\":{\"ExitPath\":[\"OK\"],\"SessionLength\":[\"12\",\"a \\\"b\\\" \\\\c\"],"
        "\"playedBackInAction\":[\"YES\"]}}}}";
    EXPECT_EQ(text, expected);

    analytics->writeSessionReport();
    ASSERT_EQ(reportNames().size(), 1);
    QFile file(reportsFolder() + "/" + reportNames().first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file holds the very text reportText() gave before the cut, as one unbroken Base64 line
    // without a final newline.
    EXPECT_EQ(bytes, expected.toUtf8().toBase64());
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+=*$").match(QString::fromLatin1(bytes)).hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.txt$").match(reportNames().first()).hasMatch());
}

TEST_F(ReportFiles, ReportsAreWrittenWholeForTheUserAloneAndLeaveNoTemporaryFile) {
    writeIdentifier();
    auto analytics = make();
    for (int i = 0; i < 3; ++i) {
        analytics->addEntry("FinalRender", "Result", QString::number(i));
        analytics->writeSessionReport();
    }
    // Nothing recorded: no report.
    analytics->writeSessionReport();
    ASSERT_EQ(reportNames().size(), 3);
    // Hidden and system files are listed too, so a leftover temporary file with a leading dot
    // would raise the count above 3.
    const QStringList all = QDir(reportsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(all.size(), 3) << all.join(' ').toStdString();
    // The mask 0x0777 keeps Qt's user, group and other bits and drops the owner bits at 0x7000.
    // What remains must be 0x0600, read and write for the user, with nothing for group or others.
    for (const QString& name : reportNames())
        EXPECT_EQ(QFileInfo(reportsFolder() + "/" + name).permissions() & 0x0777,
                  QFileDevice::ReadUser | QFileDevice::WriteUser)
            << name.toStdString();
    // One run, one timestamp; each report holds its own entries only.
    QSet<QString> stamps;
    QStringList results;
    for (const QString& text : reportTexts()) {
        stamps << parsed(text).value("Session").toObject().value("timestamp").toString();
        const QJsonArray result = entriesOf(text).value("FinalRender").toObject().value("Result").toArray();
        ASSERT_EQ(result.size(), 1);
        results << result.at(0).toString();
    }
    EXPECT_EQ(stamps.size(), 1);
    // Sorted so that the comparison does not depend on the order in which the files are read back.
    results.sort();
    EXPECT_EQ(results, QStringList({"0", "1", "2"}));
}

TEST_F(ReportFiles, WithoutAnIdentifierNothingIsWrittenAndNothingDeleted) {
    for (const QByteArray& identifier : {QByteArray(), QByteArray("00000000-0000-0000-0000-000000000000"),
                                         QByteArray("not an identifier")}) {
        // Each round starts without the previous round's identifier; the empty entry leaves the
        // file absent altogether.
        QFile::remove(machineFolder() + "/Vantroke/VavareDedaziri.guid");
        if (!identifier.isEmpty())
            writeIdentifier(identifier);
        // Stands for a report queued earlier. It must outlast every call below, including
        // deletePendingReports(), under either consent.
        queueFile("7.txt", "c3RheQ==");
        for (const bool consent : {true, false}) {
            setConsent(consent);
            auto analytics = make(QStringLiteral("http://127.0.0.1:1/api/json"));
            EXPECT_TRUE(analytics->clientId().isNull());
            // This is the object's own folder, not the fixture's path of the same name: with no
            // identifier it stays empty, so writing, deleting and flushing have no place to act
            // on.
            EXPECT_TRUE(analytics->reportsFolder().isEmpty());
            analytics->startIfEnabled();
            EXPECT_FALSE(analytics->isSendingEnabled());
            analytics->addEntry("Session", "ExitPath", "OK");
            analytics->writeSessionReport();
            analytics->deletePendingReports();
            analytics->flushReportsAtQuit();
            EXPECT_EQ(reportNames(), QStringList({"7.txt"})) << identifier.toStdString();
        }
    }
}

// A FIFO as the identifier would block every start in open(): it is never opened.
TEST_F(ReportFiles, AnIdentifierThatIsNoRegularFileIsNotOpened) {
    UnwrittenFifo fifo(QFile::encodeName(machineFolder() + "/Vantroke/VavareDedaziri.guid").toStdString());
    ASSERT_TRUE(fifo.made());
    auto analytics = make();
    EXPECT_TRUE(analytics->clientId().isNull());
    EXPECT_FALSE(fifo.wasOpened());
}

TEST_F(ReportFiles, ConsentDecidesWhatIsWritten) {
    writeIdentifier();
    // Not asked yet: written and queued.
    {
        auto analytics = make();
        EXPECT_TRUE(analytics->isRecordingEnabled());
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->writeSessionReport();
        EXPECT_EQ(reportNames().size(), 1);
    }
    // Declined: recorded in memory, but every cut discards it.
    setConsent(false);
    {
        auto analytics = make();
        EXPECT_FALSE(analytics->isRecordingEnabled());
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->writeSessionReport();
        // An empty entries object shows that the cut cleared the memory although no file was
        // written.
        EXPECT_TRUE(analytics->reportText().endsWith("\"entries\":{}}}"));
        EXPECT_EQ(reportNames().size(), 1);
    }
    // Switched off during a run: the queue goes, only report files, and nothing more is written.
    setConsent(true);
    QFile(reportsFolder() + "/notes.dat").open(QIODevice::WriteOnly);
    auto analytics = make();
    analytics->deletePendingReports();
    EXPECT_TRUE(reportNames().isEmpty());
    EXPECT_TRUE(QFile::exists(reportsFolder() + "/notes.dat"));
    // The setting still says yes, but deletePendingReports() has ended recording for this object,
    // so the new entry reaches no file.
    analytics->addEntry("Session", "ExitPath", "OK");
    analytics->writeSessionReport();
    analytics->startIfEnabled(); // an acceptance counts from the next start only
    analytics->deletePendingReports();
    EXPECT_TRUE(reportNames().isEmpty());
}

TEST_F(ReportFiles, FiveHundredQueuedReportsStopNewOnes) {
    writeIdentifier();
    QDir().mkpath(reportsFolder());
    // Empty files are enough, since the limit goes by their number. With 499 present the next
    // report still fits and becomes the 500th; the object made after that finds the queue full.
    for (int i = 0; i < 499; ++i)
        QFile(QStringLiteral("%1/%2.txt").arg(reportsFolder()).arg(100000 + i)).open(QIODevice::WriteOnly);
    {
        auto analytics = make();
        EXPECT_TRUE(analytics->isRecordingEnabled());
        EXPECT_FALSE(QSettings().contains("FilterDialog/ReportCountLimitReached"));
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->writeSessionReport();
    }
    ASSERT_EQ(reportNames().size(), 500);
    {
        auto analytics = make();
        EXPECT_FALSE(analytics->isRecordingEnabled());
        EXPECT_EQ(QSettings().value("FilterDialog/ReportCountLimitReached").toInt(), 1);
        analytics->addEntry("Session", "ExitPath", "OK");
        analytics->writeSessionReport();
    }
    EXPECT_EQ(reportNames().size(), 500);
    // Starting from 3 shows that the counter is raised, not set: merely making an object on a full
    // queue turns it into 4.
    QSettings().setValue("FilterDialog/ReportCountLimitReached", 3);
    make();
    EXPECT_EQ(QSettings().value("FilterDialog/ReportCountLimitReached").toInt(), 4);
}

TEST_F(ReportFiles, AReportsFolderThatCannotBeWrittenIsSaidOnceAndNeverThrows) {
    writeIdentifier();
    // A file where the folder should be: no report can go there, whoever runs the test.
    QDir().mkpath(QFileInfo(reportsFolder()).path());
    QFile(reportsFolder()).open(QIODevice::WriteOnly);
    auto analytics = make();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        analytics->addEntry("FinalRender", "Result", "0");
        EXPECT_NO_THROW(analytics->writeSessionReport());
        // A report that cannot be stored is dropped, not kept for another try, so entries do not
        // pile up over a long run.
        EXPECT_TRUE(analytics->reportText().endsWith("\"entries\":{}}}"));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(said).count("cannot write a report"), 1) << said;
    EXPECT_TRUE(QFileInfo(reportsFolder()).isFile());
}

} // namespace
} // namespace lustrane::test
