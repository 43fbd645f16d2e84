/*
 * Supplies render pipelines and host data with known results for the preview tests. A test owns a
 * ProbeBehaviour and hands its address to a ProbePipeline, which passes it through its stages to
 * each task; the tasks read their orders from it and count their work in it while the test watches
 * from its own thread. The behaviour must therefore outlive the pipeline and any running pass.
 * Apart from the probes, there is a loader for factory presets and an adapter that reports a soft
 * elliptic selection.
 */
#pragma once

#include "UiTestSupport.h"

#include "app/AssertionHandler.h"
#include "filter/RenderPipeline.h"
#include "image/RenderException.h"
#include "render/RenderStage.h"
#include "render/RenderStageTask.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace lustrane::test {

// What the probe's tasks do: fill their part with a grey value row by row,
// slowly when asked, or fail.
struct ProbeBehaviour {
    enum Failure { None, OutOfMemory, General };
    // These members are atomic because the test changes and reads them while tasks may be running
    // on other threads.
    std::atomic<int> grey{100};
    std::atomic<int> rowDelayUs{0};
    std::atomic<int> failure{None};
    // Counts rows that were finished with the abort already requested. As checkAbort() comes
    // before each row, this catches an abort that arrives while a row is being filled.
    std::atomic<int> rowsAfterAbort{0};
    std::atomic<int> rowsRendered{0};
    std::atomic<int> stagesBuilt{0};
    std::atomic<bool> failAssertion{false};
};

// Fills one part of a stage's output. The grey is copied when the task is made, so changing it
// during a pass cannot give one task two values; failure and delay are read live in run().
class ProbeTask : public TileRenderStageTask<uchar> {
public:
    ProbeTask(RenderStage<uchar>* stage, const RenderContext<uchar>* context, const Rect& part,
              ProbeBehaviour* behaviour)
        : TileRenderStageTask<uchar>(stage, context, part), m_behaviour(behaviour),
          m_grey(behaviour->grey.load()) {}

    void run() override {
        // Thrown before the first row, so a failing task counts no rows.
        if (m_behaviour->failure == ProbeBehaviour::OutOfMemory)
            throw std::bad_alloc();
        if (m_behaviour->failure == ProbeBehaviour::General)
            throw RenderException();
        Image<uchar>& out = *outputView;
        for (std::int32_t y = out.bounds().top; y < out.bounds().bottom; ++y) {
            // The exchange clears the flag as it reads it, so setting it once fails a single row,
            // even with several tasks running.
            if (m_behaviour->failAssertion.exchange(false))
                AssertionHandler::fail("ProbeTask.cpp", 7, "run");
            checkAbort();
            uchar* row = out.rowPtr(y);
            // Runs over bytes, not pixels: 10 pixels of 4 channels are 40 bytes, and every channel
            // gets the same value.
            for (std::int32_t x = 0; x < out.width() * out.format.totalChannels; ++x)
                row[x] = static_cast<uchar>(m_grey);
            if (context->abortTester->isAborted())
                ++m_behaviour->rowsAfterAbort;
            ++m_behaviour->rowsRendered;
            if (m_behaviour->rowDelayUs > 0)
                QThread::usleep(static_cast<unsigned long>(m_behaviour->rowDelayUs.load()));
        }
    }

private:
    ProbeBehaviour* m_behaviour;
    int m_grey;
};

class ProbeStage : public RenderStage<uchar> {
public:
    ProbeStage(RenderPipeline<uchar>* pipeline, ProbeBehaviour* behaviour)
        : RenderStage<uchar>(pipeline), m_behaviour(behaviour) {}
    // Empty parts are left out, so there may be fewer tasks than count. Each task keeps the
    // address of context, which must stay valid until the tasks are done.
    RenderStageTaskList<uchar> createTasks(int count, const RenderContext<uchar>& context) override {
        RenderStageTaskList<uchar> tasks;
        for (const Rect& part : context.output->bounds().splitIntoParts(count))
            if (!part.isEmpty())
                tasks.push_back(std::make_shared<ProbeTask>(this, &context, part, m_behaviour));
        return tasks;
    }
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<uchar>&, const IntSize&,
                            Rect& inputRect) override {
        // The input is the output tile itself, with no margin, since the probe does not look at
        // neighbouring pixels.
        inputRect = outputTile;
    }

private:
    ProbeBehaviour* m_behaviour;
};

