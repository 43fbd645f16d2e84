#pragma once

#include <QString>
#include <QUrl>

namespace lustrane {

// Where the photo service is and who the application is to it. Nothing of it is
// built in: the addresses, the API key, the shared secret and the group id are read
// from the settings group "FlickrService" of the application.
struct FlickrService {
    QUrl restUrl;
    QUrl authUrl;
    QUrl uploadUrl;
    QString uploadHost;
    QUrl webUrl;
    QString apiKey;
    QString sharedSecret;
    QString groupId;

    static FlickrService fromSettings();

    // Empty when the service can be used; otherwise why not, naming settings and
    // addresses but never the key or the secret.
    QString problem() const;

    // https, or plain http to this machine only (127.0.0.1, localhost).
    static bool isAllowedAddress(const QUrl& url);
    // The address as a message may show it: no user, password or query.
    static QString shownAddress(const QUrl& url);
};

} // namespace lustrane
