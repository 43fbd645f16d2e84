/*
 * Runs a small HTTP server on the loopback interface that plays the photo service for the upload
 * tests. Bytes from a socket collect in one buffer per connection until a whole request is there;
 * it is then parsed, checked against the secret, logged in requests, and answered by the test's
 * handler or by the scripted replies. A reply goes out at once or waits in m_held until
 * releaseHeld(). There is no locking: the event loop of the owning thread drives it all, so a test
 * has to let that loop run.
 */
#include "FakeFlickrService.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QUrlQuery>

#include <algorithm>

namespace lustrane::test {

namespace {

// Cuts the text at '&' and each item at its first '=', so "a=1=2&b" gives ("a", "1=2") and ("b",
// ""). Order and duplicates are kept, because names() reports the pairs as they travelled. Only
// percent escapes are decoded; a '+' stays a '+'.
QList<QPair<QString, QString>> decodePairs(const QByteArray& text) {
    QList<QPair<QString, QString>> pairs;
    // Splitting an empty array yields one empty item, which would come back as a pair with an
    // empty name.
    if (text.isEmpty())
        return pairs;
    for (const QByteArray& item : text.split('&')) {
        const int eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        pairs.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return pairs;
}

// Walks the body with pos on the start of a delimiter at each turn of the loop. A body that breaks
// off leaves through an early return, so multipartWellFormed stays false and none of its fields
// reach query.
void parseMultipart(FakeRequest& request) {
    const QByteArray type = request.headers.value("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!type.startsWith(prefix))
        return;
    request.boundary = type.mid(prefix.size());
    const QByteArray delimiter = "--" + request.boundary;
    const QByteArray& body = request.body;
    int pos = 0;
    while (body.mid(pos, delimiter.size() + 2) == delimiter + "\r\n") {
        pos += delimiter.size() + 2;
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return;
        FormPart part;
        for (const QByteArray& line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("Content-Disposition: form-data; name=\"")) {
                // 38 is the length of the prefix just matched, so rest begins with the name
                // itself.
                const QByteArray rest = l.mid(38);
                const int q = rest.indexOf('"');
                part.name = QString::fromUtf8(rest.left(q));
                const int f = rest.indexOf("; filename=\"");
                // The marker is 12 characters long, and one more comes off for the closing quote.
                // For photo"; filename="a.jpg" the size is 24 and f is 6, so 24 - 6 - 13 leaves
                // the 5 characters of a.jpg.
                if (f >= 0)
                    part.fileName = QString::fromUtf8(rest.mid(f + 12, rest.size() - f - 13));
            } else if (l.startsWith("Content-Type: ")) {
                part.contentType = l.mid(14);
            }
        }
        const int start = headerEnd + 4;
        // The line break before a delimiter belongs to the delimiter and not to the data, so it is
        // searched for together with it and left out of the part.
        const int next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            return;
        part.data = body.mid(start, next - start);
        request.parts.append(part);
        pos = next + 2;
    }
    // What remains must match the closing delimiter, its line break and one empty line byte for
    // byte.
    request.multipartWellFormed = body.mid(pos) == delimiter + "--\r\n\r\n";
    // Plain fields are signed arguments and join query; a part with a file name stays in parts
    // alone, as its bytes do not enter the signature.
    for (const FormPart& part : request.parts)
        if (part.fileName.isEmpty())
            request.query.append({part.name, QString::fromUtf8(part.data)});
}

// Double quotes are escaped too, so the result fits element text as well as a quoted attribute.
QByteArray rspText(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

// Returns the first match. An absent name gives a null string, which compares equal to an empty
// one; names() tells the two apart.
QString FakeRequest::value(const QString& name) const {
    for (const auto& pair : query)
        if (pair.first == name)
            return pair.second;
    return QString();
}

QStringList FakeRequest::names() const {
    QStringList list;
    for (const auto& pair : query)
        list.append(pair.first);
    return list;
}

// The arguments may come in any order: secret "s" with b=2 and a=1 hashes "sa1b2". Upper-case
// names sort before lower-case ones, and equal names keep the order given.
QString expectedSignature(const QString& secret, const QList<QPair<QString, QString>>& args) {
    QList<QPair<QString, QString>> sorted;
    for (const auto& pair : args)
        if (pair.first != QLatin1String("api_sig"))
            sorted.append(pair);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QString text = secret;
    for (const auto& pair : sorted)
        text += pair.first + pair.second;
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// Port 0 lets the system choose a free port, which baseUrl() reads back.
FakeFlickrService::FakeFlickrService(const QString& secret) : m_secret(secret) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeFlickrService::onConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeFlickrService::~FakeFlickrService() {
    m_server.close();
    // The sockets are children of m_server and would otherwise die with it, after m_buffers, which
    // is declared later, is already gone. Their disconnected handler uses m_buffers, so it is cut
    // off first.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

QUrl FakeFlickrService::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

int FakeFlickrService::count(const QString& method) const {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const FakeRequest& r) { return r.methodName() == method; }));
}

void FakeFlickrService::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Data may come in pieces, or several requests in one piece. An incomplete request stays in the
// buffer and is parsed again from its start at the next readyRead; a complete one is taken out and
// the loop goes on with what follows.
void FakeFlickrService::onData(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        FakeRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        const int question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        if (question >= 0)
            request.query = decodePairs(target.mid(question + 1));
        if (request.method == "POST") {
            if (request.headers.value("content-type").startsWith("multipart/form-data"))
                parseMultipart(request);
            else
                request.query += decodePairs(request.body);
        }
        // Noted even when handler goes on to answer, so a test with its own replies can still
        // check the signing.
        if (expectedSignature(m_secret, request.query) != request.value(QStringLiteral("api_sig")))
            badSignatureSeen = true;
        requests.append(request);
        // uploads and frobs are counted in scripted(), so a request that handler answers does not
        // move them.
        const std::optional<FakeReply> custom = handler ? handler(request) : std::nullopt;
        const FakeReply reply = custom ? *custom : scripted(request);
        if (reply.held)
            m_held.append({QPointer<QTcpSocket>(socket), reply});
        else
            answer(socket, reply);
    }
}

void FakeFlickrService::answer(QTcpSocket* socket, const FakeReply& reply) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Not Found");
    head += "\r\nContent-Type: text/xml; charset=utf-8\r\n";
    // Announces 100000 bytes and sends only a few, so the client keeps waiting on an open
    // connection; reply.body is ignored.
    if (reply.neverEnds) {
        socket->write(head + "Content-Length: 100000\r\n\r\n<rsp stat=\"ok\"><token>");
        return;
    }
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    socket->write(head);
    socket->write(reply.body);
}

void FakeFlickrService::releaseHeld() {
    const auto held = m_held;
    m_held.clear();
    // The QPointer reads null when the client has closed the connection meanwhile; such a reply is
    // dropped.
    for (const auto& entry : held)
        if (entry.first) {
            FakeReply reply = entry.second;
            reply.held = false;
            answer(entry.first, reply);
        }
}

QByteArray FakeFlickrService::ok(const QByteArray& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n" + inner + "\n</rsp>\n";
}

// The message goes in unescaped, so it must already be valid inside a quoted attribute.
QByteArray FakeFlickrService::fail(int code, const QByteArray& message) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"fail\">\n<err code=\"" +
           QByteArray::number(code) + "\" msg=\"" + message + "\" />\n</rsp>\n";
}

