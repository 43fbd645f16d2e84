/*
 * Drives the client against the fake service over real loopback HTTP and checks both what it sends
 * and what it reports back. A test installs a handler or keeps the scripted replies, starts a
 * call, waits until the log has grown, and then compares the new entry with the request the fake
 * recorded. Replies arrive only while the event loop runs, so the wait has to come before the
 * results are read. The last two tests call private helpers directly and need no server.
 */
#include "UploadTestSupport.h"
#include "upload/QtFlickrPrivate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

// Takes bytes that are already Latin-1, so a test can spell out the exact input of the hash.
QString md5Latin1(const QByteArray& latin1) {
    return QString::fromLatin1(QCryptographicHash::hash(latin1, QCryptographicHash::Md5).toHex());
}

class QtFlickrTest : public ::testing::Test {
protected:
    // Declared in order of dependence: the client needs the address of the listening fake, and the
    // log needs the client. Destruction runs the other way round, so the fake outlives both.
    FakeFlickrService fake{kSecret};
    QtFlickr client{serviceAt(fake.baseUrl()), nullptr};
    FinishedLog log{client};

    // Runs after each test of the fixture. The captured messages form one list for the whole
    // program, so a leak in an earlier test can show up here as well.
    void TearDown() override {
        for (const QString& message : capturedMessages())
            EXPECT_FALSE(leaksCredential(message, {QStringLiteral("tok-secret-1")})) << message.toStdString();
    }

    // Serves body for every request and returns what one REST call yields.
    Finished answerWith(const QByteArray& body, const QMap<QString, QString>& wanted, int status = 200) {
        fake.handler = [body, status](const FakeRequest&) { return FakeReply{status, body}; };
        // Taken before the call, so that the wait is for this call's entry even when the log
        // already holds others.
        const size_t before = log.entries.size();
        client.getRequest({QStringLiteral("flickr.test.echo"), {}}, wanted);
        EXPECT_TRUE(log.waitFor(before + 1));
        // EXPECT_TRUE records a timeout but goes on, so an empty log has to be caught before
        // back().
        return log.entries.empty() ? Finished() : log.entries.back();
    }
};

