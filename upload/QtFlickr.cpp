/*
 * Signs calls to the photo service, sends them and reports each outcome through requestFinished.
 * QtFlickr is a thin facade over QtFlickrPrivate, where sendRequest builds the signed call and
 * send files its reply in pending under a new id. When the network manager reports the reply
 * finished, replyFinished looks it up there, parses the body or words the error, hides the
 * credentials and emits the signal. The members response, error and xml are shared by all calls
 * and reset for each reply, so they are valid for one reply at a time.
 */
#include "upload/QtFlickr.h"

#include "upload/QtFlickrPrivate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace lustrane {

namespace {

// Property set on a reply that watchSize aborts, so that replyFinished can tell this case from a
// network failure.
const char kOversized[] = "lustraneOversized";

} // namespace

QtFlickr::QtFlickr(const FlickrService& service, QObject* parent)
    : QObject(parent), d(new QtFlickrPrivate(this)) {
    d->apiKey = service.apiKey;
    d->apiSecret = service.sharedSecret;
    d->service = service;
}

QtFlickr::~QtFlickr() {
    // The private object is not a QObject child of the facade, so nothing else deletes it.
    delete d;
}

void QtFlickr::setToken(const QString& token) {
    // Takes effect with the next sendRequest; calls already sent keep the token they were signed
    // with. An empty token leaves auth_token out.
    d->token = token;
}

QUrl QtFlickr::authorizationUrl(const QString& frob, const QString& perms) {
    return d->authorizationUrl(frob, perms);
}

// request says what to record of the reply: element names as keys, comma-separated attribute names
// as values. The returned id comes back in requestFinished together with userData, which is passed
// through untouched.
int QtFlickr::getRequest(const QtfMethodCall& method, const QMap<QString, QString>& request, void* userData) {
    return d->sendRequest(method, request, true, userData);
}

int QtFlickr::postRequest(const QtfMethodCall& method, const QMap<QString, QString>& request,
                          void* userData) {
    return d->sendRequest(method, request, false, userData);
}

int QtFlickr::upload(const QtfUploadRequest& photo, const QMap<QString, QString>& request, void* userData) {
    return d->upload(photo, request, userData);
}

QtFlickrPrivate::QtFlickrPrivate(QtFlickr* q) : manager(new QNetworkAccessManager(this)), q(q) {
    // Registered by name so that queued connections can carry the signal's arguments.
    qRegisterMetaType<QtfResponse>("lustrane::QtfResponse");
    qRegisterMetaType<QtfError>("lustrane::QtfError");
    // A redirect could lead a signed call to another address: none is followed.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(manager, &QNetworkAccessManager::finished, this, &QtFlickrPrivate::replyFinished);
}

QtFlickrPrivate::~QtFlickrPrivate() {
    // Calls still outstanding end without a signal.
    disconnect(manager, nullptr, this, nullptr);
    // abort() makes a reply finish at once. The manager is therefore disconnected, the keys copied
    // and the map emptied beforehand, so that nothing calls back into the half-destroyed object or
    // changes the map during the loop.
    const QList<QNetworkReply*> replies = pending.keys();
    pending.clear();
    for (QNetworkReply* reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

QString QtFlickrPrivate::signature(const QString& text) const {
    // Gives 32 lower-case hexadecimal digits. sendRequest and authorizationUrl put the shared
    // secret at the front of the text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString QtFlickrPrivate::redact(QString text) const {
    for (const QString& secret : {apiSecret, apiKey, token}) {
        // Replacing an empty string would put the marker between all characters of the text.
        if (secret.isEmpty())
            continue;
        text.replace(secret, QStringLiteral("(hidden)"));
        // An address may hold the value percent-encoded, for instance with %2F for a slash, which
        // the plain replacement would miss.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        if (encoded != secret)
            text.replace(encoded, QStringLiteral("(hidden)"));
    }
    return text;
}

int QtFlickrPrivate::refuse(const QUrl& url, const QMap<QString, QString>& request, void* userData) {
    // Refused calls draw from the same counter as sent ones, so ids stay distinct between the two.
    const int id = ++lastRequestId;
    QtfError refused;
    refused.code = 1001;
    refused.message =
        tr("Refused to send to %1: only https addresses are allowed.").arg(FlickrService::shownAddress(url));
    QPointer<QtFlickr> facade(q);
    // The signal waits for the event loop, so the caller has received the id before
    // requestFinished mentions it.
    QTimer::singleShot(0, q, [facade, id, refused, userData] {
        if (facade)
            emit facade->requestFinished(id, QtfResponse(), refused, userData);
    });
    Q_UNUSED(request);
    return id;
}

void QtFlickrPrivate::watchSize(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        // The mark is set before abort(), because aborting emits finished at once and
        // replyFinished must already see it. Testing the mark prevents a second abort of the same
        // reply.
        if (received > kMaxReplyBytes && !reply->property(kOversized).toBool()) {
            reply->setProperty(kOversized, true);
            reply->abort();
        }
    });
}

