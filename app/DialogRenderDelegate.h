#pragma once

#include "app/StandAloneProgressAbort.h"
#include "render/RenderAndSaveToDiskDelegate.h"

#include <QList>

namespace lustrane {

class Renderer;

// The disk delegate of a batch rendered from the window: progress and Cancel
// go to the progress dialog, which also names the file being rendered.
class DialogRenderDelegate : public RenderAndSaveToDiskDelegate {
public:
    DialogRenderDelegate(StandAloneProgressAbort* dialog, IHostAdapter* host,
                         std::shared_ptr<IImageIO> imageIO = makeImageIO());

    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;

private:
    StandAloneProgressAbort* m_dialog;
};

// Renders the images behind the shown progress dialog and closes it when the
// run has ended: kResultAborted when Cancel stopped it.
VTResult renderFilesBehindDialog(Renderer& renderer, StandAloneProgressAbort& dialog, IHostAdapter* host,
                                 const QList<int>& imageIDs);

} // namespace lustrane
