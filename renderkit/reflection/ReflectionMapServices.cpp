/*
 * Keeps one process-wide set of callbacks behind a mutex; readers get a copy, so the callbacks run
 * outside the lock.
 */
#include "renderkit/reflection/ReflectionMapServices.h"

#include <mutex>

namespace lustrane {

namespace {
std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}
// Callers must hold servicesMutex while using the reference.
ReflectionMapServices& installed() {
    static ReflectionMapServices s;
    return s;
}
} // namespace

void setReflectionMapServices(const ReflectionMapServices& services) {
    std::lock_guard<std::mutex> lock(servicesMutex());
    installed() = services;
}

ReflectionMapServices reflectionMapServices() {
    std::lock_guard<std::mutex> lock(servicesMutex());
    return installed();
}

} // namespace lustrane
