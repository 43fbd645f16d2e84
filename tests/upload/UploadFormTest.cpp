/*
 * Sends uploads through a real client to a fake server and examines both ends: the multipart
 * request as the server parsed it, and the finished and progress signals the client emitted. Each
 * test writes or names a file, calls upload() and waits for the log to grow before it looks at the
 * request, because the transfer completes asynchronously. The tests cover the form's fields and
 * bytes, an unreadable file, and the progress values.
 */
#include "UploadTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

// Member order matters: the client is built from the fake's address and the log from the client,
// and destruction runs the other way. Every test gets a new set, so its log starts empty.
class UploadFormTest : public ::testing::Test {
protected:
    FakeFlickrService fake{kSecret};
    QtFlickr client{serviceAt(fake.baseUrl()), nullptr};
    FinishedLog log{client};
    QTemporaryDir dir;

    // The file is closed when the function returns, which flushes the bytes before the client
    // opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    static QByteArray pictureBytes(int size) {
        QByteArray bytes(size, '\0');
        // Since 131 is odd, the pattern runs through all 256 values before it repeats: index 0
        // gives 7, index 2 gives 13 (CR) and index 129 gives 10 (LF). The product fits an int up
        // to about 16 million bytes.
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) & 0xff); // every byte value, CR and LF included
        return bytes;
    }
};

TEST_F(UploadFormTest, TheFormArrivesWithItsFieldsInOrderAndTheFileByteForByte) {
    const QByteArray bytes = pictureBytes(70000);
    const QString file = writeFile(QStringLiteral("Ünïcode bild.jpg"), bytes);
    const QMap<QString, QString> dialogFields{{"tags", QStringLiteral("sea \"Lustrane\" Zürich")},
                                              {"is_public", "1"},
                                              {"is_friend", "0"},
                                              {"is_family", "0"}};
    // In fields, the text fields stand in key order, followed by api_sig and then the photo. A
    // non-empty photoId adds photo_id and changes the path from upload to replace.
    struct Case {
        const char* what;
        QString token;
        QString photoId;
        QMap<QString, QString> extra;
        QString path;
        QStringList fields;
    } cases[] = {
        {"new photo with a token",
         "tok-secret-1",
         "",
         {},
         "/services/upload/",
         {"api_key", "auth_token", "is_family", "is_friend", "is_public", "tags", "api_sig", "photo"}},
        {"replacement",
         "tok-secret-1",
         "5001",
         {},
         "/services/replace/",
         {"api_key", "auth_token", "is_family", "is_friend", "is_public", "photo_id", "tags", "api_sig",
          "photo"}},
        {"no token: no auth_token",
         "",
         "",
         {},
         "/services/upload/",
         {"api_key", "is_family", "is_friend", "is_public", "tags", "api_sig", "photo"}},
        {"caller's key, token and photo id are replaced",
         "tok-secret-1",
         "5002",
         {{"api_key", "evil"}, {"auth_token", "evil"}, {"photo_id", "evil"}},
         "/services/replace/",
         {"api_key", "auth_token", "is_family", "is_friend", "is_public", "photo_id", "tags", "api_sig",
          "photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.setToken(c.token);
        QMap<QString, QString> fields = dialogFields;
        for (auto it = c.extra.cbegin(); it != c.extra.cend(); ++it)
            fields.insert(it.key(), it.value());
        // The log is shared by all cases, so each waits for one entry more than it found: the
        // second starts at 1 and waits for 2.
        const size_t before = log.entries.size();
        // The second argument names the response tag whose value is checked at the end of the
        // loop.
        client.upload({file, c.photoId, fields}, {{"photoid", ""}});
        ASSERT_TRUE(log.waitFor(before + 1));
        const FakeRequest& r = fake.requests.back();
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.path, c.path);
        // The header must carry the configured upload host, even though the request arrives at the
        // fake server.
        EXPECT_EQ(r.headers.value("host"), QByteArray("up.example.test"));
        // Fifteen characters, each a digit from 1 to 9 or a letter from b to x.
        EXPECT_TRUE(QRegularExpression("^[1-9b-x]{15}$").match(QString::fromLatin1(r.boundary)).hasMatch());
        // Must hold before the parts are used, since back() on an empty list is undefined.
        ASSERT_TRUE(r.multipartWellFormed);
        QStringList names;
        for (const FormPart& part : r.parts)
            names << part.name;
        EXPECT_EQ(names, c.fields);
        const FormPart& photo = r.parts.back();
        EXPECT_EQ(photo.fileName, QFileInfo(file).fileName()); // its name alone, never the local path
        EXPECT_EQ(photo.contentType, QByteArray("image/jpeg"));
        EXPECT_EQ(photo.data, bytes);
        EXPECT_EQ(r.value("tags"), dialogFields.value("tags"));
        EXPECT_EQ(r.value("api_key"), kApiKey);
        // Without a token both sides are empty. That the field is absent, and not just blank, is
        // shown by the list of names above.
        EXPECT_EQ(r.value("auth_token"), c.token);
        EXPECT_EQ(r.value("photo_id"), c.photoId);
        // The signature covers the fields, not the file.
        EXPECT_EQ(r.value("api_sig"), expectedSignature(kSecret, r.query));
        EXPECT_EQ(log.entries.back().error.code, 0) << log.entries.back().error.message.toStdString();
        EXPECT_FALSE(log.entries.back().response.tags.value("photoid").value.isEmpty());
    }
}

TEST_F(UploadFormTest, AFileThatCannotBeReadLeavesAnEmptyFilePart) {
    // Nothing creates this file in the temporary directory, so opening it fails, yet the request
    // is still expected to go out.
    client.upload({dir.filePath("missing.jpg"), {}, {{"tags", "x"}}});
    ASSERT_TRUE(log.waitFor(1));
    const FakeRequest& r = fake.requests.back();
    ASSERT_TRUE(r.multipartWellFormed);
    // After the part's headers and their blank line, the line break before the closing boundary
    // follows at once, so there are no bytes between them.
    EXPECT_TRUE(r.body.endsWith("Content-Type: image/jpeg\r\n\r\n\r\n--" + r.boundary + "--\r\n\r\n"));
    EXPECT_TRUE(r.parts.back().data.isEmpty());
}

TEST_F(UploadFormTest, ProgressRunsFromZeroToAHundred) {
    const QString file = writeFile(QStringLiteral("big.jpg"), pictureBytes(3 * 1024 * 1024));
    QList<int> percents;
    QObject::connect(&client, &QtFlickr::uploadProgress, &client, [&](int p) { percents << p; });
    client.upload({file, {}, {}});
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_FALSE(percents.isEmpty());
    for (int i = 0; i < percents.size(); ++i) {
        EXPECT_GE(percents[i], 0);
        EXPECT_LE(percents[i], 100);
        // Equal neighbours are allowed: 40, 40, 41 passes, while 41, 40 fails.
        if (i > 0) {
            EXPECT_GE(percents[i], percents[i - 1]);
        }
    }
    // The finished signal has been logged by now, so 100 must have been reported by the time it
    // was seen.
    EXPECT_EQ(percents.back(), 100);
}

} // namespace
} // namespace lustrane::test