// Each case lists the argument names as they travel: sorted by name, with api_sig last because it
// is computed from the others. A caller's own method, api_key and auth_token give way to the
// client's values and must not appear twice. Sorting goes by character code, so "B" (0x42) comes
// before "a" (0x61), and "a" before "api_key", of which it is the beginning.
TEST_F(QtFlickrTest, CallsAreSignedAndSentInNameOrder) {
    struct Case {
        const char* what;
        QString method;
        QMap<QString, QString> args;
        QString token;
        bool get;
        QStringList sent; // argument names in the order they travel
    } cases[] = {
        {"no arguments, no token", "flickr.auth.getFrob", {}, "", true, {"api_key", "method", "api_sig"}},
        {"addPhoto with a token",
         "flickr.photosets.addPhoto",
         {{"photoset_id", "72"}, {"photo_id", "5"}},
         "tok-secret-1",
         false,
         {"api_key", "auth_token", "method", "photo_id", "photoset_id", "api_sig"}},
        {"caller's own method, key and token are replaced",
         "flickr.auth.checkToken",
         {{"method", "evil"}, {"api_key", "evil"}, {"auth_token", "evil"}},
         "tok-secret-1",
         true,
         {"api_key", "auth_token", "method", "api_sig"}},
        {"upper case sorts first",
         "flickr.photosets.getList",
         {{"b", "1"}, {"B", "2"}, {"a", "3"}},
         "",
         true,
         {"B", "a", "api_key", "b", "method", "api_sig"}},
        {"a value outside ASCII",
         "flickr.photosets.create",
         {{"title", QStringLiteral("Zürich 東京")}},
         "",
         false,
         {"api_key", "method", "title", "api_sig"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.setToken(c.token);
        const size_t before = log.entries.size();
        const QtfMethodCall call{c.method, c.args};
        if (c.get)
            client.getRequest(call);
        else
            client.postRequest(call);
        ASSERT_TRUE(log.waitFor(before + 1));
        const FakeRequest& request = fake.requests.back();
        EXPECT_EQ(request.method, c.get ? QByteArray("GET") : QByteArray("POST"));
        EXPECT_EQ(request.path, QStringLiteral("/services/rest/"));
        EXPECT_EQ(request.names(), c.sent);
        EXPECT_EQ(request.methodName(), c.method);
        EXPECT_EQ(request.value("api_key"), kApiKey);
        // An argument that was not sent also reads as empty here; that auth_token is left out
        // without a token is shown by the names() check above.
        EXPECT_EQ(request.value("auth_token"), c.token);
        // The fake merges address and form arguments into one list, so only the raw body shows
        // that a POST carries them in the form.
        if (!c.get) {
            EXPECT_TRUE(request.body.contains("api_sig="));
        }
        EXPECT_EQ(log.entries.back().error.code, 0) << log.entries.back().error.message.toStdString();
    }
    EXPECT_FALSE(fake.badSignatureSeen);

    // The Latin-1 signing, worked out by hand: a character outside Latin-1 becomes '?'.
    const FakeRequest& last = fake.requests.back();
    EXPECT_EQ(last.value("title"), QStringLiteral("Zürich 東京")); // travelled as UTF-8
    // The last case has no token, so the names in order are api_key, method and title. The ü is
    // the single byte 0xFC, and each of the two Japanese characters gives one '?'.
    const QByteArray signing = kSecret.toLatin1() + "api_key" + kApiKey.toLatin1() +
                               "methodflickr.photosets.createtitleZ\xfcrich ??";
    EXPECT_EQ(last.value("api_sig"), md5Latin1(signing));
}

// The fixture's client is new, so ids start at 1, and uploads and REST calls draw on the same
// count.
TEST_F(QtFlickrTest, IdsCountUpAcrossCallsAndUploadsAndEndLater) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.jpg");
    QFile(file).open(QIODevice::WriteOnly);
    // True while the calls are being made, so a requestFinished emitted from inside one of them
    // fails in the lambda. It has to be cleared before the wait, when the signals are due.
    bool inside = true;
    QObject::connect(&client, &QtFlickr::requestFinished, &client, [&] { EXPECT_FALSE(inside); });
    int marker = 0;
    EXPECT_EQ(client.upload({file, {}, {}}, {}, &marker), 1);
    EXPECT_EQ(client.upload({file, {}, {}}), 2);
    EXPECT_EQ(client.getRequest({QStringLiteral("flickr.auth.getFrob"), {}}), 3);
    inside = false;
    ASSERT_TRUE(log.waitFor(3));
    // Matched by id and not by position, as the order in which the three calls finish is not
    // fixed.
    for (const Finished& f : log.entries)
        EXPECT_EQ(f.userData, f.id == 1 ? static_cast<void*>(&marker) : nullptr);
}

// The wanted map leads from an element name to a comma-separated list of attributes. An empty list
// still records one attribute with empty name and value, hence the "|:" in several cases. A
// well-formed failure reports the service's own code, an unreadable document 1002. The deep cases
// turn 300000 'x' into 100000 start tags and 400000 into as many end tags, which would strain the
// stack of a reader that recurses for each element.
TEST_F(QtFlickrTest, RepliesAreReadAsTheServiceMeantThem) {
    struct Case {
        const char* what;
        QByteArray body;
        QMap<QString, QString> wanted;
        int code;
        QString message;      // empty: not checked
        QStringList recorded; // "name=value|attr:val,…" in the response's order
    } cases[] = {
        {"three sets, the last read first",
         FakeFlickrService::ok(
             "<photosets><photoset id=\"1\"/><photoset id=\"2\"/><photoset id=\"3\"/></photosets>"),
         {{"photoset", "id"}},
         0,
         "No Errors",
         {"photoset=|id:3", "photoset=|id:2", "photoset=|id:1"}},
        {"unnamed elements and the root are not recorded",
         FakeFlickrService::ok("<auth><token>t</token><x><perms>w</perms></x></auth>"),
         {{"perms", ""}, {"rsp", "stat"}},
         0,
         "",
         {"perms=w|:"}},
        {"a child right after the start tag: empty value, child not recorded",
         FakeFlickrService::ok("<user><username>bob</username></user>"),
         {{"user", ""}, {"username", ""}},
         0,
         "",
         {"user=|:"}},
        {"a missing attribute is empty",
         FakeFlickrService::ok("<user nsid=\"9\"/>"),
         {{"user", "nsid,username"}},
         0,
         "",
         {"user=|nsid:9,username:"}},
        {"text keeps its white space",
         FakeFlickrService::ok("<frob> f 1 </frob>"),
         {{"frob", ""}},
         0,
         "",
         {"frob= f 1 |:"}},
        {"service error",
         FakeFlickrService::fail(98, "Invalid auth token"),
         {{"perms", ""}},
         98,
         "Invalid auth token",
         {}},
        {"service error whose code is no number",
         FakeFlickrService::fail(0, "x").replace("code=\"0\"", "code=\"abc\""),
         {},
         0,
         "x",
         {}},
        {"failure without an err element", "<rsp stat=\"fail\"><other/></rsp>", {}, 0, "No Errors", {}},
        {"empty body", "", {}, 1002, "", {}},
        {"root other than rsp",
         "<html><frob>f</frob></html>",
         {{"frob", ""}},
         1002,
         "The file is not an RSP file.",
         {}},
        {"unterminated: what came before stays",
         "<rsp stat=\"ok\"><frob>f</frob><tok",
         {{"frob", ""}},
         1002,
         "",
         {"frob=f|:"}},
        {"an element inside err",
         "<rsp stat=\"fail\"><err code=\"3\" msg=\"m\"><b/></err></rsp>",
         {},
         1002,
         "",
         {}},
        {"err after a child nested deep",
         "<rsp stat=\"fail\">" + QByteArray(3 * 100000, 'x').replace("xxx", "<a>") +
             QByteArray(4 * 100000, 'x').replace("xxxx", "</a>") + "<err code=\"7\" msg=\"deep\"/></rsp>",
         {},
         7,
         "deep",
         {}},
        {"ok document nested 100000 deep",
         "<rsp stat=\"ok\">" + QByteArray(3 * 100000, 'x').replace("xxx", "<a>") +
             QByteArray(4 * 100000, 'x').replace("xxxx", "</a>") + "</rsp>",
         {{"b", ""}},
         0,
         "",
         {}},
        {"nested 100000 deep, never closed",
         "<rsp stat=\"fail\">" + QByteArray(3 * 100000, 'x').replace("xxx", "<a>"),
         {},
         1002,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished f = answerWith(c.body, c.wanted);
        EXPECT_EQ(f.error.code, c.code) << f.error.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(f.error.message, c.message);
        }
        QStringList recorded;
        // Each tag is written as name=value|attr:value, so a mismatch prints the whole response.
        // The order counts too: elements of the same name come with the one read last in front.
        for (auto it = f.response.tags.cbegin(); it != f.response.tags.cend(); ++it) {
            QStringList attrs;
            for (auto a = it.value().attrs.cbegin(); a != it.value().attrs.cend(); ++a)
                attrs << a.key() + ":" + a.value();
            recorded << it.key() + "=" + it.value().value + "|" + attrs.join(",");
        }
        EXPECT_EQ(recorded, c.recorded);
    }
}

// A GET carries the token and the signature in its address, and Qt's text for a failed transfer
// quotes that address, so it must not reach the caller unchanged.
TEST_F(QtFlickrTest, NetworkFailuresNameNoCredential) {
    client.setToken(QStringLiteral("tok-secret-1"));
    const Finished f = answerWith("gone", {}, 404);
    EXPECT_EQ(f.error.code, 1001);
    EXPECT_FALSE(f.error.message.isEmpty());
    EXPECT_FALSE(leaksCredential(f.error.message, {"tok-secret-1"})) << f.error.message.toStdString();
    EXPECT_FALSE(f.error.message.contains("api_sig")) << f.error.message.toStdString();
    EXPECT_TRUE(f.response.tags.isEmpty());
}

TEST_F(QtFlickrTest, AnOversizedReplyIsCutOffWithAClearError) {
    // The 50 * 1024 * 1024 spaces stand inside a well-formed ok document, so its size is the only
    // reason to fail. The words "larger than" tell this 1002 from the one for unreadable XML.
    QByteArray huge = FakeFlickrService::ok(QByteArray(50 * 1024 * 1024, ' '));
    const Finished f = answerWith(huge, {});
    EXPECT_EQ(f.error.code, 1002);
    EXPECT_TRUE(f.error.message.contains("larger than")) << f.error.message.toStdString();
}

TEST_F(QtFlickrTest, DestroyingTheClientEndsACallThatNeverEndsWithoutASignal) {
    // The third value is neverEnds: the client gets headers and a beginning, and the call stays
    // open.
    fake.handler = [](const FakeRequest&) { return FakeReply{200, {}, true}; };
    auto* doomed = new QtFlickr(serviceAt(fake.baseUrl()), nullptr);
    int signals_ = 0;
    QObject::connect(doomed, &QtFlickr::requestFinished, [&] { ++signals_; });
    doomed->getRequest({QStringLiteral("flickr.auth.checkToken"), {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.requests.isEmpty(); }, 5000));
    // The request has reached the fake, but the beginning of the reply may still be on its way;
    // the pause lets it arrive before the client is deleted.
    QTest::qWait(100);
    delete doomed;
    // Lets anything still queued run before the signals are counted.
    QTest::qWait(100);
    EXPECT_EQ(signals_, 0);
}

// The other tests use http to this machine, which is accepted; here both addresses name another
// host. The uploaded file does not exist, yet the error must be about https, so the address is
// judged first.
TEST_F(QtFlickrTest, PlainHttpToAnotherMachineIsRefusedWithoutSending) {
    FlickrService service = serviceAt(fake.baseUrl());
    service.restUrl = QUrl(QStringLiteral("http://photos.example.test/services/rest/"));
    service.uploadUrl = QUrl(QStringLiteral("http://photos.example.test/services/"));
    QtFlickr remote(service, nullptr);
    FinishedLog remoteLog(remote);
    remote.getRequest({QStringLiteral("flickr.auth.getFrob"), {}});
    remote.upload({QStringLiteral("/nonexistent.jpg"), {}, {}});
    EXPECT_TRUE(remoteLog.entries.empty()); // never from inside the call
    ASSERT_TRUE(remoteLog.waitFor(2));
    for (const Finished& f : remoteLog.entries) {
        EXPECT_EQ(f.error.code, 1001);
        EXPECT_TRUE(f.error.message.contains("only https")) << f.error.message.toStdString();
    }
    EXPECT_TRUE(fake.requests.isEmpty());
}

TEST_F(QtFlickrTest, TheAuthorisationAddressIsSignedInItsOwnOrder) {
    const QUrl url = client.authorizationUrl(QStringLiteral("frob-1"), QStringLiteral("write"));
    // The signature takes the names in order (api_key, frob, perms), while the address puts perms
    // before frob. Names and values run together without separators, so frob with the value frob-1
    // gives "frobfrob-1".
    const QString sig = md5Latin1((kSecret + "api_key" + kApiKey + "frobfrob-1permswrite").toLatin1());
    EXPECT_EQ(url.toString(), fake.baseUrl().toString() + "services/auth/?api_key=" + kApiKey +
                                  "&perms=write&frob=frob-1&api_sig=" + sig);
}

// 1 of 8 is 12.5 and becomes 13, while 1 of 3 is 33.3 and stays 33. An unknown total arrives as -1
// and gives -1; a total of 0 gives 100, so it must not reach a division.
TEST(QtFlickrProgress, PercentagesRoundHalvesUp) {
    const struct {
        qint64 sent, total;
        int percent;
    } cases[] = {{1, 8, 13}, {200, 200, 100}, {0, 200, 0}, {1, 3, 33}, {2, 3, 67}, {5, -1, -1}, {0, 0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(QtFlickrPrivate::progressPercent(c.sent, c.total), c.percent) << c.sent << "/" << c.total;
}

TEST(QtFlickrBoundary, HoldsFifteenOfTheAllowedCharacters) {
    // Nine digits and the 23 letters from b to x make 32 allowed characters.
    const QRegularExpression allowed(QStringLiteral("^[1-9b-x]{15}$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 500; ++i) {
        const QByteArray boundary = QtFlickrPrivate::makeBoundary();
        EXPECT_TRUE(allowed.match(QString::fromLatin1(boundary)).hasMatch()) << boundary.constData();
        seen.insert(boundary);
    }
    // Up to 9 repeats among the 500 would still pass; a generator that keeps returning the same
    // few values would not.
    EXPECT_GT(seen.size(), 490);
}

} // namespace
} // namespace lustrane::test
