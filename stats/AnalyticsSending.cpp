/*
 * Posts queued report files to the endpoint and deletes each file once its answer arrives without
 * an error. startIfEnabled creates the network manager, without which nothing is sent, and asks
 * the address once with a plain get. fillPosts starts the posts, and replyFinished takes the
 * answers to both kinds of request. They share m_pendingReplies, from reply to file path, which
 * caps the posts under way and keeps a file from being posted twice. An error sets m_offline,
 * which holds back new posts until an answer succeeds. At quit, flushReportsAtQuit must come
 * before releaseNetwork, which drops the manager.
 */
#include "stats/Analytics.h"

#include "app/PreferenceKeys.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace lustrane {

namespace {

// A post that hangs would hold one of the five places for the rest of the run.
constexpr int kTransferTimeoutMs = 60000;

QNetworkRequest requestTo(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    // This limit starts again whenever data moves, so a slow trickle never reaches it; the timer
    // in bound() caps the whole exchange.
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

// Only a web address is ever asked; anything else (or nothing) means no sending.
bool isWebAddress(const QString& url) {
    const QUrl address(url);
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"));
}

} // namespace

void Analytics::startIfEnabled() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    if (!settings.contains(prefs::AnalyticsEnabled) || !settings.value(prefs::AnalyticsEnabled).toBool())
        return;
    if (m_clientId.isNull())
        return;
    // Both flags are set before the address is checked, so recording goes on even when there is
    // nowhere to send.
    m_sendingEnabled = true;
    m_recordingEnabled = true;
    if (m_manager || !isWebAddress(m_endpointUrl))
        return;
    m_manager = std::make_unique<QNetworkAccessManager>();
    connect(m_manager.get(), &QNetworkAccessManager::finished, this, &Analytics::replyFinished);
    bound(m_manager->get(requestTo(m_endpointUrl)));
}

void Analytics::bound(QNetworkReply* reply) const {
    // Nothing of an answer is kept: what arrives is dropped at once.
    const qint64 byteLimit = m_replyByteLimit;
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, byteLimit](qint64 received, qint64) {
        if (received > byteLimit)
            reply->abort();
    });
    // With the reply as context the timer dies with it, and isRunning spares a finished reply that
    // still waits for deleteLater. An abort also ends in replyFinished, as an error.
    QTimer::singleShot(m_replyTimeLimitMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
}

void Analytics::sendPendingReports() {
    if (m_pendingReplies.size() >= kMaxPendingPosts || !m_sendingEnabled || m_offline || !m_manager)
        return;
    fillPosts();
}

void Analytics::fillPosts() {
    const QDir folder(m_reportsFolder);
    for (const QString& name : queuedReportNames()) {
        if (m_pendingReplies.size() >= kMaxPendingPosts)
            break;
        const QString path = folder.absolutePath() + QLatin1Char('/') + name;
        // A file stays on disk until its answer comes, so the queue can still list one that is
        // being posted.
        if (m_pendingReplies.key(path, nullptr))
            continue;
        // Only a regular file that is not a link: a link swapped in would post what it points to.
        QFile file;
        const int fd = platform::openRegularFileForReading(QFile::encodeName(path).toStdString(), true);
        if (fd < 0)
            continue;
        // After a successful open, AutoCloseHandle lets file.close() close the descriptor; until
        // then it has to be closed by hand.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.isEmpty()) {
            QFile::remove(path);
            schedulePass();
            continue;
        }
        QNetworkRequest request = requestTo(m_endpointUrl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
        QNetworkReply* reply = m_manager->post(request, bytes);
        bound(reply);
        m_pendingReplies.insert(reply, path);
    }
}

void Analytics::replyFinished(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        // Only the map entry goes; the file stays and can be posted again.
        m_pendingReplies.remove(reply);
        m_offline = true;
    } else {
        // The first get is not in the map, so its success deletes no file but still clears
        // m_offline.
        const auto found = m_pendingReplies.constFind(reply);
        if (found != m_pendingReplies.cend())
            QFile::remove(found.value());
        m_pendingReplies.remove(reply);
        if (!m_quitting)
            schedulePass();
        m_offline = false;
    }
    reply->deleteLater();
}

void Analytics::flushReportsAtQuit() {
    // Set first, so that answers arriving during the wait below schedule no further pass.
    m_quitting = true;
    writeSessionReport();
    if (!m_sendingEnabled || m_offline)
        return;
    if (m_pendingReplies.size() < kMaxPendingPosts && m_manager)
        fillPosts();
    if (m_pendingReplies.isEmpty())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // replyFinished was connected earlier and so runs first: by the time the loop quits, the
    // answered post has left the map. With three posts pending, exec runs up to three times unless
    // the timer ends the wait.
    connect(m_manager.get(), &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kQuitWaitMs);
    do {
        loop.exec();
    } while (timer.isActive() && !m_pendingReplies.isEmpty());
}

void Analytics::releaseNetwork() {
    m_pendingReplies.clear();
    // Disconnected before the manager is destroyed, so that replies cut off with it cannot call
    // back into replyFinished.
    if (m_manager)
        m_manager->disconnect(this);
    m_manager.reset();
}

} // namespace lustrane
