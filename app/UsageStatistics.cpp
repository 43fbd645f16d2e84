/*
 * Keeps the installed statistics accessor and the consent flag for the whole process.
 */
#include "app/UsageStatistics.h"

#include <utility>

namespace lustrane {

namespace {
UsageStatisticsInstance& installedInstance() {
    // A local static is built on the first call, so setUsageStatistics() works even during another
    // file's static initialisation.
    static UsageStatisticsInstance instance;
    return instance;
}
bool g_consentQuestionAllowed = false;
} // namespace

void setUsageStatistics(UsageStatisticsInstance instance) {
    installedInstance() = std::move(instance);
}

bool hasUsageStatistics() {
    return static_cast<bool>(installedInstance());
}

UsageStatistics* usageStatistics() {
    return installedInstance() ? installedInstance()() : nullptr;
}

void setConsentQuestionAllowed(bool allowed) {
    g_consentQuestionAllowed = allowed;
}

bool consentQuestionAllowed() {
    return g_consentQuestionAllowed;
}

} // namespace lustrane
