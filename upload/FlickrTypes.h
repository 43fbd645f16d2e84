#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

namespace lustrane {

// One REST call: the service's method name and its arguments.
struct QtfMethodCall {
    QString method;
    QMap<QString, QString> args;
};

// One photo upload: the file, the photo it replaces (empty for a new one) and the form fields.
struct QtfUploadRequest {
    QString file;
    QString photoId;
    QMap<QString, QString> args;
    // The name the service is given for the photo; the file's own when empty.
    QString fileName = QString();
};

// One recorded element of a reply: the text right after its start tag and the asked-for attributes.
struct QtfTag {
    QString value;
    QMap<QString, QString> attrs;
};

// The recorded elements of a reply; several of one name stand last-read first.
struct QtfResponse {
    QMultiMap<QString, QtfTag> tags;
};

struct QtfError {
    int code = 0;
    QString message;
};

// What the client keeps for a call until its reply finishes.
struct QtfPendingRequest {
    void* userData = nullptr;
    QMap<QString, QString> request;
    int reqId = 0;
};

} // namespace lustrane

Q_DECLARE_METATYPE(lustrane::QtfResponse)
Q_DECLARE_METATYPE(lustrane::QtfError)
