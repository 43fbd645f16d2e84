/*
 * Checks the behaviour around an upload that needs no successful transfer: how the service
 * settings are judged, what the command does when they are incomplete, and where a token is kept.
 * The first two tests share one path: a map of values goes through configure() into the
 * application's QSettings, from which the code under test reads it. That store outlives a test, so
 * both remove the group when they finish. The token test leaves those settings alone and works on
 * a store of its own.
 */
#include "upload/UploadCommand.h"
#include "DialogTestSupport.h"

#include <QDirIterator>

namespace lustrane::test {
namespace {

// Clears the whole group before writing, so a key that is absent from values is really absent and
// not left over from an earlier case.
void configure(const QMap<QString, QString>& values) {
    QSettings settings;
    settings.remove("FlickrService");
    settings.beginGroup("FlickrService");
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// The usable baseline. Tests copy it and alter what they are about, so a reported problem can be
// traced to that change.
QMap<QString, QString> completeSettings() {
    return {{"restUrl", "https://api.example.test/services/rest/"},
            {"authUrl", "https://www.example.test/services/auth/"},
            {"uploadUrl", "https://up.example.test/services/"},
            {"webUrl", "https://www.example.test/"},
            {"apiKey", kApiKey},
            {"sharedSecret", kSecret},
            {"groupId", "777@N20"}};
}

TEST(FlickrServiceSettings, SayWhatIsMissingOrRefusedWithoutShowingCredentials) {
    // With nothing configured, the expected text also fixes the order of the names: restUrl comes
    // first, although the sorted map would put apiKey first.
    const struct {
        const char* what;
        QMap<QString, QString> changes; // over the complete settings; "-" removes
        QString expected;               // a part of the problem; empty: usable
    } cases[] = {
        {"complete, https", {}, ""},
        {"plain http to this machine",
         {{"restUrl", "http://127.0.0.1:8080/services/rest/"},
          {"authUrl", "http://localhost/services/auth/"}},
         ""},
        {"nothing configured",
         {{"restUrl", "-"},
          {"authUrl", "-"},
          {"uploadUrl", "-"},
          {"webUrl", "-"},
          {"apiKey", "-"},
          {"sharedSecret", "-"},
          {"groupId", "-"}},
         "lacks restUrl, authUrl, uploadUrl, webUrl, apiKey, sharedSecret, groupId"},
        {"no secret", {{"sharedSecret", "-"}}, "lacks sharedSecret"},
        {"key of the wrong shape", {{"apiKey", kApiKey.toUpper()}}, "\"apiKey\" must be 32 lower-case"},
        {"secret of the wrong shape", {{"sharedSecret", kSecret + "00"}}, "\"sharedSecret\" must be 16"},
        {"plain http elsewhere",
         {{"uploadUrl", "http://up.example.test/services/"}},
         "refuses the address http://up.example.test/services/ of \"uploadUrl\""},
        {"another scheme", {{"webUrl", "ftp://www.example.test/"}}, "only https"},
        {"authorisation page with a query",
         {{"authUrl", "https://www.example.test/services/auth/?x=1"}},
         "no query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMap<QString, QString> values = completeSettings();
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it) {
            if (it.value() == "-")
                values.remove(it.key());
            else
                values.insert(it.key(), it.value());
        }
        configure(values);
        const FlickrService service = FlickrService::fromSettings();
        const QString problem = service.problem();
        // Usable settings need their own branch, because every string contains the empty string
        // and contains() would pass whatever the problem said.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(c.expected)) << problem.toStdString();
            // One case configures the key in upper case, so that spelling must be looked for as
            // well.
            EXPECT_FALSE(leaksCredential(problem) || problem.contains(kApiKey.toUpper()))
                << problem.toStdString();
        }
    }
    configure(completeSettings());
    EXPECT_EQ(FlickrService::fromSettings().uploadHost, "up.example.test");
    QSettings().remove("FlickrService");
}

TEST(UploadCommand, WithoutAConfiguredServiceItSaysSoAndSendsNothing) {
    FakeFlickrService fake(kSecret);
    QMap<QString, QString> values = completeSettings();
    values.remove("apiKey");
    // Points the REST address at the fake server, so a call made despite the missing key would be
    // recorded there.
    values.insert("restUrl", fake.baseUrl().toString() + "services/rest/");
    configure(values);
    BoxAnswerer answerer;
    runUploadCommand(nullptr, {1});
    // Stops here unless there is exactly one box, since the lines below index it.
    ASSERT_EQ(answerer.boxes.size(), 1);
    EXPECT_EQ(answerer.boxes[0].title, "Lustrane: Upload to Flickr");
    EXPECT_TRUE(answerer.boxes[0].text.contains("not set up")) << answerer.boxes[0].text.toStdString();
    EXPECT_FALSE(answerer.boxes[0].dialogShown);
    // Runs the event loop for a moment, so that a request started late can still reach the fake
    // before its list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(fake.requests.isEmpty());
    QSettings().remove("FlickrService");
}

// No Secret Service runs where the tests run: the store says the token lasts for the
// run only, keeps it in memory, and writes nothing of it to disk.
TEST(KeychainTokenStore, WithoutASecretServiceKeepsTheTokenForTheRunOnly) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a session bus is running; its credential store is not the test's to change";
    // The time in milliseconds makes the token differ between runs, so a match on disk can't stem
    // from an earlier one.
    const QString token = QStringLiteral("tok-keychain-%1").arg(QDateTime::currentMSecsSinceEpoch());
    KeychainTokenStore store(QStringLiteral("test_upload/Flickr"));
    store.write(token);
    EXPECT_EQ(store.read(), token);
    EXPECT_FALSE(store.persistent());
    // Hidden files and subdirectories are included, because a settings file may lie in either.
    QDirIterator files(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that can't be opened ends the test, as nothing could be said about its contents.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(token.toUtf8())) << file.fileName().toStdString();
    }
    store.remove();
    EXPECT_TRUE(store.read().isEmpty());
}

} // namespace
} // namespace lustrane::test
