#pragma once

#include <QString>

#include <functional>

namespace lustrane {

// Shows the failures of a render run to the user. The render library has no
// windows: the application installs its dialog here at start-up.
using RenderErrorReportHook = std::function<void(const QString& errors)>;

// Replaces the hook; an empty one removes it.
void setRenderErrorReportHook(RenderErrorReportHook hook);

// Hands errors to the hook. Without one they go to the debug output, as a
// render outside the application has nowhere else to show them.
void showRenderErrorReport(const QString& errors);

} // namespace lustrane
