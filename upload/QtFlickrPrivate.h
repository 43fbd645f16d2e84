#pragma once

#include "upload/FlickrService.h"
#include "upload/FlickrTypes.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QXmlStreamReader>

class QNetworkAccessManager;
class QNetworkReply;

namespace lustrane {

class QtFlickr;

class QtFlickrPrivate : public QObject {
    Q_OBJECT
public:
    // A reply longer than this is cut off and reported: no answer of the service comes near it.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    explicit QtFlickrPrivate(QtFlickr* q);
    ~QtFlickrPrivate() override;

    QString signature(const QString& text) const;
    int sendRequest(const QtfMethodCall& method, const QMap<QString, QString>& request, bool get,
                    void* userData);
    QUrl authorizationUrl(const QString& frob, const QString& perms) const;
    int upload(const QtfUploadRequest& photo, const QMap<QString, QString>& request, void* userData);
    QByteArray formDataPart(const QString& name, const QString& value, const QByteArray& boundary,
                            const QString& fileName = QString()) const;
    static QByteArray makeBoundary();
    static int progressPercent(qint64 bytesSent, qint64 bytesTotal);

    void parseResponse(const QByteArray& data, const QString& rootName,
                       const QMap<QString, QString>& request);
    void readElement(const QMap<QString, QString>& request);
    void skipElement();
    // The text with the key, the secret and the token blanked out.
    QString redact(QString text) const;

    QString token;
    QString apiKey;
    QString apiSecret;
    QNetworkAccessManager* manager;
    QXmlStreamReader xml;
    QtfResponse response;
    QMap<QNetworkReply*, QtfPendingRequest> pending;
    QtfError error;
    QtFlickr* q;
    int lastRequestId = 0;
    FlickrService service;

public slots:
    void replyFinished(QNetworkReply* reply);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    int send(QNetworkReply* reply, const QMap<QString, QString>& request, void* userData);
    // A call to an address that is not allowed ends, from the event loop, in this error.
    int refuse(const QUrl& url, const QMap<QString, QString>& request, void* userData);
    void watchSize(QNetworkReply* reply);
};

} // namespace lustrane
