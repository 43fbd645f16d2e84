/*
 * Feeds the file and batch progress of a render to the dialog. setProgress() stores how much of
 * the current file is done, then has setOverallProgress() combine that with the file's place in
 * the batch; beginImage() clears the share and saveImage() fills it. renderFilesBehindDialog()
 * keeps the delegate on its stack, so it serves a single run.
 */
#include "app/DialogRenderDelegate.h"

#include "render/final/Renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lustrane {

DialogRenderDelegate::DialogRenderDelegate(StandAloneProgressAbort* dialog, IHostAdapter* host,
                                           std::shared_ptr<IImageIO> imageIO)
    : RenderAndSaveToDiskDelegate(dialog, QString(), QString(), std::move(imageIO), host), m_dialog(dialog) {}

void DialogRenderDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    // Cleared before the base call, so that the last file's 1.0 is not added to the new index.
    m_fileFraction = 0.0;
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    if (m_dialog && !m_dialog->isAborted())
        m_dialog->setCurrentFile(name, index, m_imageCount);
}

void DialogRenderDelegate::setProgress(double fraction) {
    // std::clamp would let NaN through, and it would spread into the overall value.
    m_fileFraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    RenderAndSaveToDiskDelegate::setProgress(fraction);
    setOverallProgress(0.0);
}

void DialogRenderDelegate::setOverallProgress(double) {
    // Worked out from the place in the batch, not from the files saved: a file that did not
    // load is passed over all the same.
    const int count = m_imageCount;
    // The argument is ignored. At index 2 of 4 files, half done, this gives (2 + 0.5) / 4 = 0.625.
    RenderAndSaveToDiskDelegate::setOverallProgress(count > 0 ? (m_currentIndex + m_fileFraction) / count
                                                              : 0.0);
}

void DialogRenderDelegate::saveImage(const BufferPtr& output, VTResult result, QString& errors) {
    // Set before the base call, so that overall progress reported during the save counts this file
    // as complete.
    m_fileFraction = 1.0;
    RenderAndSaveToDiskDelegate::saveImage(output, result, errors);
}

VTResult renderFilesBehindDialog(Renderer& renderer, StandAloneProgressAbort& dialog, IHostAdapter* host,
                                 const QList<int>& imageIDs) {
    DialogRenderDelegate delegate(&dialog, host);
    dialog.show();
    const VTResult result = renderer.renderToDisk(&delegate, imageIDs);
    dialog.hide();
    // A Cancel that came too late to stop the run leaves kResultDone standing.
    return dialog.isAborted() && result != kResultDone ? kResultAborted : result;
}

} // namespace lustrane
