/*
 * Passes failed assertions to one replaceable hook, kept with its mutex in function-local statics
 * so that both exist at first use. The hook runs while the mutex is held, so it must not call
 * install() or fail() itself. A hook that returns false sets silenced, and fail() then returns
 * early until install() clears it.
 */
#include "app/AssertionHandler.h"

#include <QString>
#include <QtDebug>

#include <atomic>
#include <mutex>

namespace lustrane {

namespace {
std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
AssertionHandler::Hook& hook() {
    static AssertionHandler::Hook h = &AssertionHandler::logToDebugOutput;
    return h;
}
std::atomic<bool> silenced{false};
} // namespace

void AssertionHandler::install(Hook h) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
    silenced = false;
}

void AssertionHandler::fail(const char* file, unsigned line, const char* function) {
    if (silenced)
        return;
    std::lock_guard<std::mutex> lock(hookMutex());
    // An empty hook drops the failure without silencing later ones.
    if (hook() && !hook()(file, line, function))
        silenced = true;
}

bool AssertionHandler::logToDebugOutput(const char* file, unsigned line, const char* function) {
    qWarning().noquote() << QString("Assertion failed on line %1 in file %2 (function %3).")
                                .arg(line)
                                .arg(QString::fromUtf8(file), QString::fromUtf8(function));
    return true;
}

} // namespace lustrane