int QtFlickrPrivate::send(QNetworkReply* reply, const QMap<QString, QString>& request, void* userData) {
    watchSize(reply);
    QtfPendingRequest record;
    record.userData = userData;
    record.request = request;
    record.reqId = ++lastRequestId;
    // replyFinished ignores a reply that has no entry here, so each one sent has to be filed.
    pending.insert(reply, record);
    return record.reqId;
}

int QtFlickrPrivate::sendRequest(const QtfMethodCall& method, const QMap<QString, QString>& request, bool get,
                                 void* userData) {
    // Tested for each call, so nothing leaves for a forbidden address even if the caller never
    // asked problem().
    if (!FlickrService::isAllowedAddress(service.restUrl))
        return refuse(service.restUrl, request, userData);
    // Works on a copy; method and api_key replace arguments of the same name given by the caller.
    QMap<QString, QString> args = method.args;
    args.insert(QStringLiteral("method"), method.method);
    args.insert(QStringLiteral("api_key"), apiKey);
    if (!token.isEmpty())
        args.insert(QStringLiteral("auth_token"), token);
    // The signature covers the secret followed by every name and value in order of name, and QMap
    // iterates in just that order. With secret S, key k, method m and an argument b=2, the signed
    // text is Sapi_keykb2methodm.
    QString signing = apiSecret;
    QUrlQuery query;
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        signing += it.key() + it.value();
        query.addQueryItem(it.key(), it.value());
    }
    // Added after the loop, since the signature cannot cover itself.
    query.addQueryItem(QStringLiteral("api_sig"), signature(signing));

    QNetworkReply* reply = nullptr;
    // GET carries the arguments in the address. POST sends the same encoded query as the body and
    // leaves the address bare.
    if (get) {
        QUrl url = service.restUrl;
        url.setQuery(query);
        reply = manager->get(QNetworkRequest(url));
    } else {
        QNetworkRequest post(service.restUrl);
        // What the network layer would send anyway, said here so that it does not warn each time.
        post.setHeader(QNetworkRequest::ContentTypeHeader,
                       QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager->post(post, query.query(QUrl::FullyEncoded).toUtf8());
    }
    return send(reply, request, userData);
}

QUrl QtFlickrPrivate::authorizationUrl(const QString& frob, const QString& perms) const {
    // The names are signed alphabetically: api_key, frob, perms. The address below lists them in
    // another order, which does not affect the signature; a name added here must be signed in its
    // sorted place.
    const QString sig = signature(apiSecret + QStringLiteral("api_key") + apiKey + QStringLiteral("frob") +
                                  frob + QStringLiteral("perms") + perms);
    return QUrl(service.authUrl.toString() + QStringLiteral("?api_key=") + apiKey +
                    QStringLiteral("&perms=") + perms + QStringLiteral("&frob=") + frob +
                    QStringLiteral("&api_sig=") + sig,
                QUrl::TolerantMode);
}

