#pragma once

#include "FakeFlickrService.h"
#include "upload/FlickrService.h"
#include "upload/QtFlickr.h"

#include <QStringList>
#include <QTest>

#include <vector>

namespace lustrane::test {

// Test credentials: made up, in the shapes the service gives them.
inline const QString kApiKey = QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
inline const QString kSecret = QStringLiteral("9e8d7c6b5a493827");

inline FlickrService serviceAt(const QUrl& base) {
    FlickrService service;
    service.restUrl = base.resolved(QUrl(QStringLiteral("services/rest/")));
    service.authUrl = base.resolved(QUrl(QStringLiteral("services/auth/")));
    service.uploadUrl = base.resolved(QUrl(QStringLiteral("services/")));
    service.uploadHost = QStringLiteral("up.example.test");
    service.webUrl = base.resolved(QUrl(QStringLiteral("web/")));
    service.apiKey = kApiKey;
    service.sharedSecret = kSecret;
    service.groupId = QStringLiteral("777@N20");
    return service;
}

struct Finished {
    int id = 0;
    QtfResponse response;
    QtfError error;
    void* userData = nullptr;
};

// Every requestFinished of a client, in order.
struct FinishedLog {
    explicit FinishedLog(QtFlickr& client) {
        QObject::connect(&client, &QtFlickr::requestFinished, &client,
                         [this](int id, const QtfResponse& r, const QtfError& e, void* user) {
                             entries.push_back({id, r, e, user});
                         });
    }
    bool waitFor(size_t count, int ms = 10000) {
        return QTest::qWaitFor([&] { return entries.size() >= count; }, ms);
    }
    std::vector<Finished> entries;
};

// Every message and log line of the run so far (the test program collects them).
QStringList& capturedMessages();

// Whether text holds any of the credentials a run must never show.
inline bool leaksCredential(const QString& text, const QStringList& extra = {}) {
    for (const QString& secret : QStringList{kApiKey, kSecret} + extra)
        if (!secret.isEmpty() && text.contains(secret))
            return true;
    return false;
}

} // namespace lustrane::test
