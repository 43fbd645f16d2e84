/*
 * Replaces the per-image steps of the disk delegate with a bare count, so no image is written and
 * no error dialog is shown.
 */
#include "render/delegates/RemoteRenderDelegate.h"

namespace lustrane {

RemoteRenderDelegate::RemoteRenderDelegate(ProgressAbortDelegate* wrapped, const QString& outputFolder,
                                           const QString& nameSuffix)
    : RenderAndSaveToDiskDelegate(wrapped, outputFolder, nameSuffix) {}

void RemoteRenderDelegate::beginImage(int, const QString&, const ParameterMap&) {}

void RemoteRenderDelegate::saveImage(const BufferPtr&, VTResult, QString&) {
    // Counted whatever the result, and before the report: the second of four images gives 0.5.
    ++m_doneCount;
    reportOverallProgress();
}

void RemoteRenderDelegate::endRendering(const QString&) {}

} // namespace lustrane
