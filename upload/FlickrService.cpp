/*
 * Loads the photo service's addresses and credentials from the application's settings and judges
 * whether they can be used. fromSettings fills the struct without complaint, whatever the settings
 * hold; problem() does the judging and returns the first obstacle as a translated message.
 * isAllowedAddress and shownAddress are shared with QtFlickr, which tests the REST address again
 * for each call and shortens addresses in its error texts.
 */
#include "upload/FlickrService.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace lustrane {

namespace {

QString tr(const char* text) {
    // The context is fixed here, so translations of these messages have to be filed under
    // "FlickrService".
    return QCoreApplication::translate("FlickrService", text);
}

bool isLowerHex(const QString& text, int length) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == length && hex.match(text).hasMatch();
}

} // namespace

FlickrService FlickrService::fromSettings() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FlickrService"));
    const auto text = [&](const char* key) {
        return settings.value(QLatin1String(key)).toString().trimmed();
    };
    // StrictMode turns a malformed address into an invalid one instead of letting Qt repair it
    // into something the user did not write.
    const auto url = [&](const char* key) { return QUrl(text(key), QUrl::StrictMode); };
    FlickrService service;
    service.restUrl = url("restUrl");
    service.authUrl = url("authUrl");
    service.uploadUrl = url("uploadUrl");
    service.uploadHost = text("uploadHost");
    service.webUrl = url("webUrl");
    service.apiKey = text("apiKey");
    service.sharedSecret = text("sharedSecret");
    service.groupId = text("groupId");
    // A configured uploadHost wins. Otherwise it is taken from uploadUrl, with the port only if
    // the address names one: host h with port 8443 gives h:8443, while port() is -1 without one.
    if (service.uploadHost.isEmpty() && service.uploadUrl.isValid()) {
        service.uploadHost = service.uploadUrl.host();
        if (service.uploadUrl.port() != -1)
            service.uploadHost += QLatin1Char(':') + QString::number(service.uploadUrl.port());
    }
    return service;
}

bool FlickrService::isAllowedAddress(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // The host is compared as a whole, so a longer name that merely starts with localhost is
    // refused, and so is the IPv6 loopback address.
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

QString FlickrService::shownAddress(const QUrl& url) {
    // The query has to go because a signed GET call carries the API key, the token and the
    // signature there.
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString FlickrService::problem() const {
    QStringList missing;
    const auto need = [&](bool empty, const char* key) {
        if (empty)
            missing.append(QLatin1String(key));
    };
    // Missing settings are collected and reported together, while the later checks stop at the
    // first failure. uploadHost is not asked for, as fromSettings derives it from uploadUrl.
    need(restUrl.isEmpty(), "restUrl");
    need(authUrl.isEmpty(), "authUrl");
    need(uploadUrl.isEmpty(), "uploadUrl");
    need(webUrl.isEmpty(), "webUrl");
    need(apiKey.isEmpty(), "apiKey");
    need(sharedSecret.isEmpty(), "sharedSecret");
    need(groupId.isEmpty(), "groupId");
    if (!missing.isEmpty())
        return tr("Photo upload is not set up: the settings group \"FlickrService\" lacks %1. Nothing was "
                  "sent.")
            .arg(missing.join(QStringLiteral(", ")));
    // Reports the expected form only; the value itself stays out of the message, as does the
    // secret's below.
    if (!isLowerHex(apiKey, 32))
        return tr(
            "Photo upload is not set up: the setting \"apiKey\" must be 32 lower-case hexadecimal digits. "
            "Nothing was sent.");
    if (!isLowerHex(sharedSecret, 16))
        return tr(
            "Photo upload is not set up: the setting \"sharedSecret\" must be 16 lower-case hexadecimal "
            "digits. Nothing was sent.");
    // Holds references to the members, and its order decides which refused address is reported
    // first.
    const struct {
        const char* key;
        const QUrl& url;
    } addresses[] = {
        {"restUrl", restUrl}, {"authUrl", authUrl}, {"uploadUrl", uploadUrl}, {"webUrl", webUrl}};
    for (const auto& address : addresses)
        if (!isAllowedAddress(address.url))
            return tr("Photo upload refuses the address %1 of \"%2\": only https addresses are allowed "
                      "(plain http only to 127.0.0.1 or localhost). Nothing was sent.")
                .arg(shownAddress(address.url), QLatin1String(address.key));
    // QtFlickrPrivate::authorizationUrl appends its own "?api_key=" to this address, so a query
    // already there would break the result.
    if (authUrl.hasQuery())
        return tr(
            "Photo upload is not set up: the setting \"authUrl\" must have no query. Nothing was sent.");
    return QString();
}

} // namespace lustrane