// The signature is judged first, so a badly signed upload is refused without being counted.
// Uploads are told by their path, the other calls by their method argument.
FakeReply FakeFlickrService::scripted(const FakeRequest& request) {
    FakeReply reply;
    if (expectedSignature(m_secret, request.query) != request.value(QStringLiteral("api_sig"))) {
        reply.body = fail(96, "Invalid signature");
        return reply;
    }
    if (request.path.endsWith(QLatin1String("/upload/")) ||
        request.path.endsWith(QLatin1String("/replace/"))) {
        // A failed upload uses up a number too: with failingUploads = {1} the first is refused and
        // the second gets photo id 5002.
        ++uploads;
        if (failingUploads.contains(uploads)) {
            reply.body = fail(5, "Filetype was not recognised");
        } else {
            reply.body = ok("<photoid>" + QByteArray::number(5000 + uploads) + "</photoid>");
        }
        reply.held = holdUploads;
        return reply;
    }
    const QString method = request.methodName();
    const QString token = request.value(QStringLiteral("auth_token"));
    if (method == QLatin1String("flickr.auth.getFrob")) {
        ++frobs;
        reply.body = ok("<frob>frob-" + QByteArray::number(frobs) + "</frob>");
    } else if (method == QLatin1String("flickr.auth.getToken")) {
        // Until a page has been opened grantedFrob is empty, and a request without a frob would
        // equal it; hence the separate test.
        if (grantedFrob.isEmpty() || request.value(QStringLiteral("frob")) != grantedFrob)
            reply.body = fail(108, "Invalid frob");
        else
            reply.body = ok("<auth><token>" + rspText(issuedToken) +
                            "</token><perms>write</perms><user nsid=\"1@N0\" username=\"" +
                            rspText(userName) + "\" fullname=\"A\" /></auth>");
    } else if (method == QLatin1String("flickr.auth.checkToken")) {
        // Any non-empty token is confirmed and echoed, not just issuedToken, so a test can start
        // with a stored token of its own.
        if (token.isEmpty())
            reply.body = fail(98, "Invalid auth token");
        else
            reply.body =
                ok("<auth><token>" + rspText(token) + "</token><perms>" + rspText(perms) + "</perms></auth>");
    } else if (method == QLatin1String("flickr.photosets.getList")) {
        QByteArray sets;
        for (const auto& set : photosets)
            sets += "<photoset id=\"" + rspText(set.first) + "\" photos=\"3\">\n  <title>" +
                    rspText(set.second) + "</title><description/></photoset>";
        reply.body = ok("<photosets>" + sets + "</photosets>");
    } else if (method == QLatin1String("flickr.groups.pools.getGroups")) {
        QByteArray list;
        for (const QString& nsid : groups)
            list += "<group nsid=\"" + rspText(nsid) + "\" name=\"G\" />";
        reply.body = ok("<groups>" + list + "</groups>");
    } else if (method == QLatin1String("flickr.photosets.create")) {
        reply.body = ok("<photoset id=\"7200\" url=\"x\" />");
    } else if (method == QLatin1String("flickr.photosets.addPhoto") ||
               method == QLatin1String("flickr.groups.pools.add")) {
        reply.body = ok("");
    } else {
        reply.body = fail(112, "Method not found");
    }
    return reply;
}

} // namespace lustrane::test