// Two probe stages, so that a pass has a stage boundary to be caught at.
class ProbePipeline : public RenderPipeline<uchar> {
public:
    explicit ProbePipeline(ProbeBehaviour* behaviour)
        : RenderPipeline<uchar>(nullptr), m_behaviour(behaviour) {}
    // Each call replaces the stages with new ones and is counted, so a test can tell a rebuild
    // from a reuse.
    void buildStages(const ParameterMap&) override {
        ++m_behaviour->stagesBuilt;
        m_stages = {std::make_shared<ProbeStage>(this, m_behaviour),
                    std::make_shared<ProbeStage>(this, m_behaviour)};
    }

private:
    ProbeBehaviour* m_behaviour;
};

// A factory preset's parameters over the effect's defaults.
inline bool applyFactoryPreset(GeneralFilter& general, const QString& effect, const QString& fileName) {
    // The effect comes first because its defaults are the base that the preset is laid over.
    if (!applySettingByName(general, effect))
        return false;
    QFile file(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Parsing works on a copy, so a file that fails to parse leaves the effect's defaults in
    // place.
    ParameterMap parameters = general.currentParameters();
    if (general.parseSettingXml(parameters, QString::fromUtf8(file.readAll())) != 0)
        return false;
    general.currentParameters() = parameters;
    return true;
}

// A sample with a soft elliptic selection filling a rectangle, so that the passes see a mask and
// a mask rectangle smaller than the image; edge: how many times the radius the rim is sharp.
class EllipseSelectionAdapter : public StandaloneHostAdapter {
public:
    EllipseSelectionAdapter(const Rect& selection, double edge) : m_selection(selection), m_edge(edge) {}
    Rect currentMaskRect() const override { return m_selection; }
    bool currentImageHasSelection() const override { return true; }
    bool isMaskFullyOpaque() const override { return false; }
    bool currentImageHasMask() override { return true; }
    // The mask is computed on the first call and then kept. It takes the bounds of the current
    // image, so the image must be set before that call.
    BufferPtr maskImage() override {
        if (!m_mask) {
            const Rect bounds = currentImageBounds();
            m_mask = std::make_shared<VTImageBuffer>(bounds, 1, 1);
            for (std::int32_t y = bounds.top; y < bounds.bottom; ++y)
                for (std::int32_t x = bounds.left; x < bounds.right; ++x)
                    *m_mask->pixelAddress(x, y) = coverage(x + 0.5, y + 0.5);
        }
        return m_mask;
    }
    VTResult readMaskPixels(const Rect& rect, VTImageBuffer& destination) override {
        destination.copyRectFrom(Rect::intersected(rect, destination.bounds), *maskImage());
        return kResultDone;
    }
    VTResult readScaledMaskPixels(SingleChannelImage<uchar>& destination, const IntSize& size) override {
        const Rect bounds = currentImageBounds();
        // Evaluates the ellipse at the centre of each scaled pixel instead of shrinking the full
        // mask. With 480 columns on 120, kx is 4 and column 0 is taken at 2.0, the middle of the
        // four it covers. The max() guards against dividing by a size of 0.
        const double kx = double(bounds.width()) / std::max(1, size.width);
        const double ky = double(bounds.height()) / std::max(1, size.height);
        const Rect r = destination.bounds();
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                *destination.buffer.pixelAddress(x, y) = coverage((x + 0.5) * kx, (y + 0.5) * ky);
        return kResultDone;
    }

private:
    // The distance is 0 at the centre and 1 on the rim, and the coverage falls from full to none
    // just inside the rim. With m_edge = 6, a distance of 0.9 gives 0.1 × 6 = 0.6, or 153; below
    // about 0.83 it is 255, and from 1 outwards 0. The selection needs a width and height above 0,
    // as both are divisors.
    uchar coverage(double x, double y) const {
        const double cx = (m_selection.left + m_selection.right) / 2.0;
        const double cy = (m_selection.top + m_selection.bottom) / 2.0;
        const double dx = (x - cx) / (m_selection.width() / 2.0), dy = (y - cy) / (m_selection.height() / 2.0);
        const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * m_edge;
        return static_cast<uchar>(std::lround(std::clamp(edge, 0.0, 1.0) * 255.0));
    }
    Rect m_selection;
    double m_edge;
    BufferPtr m_mask;
};

} // namespace lustrane::test
