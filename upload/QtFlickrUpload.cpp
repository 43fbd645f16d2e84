/*
 * Builds the signed multipart form of one picture, posts it and turns the byte counts of the
 * transfer into percentages. upload() chooses the address, draws a boundary and walks the
 * arguments once, so the signing text and the form parts come from the same sorted keys. The
 * signature and the picture follow, and the reply goes to send(), which ties it to the request id
 * and the caller's data. Progress travels from the reply through progressPercent() to the public
 * client's signal.
 */
#include "upload/QtFlickr.h"
#include "upload/QtFlickrPrivate.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <cmath>

// The multipart form of a photo upload and its progress.
namespace lustrane {

QByteArray QtFlickrPrivate::makeBoundary() {
    // Digits 1 to 9 and letters b to x, as the service's own clients draw them.
    QRandomGenerator* random = QRandomGenerator::system();
    QByteArray boundary;
    for (int i = 0; i < 15; ++i) {
        const bool digit = random->generate() % 2 == 1;
        const quint32 next = random->generate();
        // The number picks within one range: 10 gives 49 + 1, the digit 2, or 98 + 10, the letter
        // l.
        boundary.append(static_cast<char>(digit ? 49 + next % 9 : 98 + next % 23));
    }
    return boundary;
}

QByteArray QtFlickrPrivate::formDataPart(const QString& name, const QString& value,
                                         const QByteArray& boundary, const QString& fileName) const {
    QByteArray part = "--" + boundary + "\r\n";
    part += "Content-Disposition: form-data; name=\"" + name.toUtf8() + '"';
    // A file part ends after its headers and ignores the value: the caller must append the bytes
    // and the line break that closes them.
    if (!fileName.isEmpty())
        return part + "; filename=\"" + fileName.toUtf8() + "\"\r\nContent-Type: image/jpeg\r\n\r\n";
    return part + "\r\n\r\n" + value.toUtf8() + "\r\n";
}

int QtFlickrPrivate::progressPercent(qint64 bytesSent, qint64 bytesTotal) {
    // Qt reports -1 for an unknown total. This test must come before the next one, which would
    // turn it into 100.
    if (bytesTotal == -1)
        return -1;
    // The network layer reports 0 of 0 once the form has gone: nothing is left to send.
    if (bytesTotal <= 0)
        return 100;
    // Rounds to the nearest whole percent: 2 of 3 bytes is 66.67, plus 0.5 is 67.17, cut down to
    // 67.
    return static_cast<int>(
        std::floor(static_cast<double>(bytesSent) / static_cast<double>(bytesTotal) * 100.0 + 0.5));
}

void QtFlickrPrivate::uploadProgress(qint64 bytesSent, qint64 bytesTotal) {
    emit q->uploadProgress(progressPercent(bytesSent, bytesTotal));
}

int QtFlickrPrivate::upload(const QtfUploadRequest& photo, const QMap<QString, QString>& request,
                            void* userData) {
    // The last path segment is joined without a separator, so the configured address has to end in
    // a slash.
    const QUrl url(service.uploadUrl.toString() +
                       (photo.photoId.isEmpty() ? QStringLiteral("upload/") : QStringLiteral("replace/")),
                   QUrl::TolerantMode);
    if (!FlickrService::isAllowedAddress(url))
        return refuse(url, request, userData);
    const QByteArray boundary = makeBoundary();
    QMap<QString, QString> args = photo.args;
    args.insert(QStringLiteral("api_key"), apiKey);
    if (!token.isEmpty())
        args.insert(QStringLiteral("auth_token"), token);
    if (!photo.photoId.isEmpty())
        args.insert(QStringLiteral("photo_id"), photo.photoId);
    QString signing = apiSecret;
    QByteArray body;
    // QMap iterates in ascending key order, the order in which the signature expects names and
    // values after the secret. The signature itself and the picture stay out of the signed text.
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        signing += it.key() + it.value();
        body += formDataPart(it.key(), it.value(), boundary);
    }
    body += formDataPart(QStringLiteral("api_sig"), signature(signing), boundary);
    // The picture's own name: the local path of the temporary file is ours alone.
    const QString sentName = photo.fileName.isEmpty() ? QFileInfo(photo.file).fileName() : photo.fileName;
    body += formDataPart(QStringLiteral("photo"), QString(), boundary, sentName);
    QFile file(photo.file);
    if (file.open(QIODevice::ReadOnly))
        body += file.readAll();
    file.close();
    // The leading line break closes the picture's bytes, which formDataPart() left open.
    body += "\r\n--" + boundary + "--\r\n\r\n";

    QNetworkRequest post(url);
    post.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    post.setRawHeader("Host", service.uploadHost.toUtf8());
    QNetworkReply* reply = manager->post(post, body);
    connect(reply, &QNetworkReply::uploadProgress, this, &QtFlickrPrivate::uploadProgress);
    return send(reply, request, userData);
}

} // namespace lustrane
