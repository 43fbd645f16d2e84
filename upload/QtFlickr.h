#pragma once

#include "upload/FlickrService.h"
#include "upload/FlickrTypes.h"

#include <QObject>
#include <QUrl>

namespace lustrane {

class QtFlickrPrivate;

// The application's speaker of the photo service's REST and upload interfaces.
// Every call returns its request id at once and ends, later and from the event
// loop, in exactly one requestFinished. The key, the secret and the token stay in
// memory and never appear in an error text.
class QtFlickr : public QObject {
    Q_OBJECT
public:
    QtFlickr(const FlickrService& service, QObject* parent);
    ~QtFlickr() override;

    void setToken(const QString& token);
    QUrl authorizationUrl(const QString& frob, const QString& perms);
    int getRequest(const QtfMethodCall& method, const QMap<QString, QString>& request = {},
                   void* userData = nullptr);
    int postRequest(const QtfMethodCall& method, const QMap<QString, QString>& request = {},
                    void* userData = nullptr);
    int upload(const QtfUploadRequest& photo, const QMap<QString, QString>& request = {},
               void* userData = nullptr);

signals:
    void requestFinished(int reqId, lustrane::QtfResponse response, lustrane::QtfError err, void* userData);
    void uploadProgress(int percent);

private:
    friend class QtFlickrPrivate;
    QtFlickrPrivate* d;
};

} // namespace lustrane
