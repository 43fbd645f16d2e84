#include "app/DialogRenderDelegate.h"

#include "render/Renderer.h"

#include <utility>

namespace lustrane {

DialogRenderDelegate::DialogRenderDelegate(StandAloneProgressAbort* dialog, IHostAdapter* host,
                                           std::shared_ptr<IImageIO> imageIO)
    : RenderAndSaveToDiskDelegate(dialog, QString(), QString(), std::move(imageIO), host), m_dialog(dialog) {}

void DialogRenderDelegate::beginImage(int index, const QString& name, const ParameterMap& parameters) {
    RenderAndSaveToDiskDelegate::beginImage(index, name, parameters);
    if (m_dialog && !m_dialog->isAborted())
        m_dialog->setCurrentFile(name, index, m_imageCount);
}

VTResult renderFilesBehindDialog(Renderer& renderer, StandAloneProgressAbort& dialog, IHostAdapter* host,
                                 const QList<int>& imageIDs) {
    DialogRenderDelegate delegate(&dialog, host);
    dialog.show();
    const VTResult result = renderer.renderToDisk(&delegate, imageIDs);
    dialog.hide();
    return dialog.isAborted() && result != kResultDone ? kResultAborted : result;
}

} // namespace lustrane
