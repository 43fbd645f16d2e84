#pragma once

#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "render/RenderStage.h"
#include "render/RenderStageTask.h"

#include <memory>

namespace lustrane {

// Where a stage pass gets its pixels: the final render reads its request, the preview its tile's
// input and the host.
template <class T> class StageInputSource {
public:
    virtual ~StageInputSource() = default;
    // Sets input to the input pixels over rect, which lies inside the scaled image.
    virtual VTResult readStageInput(const Rect& rect, std::shared_ptr<Image<T>>& input) = 0;
    // Fills extra (bounds in the image scaled to their size) with the whole input at that size.
    virtual VTResult readExtraInput(VTImageBuffer& extra) = 0;
};

template <class T> struct PreparedStage {
    VTResult result = kResultDone; // a failed read's code; the tasks are then empty
    RenderStageTaskList<T> tasks;  // each with its own RenderStageTaskProgress
};

// Prepares one stage over one output tile the same way for the final render and the preview:
// reads the input the stage asks for, copies it wherever the stage does not overwrite the tile,
// fills the stage's extra input, and makes the stage's tasks. The tasks are the caller's to run.
template <class T> class StagePass {
public:
    // The context's scaled image bounds and scaled mask rectangle are those of the render.
    StagePass(RenderContext<T>& context, StageInputSource<T>& source, const PixelFormat& format,
              int taskCount)
        : m_context(context), m_source(source), m_format(format), m_taskCount(taskCount) {}

    // output covers tile and becomes the context's output; a null output (an empty tile) gets no
    // tasks. backdrop, when given, fills output first for a stage that reads no input.
    PreparedStage<T> prepare(RenderStage<T>& stage, const Rect& tile, const std::shared_ptr<Image<T>>& output,
                             const Image<T>* backdrop = nullptr);

private:
    VTResult readInput(RenderStage<T>& stage, const Rect& tile);
    void copyUnwritten(RenderStage<T>& stage, const Rect& tile, Image<T>& output) const;

    RenderContext<T>& m_context;
    StageInputSource<T>& m_source;
    PixelFormat m_format;
    int m_taskCount;
};

extern template class StagePass<uchar>;
extern template class StagePass<ushort>;

} // namespace lustrane
