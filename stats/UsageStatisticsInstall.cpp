/*
 * Connects the parts that produce statistics to the Analytics object through callbacks, so they
 * need not know that class. Each callback asks for the instance when it is called, not when it is
 * installed.
 */
#include "stats/UsageStatisticsInstall.h"

#include "render/final/FinalRenderStatistics.h"
#include "stats/Analytics.h"
#include "stats/FinalRenderEvent.h"
#include "ui/prefs/PreferencesDialog.h"

#include <QCoreApplication>
#include <QThread>

namespace lustrane {

void installUsageStatistics() {
    setUsageStatistics([]() -> UsageStatistics* { return Analytics::instance(); });
    PreferencesDialog::setPendingReportsDeleter([] { Analytics::instance()->deletePendingReports(); });
    setFinalRenderEventRecorder([](VTResult result, const QDateTime& start,
                                   const std::shared_ptr<VTImageBuffer>& input,
                                   const ParameterMap& parameters) {
        // The statistics belong to the main thread, where both render loops run.
        const QCoreApplication* app = QCoreApplication::instance();
        // A render on another thread, or without an application object, is dropped here rather
        // than passed over to the main thread.
        if (!app || QThread::currentThread() != app->thread())
            return;
        recordFinalRenderStatistics(*Analytics::instance(), result, start, input, parameters);
    });
}

} // namespace lustrane
