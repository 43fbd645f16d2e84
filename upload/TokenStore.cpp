/*
 * Keeps one token in the desktop keychain and falls back to memory once the keychain fails. The
 * asynchronous keychain jobs are run to their end in a local event loop, so read, write and remove
 * look synchronous to callers. m_available starts true and is never set back to true after a
 * failure, which keeps later calls away from the keychain.
 */
#include "upload/TokenStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>

#include <qt5keychain/keychain.h>

#include <utility>

namespace lustrane {

namespace {

const QString kEntry = QStringLiteral("token");

// Runs a keychain job to its end; the jobs answer through the event loop.
QKeychain::Error runJob(QKeychain::Job& job) {
    // The callers create their jobs on the stack, so a job must not delete itself when finished.
    job.setAutoDelete(false);
    // Never the plain file that QtKeychain can fall back to.
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back while waiting, but timers and network answers still run, so other
    // slots can be entered before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

// Separates a store that cannot be used from ordinary results such as a missing entry, which must
// not switch the keychain off.
bool unreachable(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::AccessDenied ||
           error == QKeychain::AccessDeniedByUser || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError;
}

std::shared_ptr<TokenStore>& installedStore() {
    static std::shared_ptr<TokenStore> store;
    return store;
}

} // namespace

KeychainTokenStore::KeychainTokenStore(const QString& service) : m_service(service) {}

QString KeychainTokenStore::read() {
    if (!m_available)
        return m_fallback.read();
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(kEntry);
    const QKeychain::Error error = runJob(job);
    if (error == QKeychain::NoError)
        return job.textData();
    if (unreachable(error))
        m_available = false;
    return m_fallback.read();
}

void KeychainTokenStore::write(const QString& token) {
    if (m_available) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(kEntry);
        job.setTextData(token);
        if (runJob(job) == QKeychain::NoError) {
            m_fallback.remove();
            return;
        }
        // Any write error switches to memory, even one unreachable() would not list, because later
        // reads must find the token where it was actually put.
        m_available = false;
    }
    m_fallback.write(token);
}

void KeychainTokenStore::remove() {
    m_fallback.remove();
    if (!m_available)
        return;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(kEntry);
    const QKeychain::Error error = runJob(job);
    if (error != QKeychain::NoError && unreachable(error))
        m_available = false;
}

TokenStore& flickrTokenStore() {
    std::shared_ptr<TokenStore>& store = installedStore();
    // Created on first use, so the application name has to be set before then: it becomes part of
    // the service name.
    if (!store)
        store = std::make_shared<KeychainTokenStore>(QCoreApplication::applicationName() +
                                                     QStringLiteral("/Flickr"));
    return *store;
}

// Replacing the store releases this slot's share of the old one, so references obtained earlier
// may dangle. A null store makes the next flickrTokenStore() call create the keychain one.
void setFlickrTokenStore(std::shared_ptr<TokenStore> store) {
    installedStore() = std::move(store);
}

void moveLegacyToken(TokenStore& store) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Flickr"));
    if (!settings.contains(kEntry))
        return;
    const QString legacy = settings.value(kEntry).toString();
    // A token already in the store wins over the legacy one. The plain entry is removed in either
    // case, even if the store could only keep the token in memory.
    if (!legacy.isEmpty() && store.read().isEmpty())
        store.write(legacy);
    settings.remove(kEntry);
    settings.sync();
}

} // namespace lustrane
