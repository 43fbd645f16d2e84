#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <optional>

namespace lustrane::test {

// One part of a multipart form as the fake read it back.
struct FormPart {
    QString name;
    QString fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

// One HTTP request as the fake received it.
struct FakeRequest {
    QByteArray method;
    QString path;
    QList<QPair<QString, QString>> query; // decoded, in order (from the address or a form body)
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QByteArray boundary;
    QList<FormPart> parts;
    bool multipartWellFormed = false;

    QString value(const QString& name) const;
    QStringList names() const;
    QString methodName() const { return value(QStringLiteral("method")); }
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    // Headers, then half of a body that never comes to its end.
    bool neverEnds = false;
    // Held until release(): the reply comes when the test says so.
    bool held = false;
};

// The signature the service expects: MD5 over Latin-1 of the secret and every
// argument but "api_sig", name then value, ordered by name.
QString expectedSignature(const QString& secret, const QList<QPair<QString, QString>>& args);

// A small photo service of our own on 127.0.0.1: speaks just enough HTTP for the
// client, parses forms back, checks every signature and answers RSP documents.
class FakeFlickrService : public QObject {
    Q_OBJECT
public:
    explicit FakeFlickrService(const QString& secret);
    ~FakeFlickrService() override;

    QUrl baseUrl() const;
    QList<FakeRequest> requests;
    // Replaces the scripted service where it answers.
    std::function<std::optional<FakeReply>(const FakeRequest&)> handler;

    // The scripted service's state.
    QString perms = QStringLiteral("write");
    QString userName = QStringLiteral("alice");
    QString grantedFrob; // set when the browser opened the page of that frob
    QString issuedToken = QStringLiteral("72157-user-token-9f3a");
    QList<QPair<QString, QString>> photosets; // id, title in the service's order
    QStringList groups;                       // nsids the user belongs to
    QList<int> failingUploads;                // 1-based upload numbers that fail
    bool holdUploads = false;
    int uploads = 0;
    int frobs = 0;
    bool badSignatureSeen = false;

    FakeReply scripted(const FakeRequest& request);
    static QByteArray ok(const QByteArray& inner);
    static QByteArray fail(int code, const QByteArray& message);
    int count(const QString& method) const;
    // Sends the replies held so far.
    void releaseHeld();
    int heldCount() const { return m_held.size(); }

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeReply& reply);

    QString m_secret;
    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, FakeReply>> m_held;
};

} // namespace lustrane::test