void QtFlickrPrivate::replyFinished(QNetworkReply* reply) {
    const auto found = pending.find(reply);
    if (found == pending.end())
        return;
    // An aborted reply is already closed and cannot be read, so its body counts as empty.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    response = QtfResponse();
    // Code 0 with this text stands for success unless a branch below replaces it.
    error.code = 0;
    error.message = QStringLiteral("No Errors");
    // Must be tested before reply->error(), because the abort that set the mark also leaves a
    // network error behind.
    if (reply->property(kOversized).toBool()) {
        error.code = 1002;
        error.message = tr("The reply of the service is larger than %1 MB and was not read.")
                            .arg(kMaxReplyBytes / (1024 * 1024));
    } else if (reply->error() != QNetworkReply::NoError) {
        // Qt's text names the whole address, query and signature included.
        QString text = reply->errorString();
        const QString shown = FlickrService::shownAddress(reply->url());
        // The address may appear fully encoded or in Qt's readable form, so both are replaced.
        text.replace(reply->url().toString(QUrl::FullyEncoded), shown);
        text.replace(reply->url().toString(), shown);
        error.code = 1001;
        error.message = text;
    } else {
        parseResponse(body, QStringLiteral("rsp"), found->request);
    }
    // Also covers messages that came from the service itself, which might repeat a key or token.
    error.message = redact(error.message);
    // Copied because erase invalidates found. The entry goes only after parsing, which still reads
    // its request, and before the signal, so that a slot starting another call finds the map
    // settled.
    const QtfPendingRequest record = found.value();
    pending.erase(found);
    disconnect(reply, nullptr, this, nullptr);
    emit q->requestFinished(record.reqId, response, error, record.userData);
}

void QtFlickrPrivate::parseResponse(const QByteArray& data, const QString& rootName,
                                    const QMap<QString, QString>& request) {
    // The reader is reused; clear() discards the data and any error of the previous reply.
    xml.clear();
    xml.addData(data);
    bool rootSeen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (rootSeen) // a second root; the reader reports it
            continue;
        rootSeen = true;
        if (xml.name() != rootName) {
            // An error raised by hand takes the same way as malformed XML and ends as code 1002
            // below.
            xml.raiseError(QCoreApplication::translate("QObject", "The file is not an RSP file."));
            break;
        }
        if (xml.attributes().value(QStringLiteral("stat")) == QLatin1String("ok")) {
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement)
                    readElement(request);
        } else {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                // readElementText and skipElement each consume their element up to its end tag, so
                // an end tag seen here can only be that of the root.
                if (token == QXmlStreamReader::EndElement)
                    break;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("err")) {
                    bool ok = false;
                    const int code = xml.attributes().value(QStringLiteral("code")).toInt(&ok, 10);
                    error.code = ok ? code : 0;
                    error.message = xml.attributes().value(QStringLiteral("msg")).toString();
                    xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                } else {
                    skipElement();
                }
            }
        }
    }
    // A reader error replaces a message already taken from an err element, while elements recorded
    // up to then stay in response.
    if (xml.hasError()) {
        error.code = 1002;
        error.message = xml.errorString();
    }
}

void QtFlickrPrivate::readElement(const QMap<QString, QString>& request) {
    const QString name = xml.name().toString();
    // Elements the caller did not ask for are dropped here and leave the reader where it is.
    const auto wanted = request.find(name);
    if (wanted == request.end())
        return;
    QtfTag tag;
    // Has to be taken before the readNext below, which moves the reader off this start tag.
    const QXmlStreamAttributes attributes = xml.attributes();
    // A request of "id,title" records both attributes; one that the element lacks is stored with
    // an empty value, so its key exists either way.
    for (const QString& attribute : wanted.value().split(QLatin1Char(','), Qt::KeepEmptyParts))
        tag.attrs.insert(attribute, attributes.value(attribute).toString());
    if (xml.readNext() == QXmlStreamReader::Characters)
        tag.value = xml.text().toString();
    response.tags.insert(name, tag);
}

void QtFlickrPrivate::skipElement() {
    // Counted, not recursive: a reply nested a hundred thousand deep must not exhaust the stack.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

} // namespace lustrane
