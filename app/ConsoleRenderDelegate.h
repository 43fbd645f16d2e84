#pragma once

#include "render/RenderAndSaveToDiskDelegate.h"

namespace lustrane {

// The render-to-disk delegate of a run without a window: failures go to
// stderr instead of a dialog, and progress to nowhere.
class ConsoleRenderDelegate : public RenderAndSaveToDiskDelegate {
public:
    explicit ConsoleRenderDelegate(IHostAdapter* host);

    // A render that failed says so (the disk delegate reports only load and
    // save failures).
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;

protected:
    void showErrorReport(const QString& errors) override;
};

} // namespace lustrane
