#pragma once

#include "UiTestSupport.h"

#include "app/AssertionHandler.h"
#include "filter/RenderPipeline.h"
#include "image/RenderException.h"
#include "render/RenderStage.h"
#include "render/RenderStageTask.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <new>

namespace lustrane::test {

// What the probe's tasks do: fill their part with a grey value row by row,
// slowly when asked, or fail.
struct ProbeBehaviour {
    enum Failure { None, OutOfMemory, General };
    std::atomic<int> grey{100};
    std::atomic<int> rowDelayUs{0};
    std::atomic<int> failure{None};
    std::atomic<int> rowsAfterAbort{0};
    std::atomic<int> rowsRendered{0};
    std::atomic<int> stagesBuilt{0};
    std::atomic<bool> failAssertion{false};
};

class ProbeTask : public TileRenderStageTask<uchar> {
public:
    ProbeTask(RenderStage<uchar>* stage, const RenderContext<uchar>* context, const Rect& part,
              ProbeBehaviour* behaviour)
        : TileRenderStageTask<uchar>(stage, context, part), m_behaviour(behaviour),
          m_grey(behaviour->grey.load()) {}

    void run() override {
        if (m_behaviour->failure == ProbeBehaviour::OutOfMemory)
            throw std::bad_alloc();
        if (m_behaviour->failure == ProbeBehaviour::General)
            throw RenderException();
        Image<uchar>& out = *outputView;
        for (std::int32_t y = out.bounds().top; y < out.bounds().bottom; ++y) {
            if (m_behaviour->failAssertion.exchange(false))
                AssertionHandler::fail("ProbeTask.cpp", 7, "run");
            checkAbort();
            uchar* row = out.rowPtr(y);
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
    RenderStageTaskList<uchar> createTasks(int count, const RenderContext<uchar>& context) override {
        RenderStageTaskList<uchar> tasks;
        for (const Rect& part : context.output->bounds().splitIntoParts(count))
            if (!part.isEmpty())
                tasks.push_back(std::make_shared<ProbeTask>(this, &context, part, m_behaviour));
        return tasks;
    }
    void inputRectForOutput(const Rect& outputTile, const Rect&, const RenderContext<uchar>&, const IntSize&,
                            Rect& inputRect) override {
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
    if (!applySettingByName(general, effect))
        return false;
    QFile file(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ParameterMap parameters = general.currentParameters();
    if (general.parseSettingXml(parameters, QString::fromUtf8(file.readAll())) != 0)
        return false;
    general.currentParameters() = parameters;
    return true;
}

} // namespace lustrane::test
