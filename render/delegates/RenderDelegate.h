#pragma once

#include "filter/ParameterMap.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/delegates/ProgressAbortDelegate.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lustrane {

class RowStreaming;

// Decides where the images of a render run come from and where the results
// go. errors collects one line per failure over the run.
class RenderDelegate : public ProgressAbortDelegate {
public:
    using BufferPtr = std::shared_ptr<VTImageBuffer>;

    // false cancels the run before any image.
    virtual bool beginRendering(const QStringList& names) = 0;
    virtual void beginImage(int index, const QString& name, const ParameterMap& parameters) = 0;
    // The current image, or empty to skip it; the out-parameters describe it.
    virtual BufferPtr loadImage(QString& errors, PixelFormat& layout, Rect& imageBounds,
                                Rect& wholeImageBounds, Rect& maskRect) = 0;
    // Longest side the rendered image may have; below 1 means no limit.
    virtual int maxOutputSize() = 0;
    virtual void saveImage(const BufferPtr& output, VTResult result, QString& errors) = 0;
    // Lets the saves still under way complete (their failures join errors) and drops work begun
    // for files the run no longer reaches; called once after the last image, before endRendering.
    virtual void finishSaves(QString& errors) { (void)errors; }
    virtual void endRendering(const QString& errors) = 0;
    virtual QString outputFileName(const QString& inputPath) = 0;
    // The image just loaded streams: its rows arrive while it renders and the output's go as
    // they are done. Null (the default) renders whole pictures.
    virtual RowStreaming* rowStreaming() { return nullptr; }
};

} // namespace lustrane
