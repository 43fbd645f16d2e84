/*
 * Takes one stage from its input request to a list of tasks ready to run. The shared context
 * carries the state: its input is replaced first, the output pixels are filled from it, and its
 * output is set just before the tasks are made. A failed read returns early with no tasks.
 */
#include "render/StagePass.h"

#include "render/ParallelCopy.h"
#include "render/RenderStageTaskProgress.h"

namespace lustrane {

template <class T>
PreparedStage<T> StagePass<T>::prepare(RenderStage<T>& stage, const Rect& tile,
                                       const std::shared_ptr<Image<T>>& output, const Image<T>* backdrop) {
    PreparedStage<T> prepared;
    prepared.result = readInput(stage, tile);
    if (prepared.result != kResultDone)
        return prepared;
    if (output) {
        if (m_context.input)
            copyUnwritten(stage, tile, *output);
        else if (backdrop)
            output->copyOverlapFrom(*backdrop);
    }
    if (const std::shared_ptr<VTImageBuffer> extra = stage.extraInputRect(m_format, m_context)) {
        prepared.result = m_source.readExtraInput(*extra);
        if (prepared.result != kResultDone)
            return prepared;
    }

    // Set even when null, so the context does not keep the output of an earlier tile.
    m_context.output = output;
    if (!output)
        return prepared;
    prepared.tasks = stage.createTasks(m_taskCount, m_context);
    for (const auto& task : prepared.tasks)
        task->setProgressSink(std::make_shared<RenderStageTaskProgress>());
    return prepared;
}

// Leaves the context's input empty when the stage asks for nothing or the read fails; prepare
// takes an empty input as its cue to use the backdrop.
template <class T> VTResult StagePass<T>::readInput(RenderStage<T>& stage, const Rect& tile) {
    // A stage that asks for no input sees none, not the input of the stage before.
    m_context.input.reset();
    const IntSize scaledSize = m_context.scaledSize();
    Rect rect;
    stage.inputRectForOutput(tile, m_context.scaledMaskRect, m_context, scaledSize, rect);
    // A stage may ask for a margin beyond the image: columns -8 to 264 of an image 200 wide become
    // 0 to 200.
    rect.intersect(Rect(0, 0, scaledSize.width, scaledSize.height));
    if (rect.isEmpty())
        return kResultDone;
    std::shared_ptr<Image<T>> input;
    const VTResult r = m_source.readStageInput(rect, input);
    if (r == kResultDone)
        m_context.input = std::move(input);
    return r;
}

template <class T>
void StagePass<T>::copyUnwritten(RenderStage<T>& stage, const Rect& tile, Image<T>& output) const {
    // Clipped to the tile, since only pixels inside it can be spared the copy.
    const Rect overwritten = Rect::intersected(stage.overwrittenRect(tile, m_context), tile);
    if (overwritten.isEmpty()) {
        copyOverlapParallel(output, *m_context.input);
        return;
    }
    for (const Rect& rest : subtractRect(tile, overwritten)) {
        Image<T> part(output, rest);
        copyOverlapParallel(part, *m_context.input);
    }
}

// These match the extern declarations in the header; another sample type needs a line in both
// places.
template class StagePass<uchar>;
template class StagePass<ushort>;

} // namespace lustrane
