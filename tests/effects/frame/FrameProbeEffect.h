#pragma once

// A small effect built on the frame, for the tests: a parameterised pattern
// blended into the input, a pure function of the pixel's image position, so
// any tiling and any thread count must give the same picture.

#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/EffectRenderStageTask.h"
#include "filter/Filter.h"
#include "filter/values/FourCC.h"
#include "image/SampleTraits.h"

#include <cmath>
#include <mutex>

namespace lustrane::test {

// Whether a probe's shared data is built; its build holds the mutex while it
// works and sets ready, and a tile task asks before it reads.
class ProbeReadiness {
public:
    bool isReady() const {
        std::lock_guard<std::mutex> guard(mutex);
        return ready;
    }

protected:
    mutable std::mutex mutex;
    bool ready = false;
};

constexpr std::int32_t kProbeCell = fourCC("PRce");   // size: cell edge, 1..100 % or 1..1000 px
constexpr std::int32_t kProbeLevels = fourCC("PRlv"); // int 1..64
constexpr ScaledValueRange kProbeCellRange{1, 100, 1, 1000};

// The probe's pixel rule, also the test's oracle.
template <class T> T probeSample(T input, int x, int y, int channel, float cell, int levels) {
    const int cx = static_cast<int>(std::floor(x / cell));
    const int cy = static_cast<int>(std::floor(y / cell));
    const int level = ((cx + cy + channel) % levels + levels) % levels;
    const int full = SampleTraits<T>::full;
    const int pattern = levels == 1 ? full : level * full / (levels - 1);
    return static_cast<T>((input + pattern) / 2);
}

template <class T> class ProbeTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;

    void run() override {
        const EffectParameterReader r = this->reader();
        const float cell = r.size(kProbeCell, kProbeCellRange, 1.0f);
        const int levels = r.integer(kProbeLevels, 1, 64);
        Image<T>& out = *this->outputView;
        const Rect& b = out.bounds();
        const int colours = out.format.colourChannels;
        for (int y = b.top; y < b.bottom; ++y) {
            this->checkAbort();
            T* p = out.rowPtr(y);
            for (int x = b.left; x < b.right; ++x, p += out.pixelStride)
                for (int c = 0; c < colours; ++c)
                    p[c] = probeSample<T>(p[c], x, y, c, cell, levels);
            this->reportProgress(double(y - b.top + 1) / b.height());
        }
    }
};

template <class T> class ProbeStage : public EffectRenderStage<T, ProbeTask<T>> {
public:
    using EffectRenderStage<T, ProbeTask<T>>::EffectRenderStage;
};

template <class T> using ProbePipeline = StagedRenderPipeline<T, ProbeStage>;

// The probes' filter around any pipeline of them.
template <template <class> class Pipeline> class ProbeFilterWith : public Filter {
public:
    explicit ProbeFilterWith(const TileMemory& memory)
        : m_pipeline8(this, memory), m_pipeline16(this, memory) {}

    int outputLayerMode(int, const ParameterMap&) const override { return 1; }
    QByteArray pluginIdentifier() const override { return QByteArray(); }
    void defineParameters() override {}
    QString shortName() const override { return QStringLiteral("BrickWall"); }
    RenderPipeline<uchar>* renderPipeline8() override { return &m_pipeline8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_pipeline16; }
    QStringList legacySettingsFolders(const QString&) const override { return QStringList(); }
    int effectCount() const override { return 1; }

    Pipeline<uchar> m_pipeline8;
    Pipeline<ushort> m_pipeline16;
};

using ProbeFilter = ProbeFilterWith<ProbePipeline>;

} // namespace lustrane::test
