/*
 * Gives tests of Analytics a private folder tree, a cleared settings store and an HTTP server on
 * the loopback address. StatsFixture lays out the folders in SetUp, and make() builds an Analytics
 * that works on them and on the URL it is given. Queued reports are read back from disk with
 * reportTexts() and taken apart with entriesOf(). LocalHttpServer runs on the event loop of the
 * test's own thread, so a request is read and answered only while the test lets that loop run.
 */
#pragma once

#include "tests/ui/UiTestSupport.h"

#include "stats/Analytics.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace lustrane::test {

inline const char* const kClientId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A machine-data folder (with or without the identifier file), a roaming folder and an
// empty settings store, all in a temporary folder.
class StatsFixture : public ::testing::Test {
protected:
    // Before any member: a test's server needs the application's event loop.
    StatsFixture() { ensureUiApplication(); }
    // The identifier file is left out here; a test that wants one calls writeIdentifier(), which
    // needs the Vantroke folder made below because QFile creates no folders. The reports folder is
    // not made either, so reportNames() starts out empty. Clearing the settings before the test as
    // well as after it covers a run that ended before TearDown.
    void SetUp() override {
        ensureUiApplication();
        QSettings().clear();
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(machineFolder() + "/Vantroke");
        QDir().mkpath(roamingFolder());
    }
    void TearDown() override { QSettings().clear(); }

    QString machineFolder() const { return m_dir.path() + "/machine"; }
    QString roamingFolder() const { return m_dir.path() + "/roaming"; }
    QString reportsFolder() const { return roamingFolder() + "/Vantroke/Lustrane 7/reports"; }

    void writeIdentifier(const QByteArray& text = QByteArray(kClientId)) {
        QFile file(machineFolder() + "/Vantroke/VavareDedaziri.guid");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Writes to the store that SetUp clears, so a test that does not call this runs with no value
    // under the key.
    static void setConsent(bool yes) {
        QSettings().setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), yes);
    }

    // Without a URL statisticsUrl stays a null string. The two version texts differ, so a report
    // shows which one it carries. The product name is also spelt out in reportsFolder(); change
    // both together.
    AnalyticsSetup setup(const QString& url = QString()) const {
        AnalyticsSetup s;
        s.machineDataFolder = machineFolder();
        s.roamingFolder = roamingFolder();
        s.statisticsUrl = url;
        s.statisticsTestUrl = QStringLiteral("http://127.0.0.1:1/api/json");
        s.buildVersion = QStringLiteral("7.0.0.0 12");
        s.productVersion = QStringLiteral("7.2.3.85 43672");
        s.product = QStringLiteral("Lustrane 7");
        return s;
    }
    // Each call builds a new object over the same folders and settings, so a second one finds what
    // the first left on disk.
    std::unique_ptr<Analytics> make(const QString& url = QString()) const {
        return std::make_unique<Analytics>(setup(url));
    }

    QStringList reportNames() const {
        return QDir(reportsFolder()).entryList({"*.txt"}, QDir::Files, QDir::Name);
    }
    // Each queued report decoded, in name order.
    QStringList reportTexts() const {
        // A file that cannot be opened is skipped, which shifts the later texts against
        // reportNames(). fromBase64 passes over characters that are not base64, so a damaged file
        // gives odd text here, not an error.
        QStringList texts;
        for (const QString& name : reportNames()) {
            QFile file(reportsFolder() + "/" + name);
            if (file.open(QIODevice::ReadOnly))
                texts << QString::fromUtf8(QByteArray::fromBase64(file.readAll()));
        }
        return texts;
    }
    // Queues a report file holding bytes, modified at the given second of a fixed day.
    void queueFile(const QString& name, const QByteArray& bytes, int second = 0) {
        QDir().mkpath(reportsFolder());
        QFile file(reportsFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The bytes must reach the file before its time is set: a write after that would move the
        // modification time back to now.
        file.flush();
        // second must be 0 to 59, as QTime is invalid beyond that. A larger one makes a newer
        // file: 5 gives 12:00:05 UTC.
        file.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(12, 0, second), Qt::UTC),
                         QFileDevice::FileModificationTime);
    }

    QTemporaryDir m_dir;
};

// Text that is not JSON fails the test but still returns, with an empty object, so lookups in it
// give defaults instead of stopping the test.
inline QJsonObject parsed(const QString& report) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(report.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << report.toStdString();
    return document.object();
}

// The "entries" object of a report.
inline QJsonObject entriesOf(const QString& report) {
    return parsed(report).value("Session").toObject().value("entries").toObject();
}

// A small HTTP server on 127.0.0.1 that records every request and answers each with the
// status the test chooses (0: never answers, below 0: drops the connection, kEndless: an
// answer that never ends).
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    // No HTTP status is 1, so this cannot clash with a code a test wants sent.
    static constexpr int kEndless = 1;
    // Called once for each complete request, after it was added to requests: during the first call
    // requests.size() is already 1. It must hold a callable, since an empty std::function throws.
    std::function<int(const Request&)> status = [](const Request&) { return 200; };
    int answerDelayMs = 0;
    QList<Request> requests;

    LocalHttpServer() {
        // Port 0 lets the system pick a free port, which url() then reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Nothing deletes a socket before this object goes, so the pointers that key
                // m_buffers stay distinct.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/api/json").arg(m_server.serverPort()); }
    int count(const QByteArray& method) const {
        int n = 0;
        for (const Request& r : requests)
            n += r.method == method;
        return n;
    }

private:
    // A request may arrive in several pieces. Each piece is added to the socket's buffer and
    // parsing starts again from the top, until the headers and the whole body are there.
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        int length = 0;
        for (const QByteArray& line : lines) {
            const int colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toInt();
            else if (name == "content-type")
                request.contentType = value;
        }
        // The 4 is the blank line's "\r\n\r\n": headers ending at 120 with a Content-Length of 30
        // need 154 bytes. Without that header the length is 0 and the request is complete at once.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.clear();
        requests << request;
        const int code = status(request);
        if (code == 0)
            return;
        if (code < 0) {
            socket->abort();
            return;
        }
        if (code == kEndless) {
            // With no Content-Length the client can take only the closing of the connection as the
            // end, and this side never closes it.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            socket->write(chunk);
            // Refilling only when less than one chunk is waiting keeps the unsent data below 128
            // KiB, however slowly the client reads.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
                if (socket->bytesToWrite() < chunk.size())
                    socket->write(chunk);
            });
            return;
        }
        auto answer = [socket, code] {
            const QByteArray reason = code == 200 ? "OK" : "Error";
            socket->write("HTTP/1.1 " + QByteArray::number(code) + " " + reason +
                          "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            // Closes only after the pending bytes are written, unlike abort() above, which drops
            // them.
            socket->disconnectFromHost();
        };
        if (answerDelayMs > 0)
            QTimer::singleShot(answerDelayMs, socket, answer);
        else
            answer();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace lustrane::test
