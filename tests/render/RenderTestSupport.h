/*
 * Supplies the render tests with buffers of known samples, requests built on them, a delegate that
 * records calls, and a stage whose work is a plain function. A test makes its buffers, wraps them
 * in a request and sets FunctionStage objects on a test pipeline; afterwards it reads samples and
 * the recorded counts. Buffers are addressed in image coordinates, and the sample type given to
 * these helpers has to match the one the buffer was made with.
 */
#pragma once

#include "TestFilter.h"
#include "image/VTImageBuffer.h"
#include "render/delegates/ProgressAbortDelegate.h"
#include "render/final/RenderRequest.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace lustrane::test {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using SampleTypes = ::testing::Types<uchar, ushort>;

// A buffer of deterministic samples in 0 … full.
template <class T> BufferPtr makeNoiseBuffer(const Rect& bounds, int channels, unsigned seed) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    unsigned state = seed * 2654435761u + 1u;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(bounds.left, y));
        for (int i = 0; i < bounds.width() * channels; ++i) {
            // The unsigned arithmetic wraps by definition, so a seed gives the same samples on
            // each run.
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after few steps, so they are shifted out.
            // The remainder by full + 1 lets full itself occur: for uchar that is 256, giving 0 to
            // 255.
            row[i] = static_cast<T>((state >> 8) % (SampleTraits<T>::full + 1u));
        }
    }
    return buffer;
}

template <class T> BufferPtr makeFilledBuffer(const Rect& bounds, int channels, T value) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(bounds.left, y));
        std::fill(row, row + bounds.width() * channels, value);
    }
    return buffer;
}

template <class T> T sampleAt(const VTImageBuffer& buffer, int x, int y, int c) {
    // The cast is unchecked: reading a 16-bit buffer as uchar would give half a sample.
    return reinterpret_cast<const T*>(buffer.pixelAddress(x, y))[c];
}

inline RenderRequest makeBufferRequest(const std::shared_ptr<Filter>& filter, const BufferPtr& input,
                                       const BufferPtr& output, bool multithreaded,
                                       const ParameterMap& parameters,
                                       ProgressAbortDelegate* delegate = nullptr,
                                       BufferPtr scaledMask = nullptr, BufferPtr mask = nullptr) {
    // The output is expected to fit the input's bounds, and the input must not be null.
    const Rect bounds = input->bounds;
    const PixelFormat format = PixelFormat::make(PixelFormat::kModeRGB, 3, input->channels == 4);
    return RenderRequest(nullptr, delegate, filter, 1.0, multithreaded, parameters, false, false, format,
                         bounds, bounds, bounds, 0, 0, input, output, std::move(scaledMask), std::move(mask));
}

// A delegate that records what the render tells it.
class RecordingDelegate : public ProgressAbortDelegate {
public:
    std::function<bool(int call)> abortWhen; // given the number of earlier isAborted calls
    std::vector<double> progress;
    std::vector<double> overall;
    int abortCalls = 0;

    // The index passed on is the count before this call, so the first call gets 0. Calls are
    // counted even when no abortWhen is set, and the answer is then false.
    bool isAborted() override { return abortWhen ? abortWhen(abortCalls++) : (++abortCalls, false); }
    void setProgress(double fraction) override { progress.push_back(fraction); }
    void setOverallProgress(double fraction) override { overall.push_back(fraction); }
};

// A stage whose tasks run a given function over their part.
template <class T> class FunctionStage : public RenderStage<T> {
public:
    using Body = std::function<void(RenderStageTask<T>& task, Image<T>& out)>;

    // The tasks of a stage share this one function, so a body that changes captured state must
    // allow for tasks running at the same time.
    FunctionStage(RenderPipeline<T>* pipeline, Body body)
        : RenderStage<T>(pipeline), m_body(std::move(body)) {}

    class Task : public TileRenderStageTask<T> {
    public:
        using TileRenderStageTask<T>::TileRenderStageTask;
        void run() override { static_cast<FunctionStage*>(this->stage)->m_body(*this, *this->outputView); }
        // Lets a body that casts its task to Task report progress.
        void progress(double f) { this->reportProgress(f); }
    };

    RenderStageTaskList<T> createTasks(int count, const RenderContext<T>& context) override {
        // Each createTasks call adds one entry to counts, inputSeen and taskCounts, so equal
        // indexes belong to the same call. taskCounts can be lower than counts, as a small tile
        // yields fewer parts.
        counts.push_back(count);
        inputSeen.push_back(context.input != nullptr);
        auto tasks = this->template makePartTasks<Task>(count, context);
        taskCounts.push_back(static_cast<int>(tasks.size()));
        return tasks;
    }
    void inputRectForOutput(const Rect& tile, const Rect&, const RenderContext<T>&, const IntSize&,
                            Rect& inputRect) override {
        // Left untouched, the rectangle keeps what the caller put in it, so by default the stage
        // adds no request for input.
        if (wantsInput)
            inputRect = tile;
    }

    Rect overwrittenRect(const Rect& tile, const RenderContext<T>&) override {
        return Rect::intersected(tile, overwritten);
    }

    bool wantsInput = false;
    // Empty by default, so a stage claims nothing unless a test sets it.
    Rect overwritten; // what the stage claims its tasks write in full
    std::vector<int> counts;
    std::vector<int> taskCounts;
    std::vector<bool> inputSeen;

private:
    Body m_body;
};

} // namespace lustrane::test
