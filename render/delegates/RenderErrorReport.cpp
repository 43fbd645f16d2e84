#include "render/delegates/RenderErrorReport.h"

#include <QtGlobal>

#include <mutex>
#include <utility>

namespace lustrane {

namespace {
std::mutex g_hookMutex;
RenderErrorReportHook g_hook;
} // namespace

void setRenderErrorReportHook(RenderErrorReportHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

void showRenderErrorReport(const QString& errors) {
    RenderErrorReportHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    // Called outside the lock: the dialog runs an event loop, which may start another render.
    if (hook)
        hook(errors);
    else
        qWarning("%s", qUtf8Printable(errors));
}

} // namespace lustrane
