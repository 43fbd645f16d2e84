#pragma once

#include "app/StandAloneProgressAbort.h"
#include "render/delegates/RenderAndSaveToDiskDelegate.h"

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
    void setProgress(double fraction) override;
    void setOverallProgress(double fraction) override;
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;

private:
    StandAloneProgressAbort* m_dialog;
    // "All files" counts the files before the current one and the part of it done, so it
    // moves with the file bar and agrees with "n of N".
    double m_fileFraction = 0.0;
};

// Renders the images behind the shown progress dialog and closes it when the
// run has ended: kResultAborted when Cancel stopped it.
VTResult renderFilesBehindDialog(Renderer& renderer, StandAloneProgressAbort& dialog, IHostAdapter* host,
                                 const QList<int>& imageIDs);

} // namespace lustrane
