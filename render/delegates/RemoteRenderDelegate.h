#pragma once

#include "render/delegates/RenderAndSaveToDiskDelegate.h"

namespace lustrane {

// The server-mode delegate: the host reads and writes the pixels, so it only
// counts the images and passes progress and abort through.
class RemoteRenderDelegate : public RenderAndSaveToDiskDelegate {
public:
    RemoteRenderDelegate(ProgressAbortDelegate* wrapped, const QString& outputFolder,
                         const QString& nameSuffix);

    void beginImage(int index, const QString& name, const ParameterMap& parameters) override;
    void saveImage(const BufferPtr& output, VTResult result, QString& errors) override;
    void endRendering(const QString& errors) override;
};

} // namespace lustrane
