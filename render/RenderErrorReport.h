#pragma once

#include <QString>

namespace lustrane {

// The modal dialog that lists the failures of a render run, over the
// application's active window.
void showRenderErrorReport(const QString& errors);

} // namespace lustrane
