/*
 * Renders a probe effect through the full final-render path and compares the output byte for byte
 * with a reference, for 8-bit and 16-bit samples. A helper swaps the probe into the umbrella
 * filter, a seeded generator makes the input, and one function wraps the request and the render.
 * The first test checks that tile size and threading leave the pixels alone, the second that
 * extreme parameters give the same picture as the nearest limits. The tuning scopes act on the
 * whole process, so each must stay alive until its renders are done.
 */
#include "EffectRenderTestSupport.h"
#include "FrameProbeEffect.h"

#include "effects/EffectFilters.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "image/VTImageBuffer.h"
#include "render/RenderTileSize.h"
#include "render/RenderTuning.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace lustrane;
using namespace lustrane::test;

namespace {
using BufferPtr = std::shared_ptr<VTImageBuffer>;

// The probe takes Brick Wall's place in the umbrella; its tile constants come from here.
TileMemory probeMemory;
std::shared_ptr<Filter> makeProbe() {
    return std::make_shared<ProbeFilter>(probeMemory);
}
constexpr std::int32_t kFrameRenderProbeCode = fourCC("lubW");

// The order matters: makeProbe takes no arguments and reads probeMemory, so the memory has to be
// stored before createFilter runs. The probe must also be registered by then, and the result is
// built before restore goes out of scope.
std::shared_ptr<Filter> umbrellaWithProbe(const TileMemory& memory) {
    registerEffectFilters();
    probeMemory = memory;
    // The umbrella makes its effects now: Brick Wall's own filter is back for the tests that follow.
    const test::RestoreEffect<BrickWallFilter> restore;
    registerEffectFilter(kFrameRenderProbeCode, &makeProbe);
    return createFilter(0);
}

// The fixed seed gives the same picture on every run, and unsigned overflow simply wraps. The
// shift drops the lowest bits, which repeat quickly in a generator of this kind. Taking the
// remainder by full + 1 lets full itself occur as a sample.
template <class T> BufferPtr noiseBuffer(const Rect& bounds, int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    unsigned state = 12345u;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(bounds.left, y));
        for (int i = 0; i < bounds.width() * channels; ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<T>((state >> 8) % (SampleTraits<T>::full + 1u));
        }
    }
    return buffer;
}

ParameterMap probeParameters(const QString& cell, const QVariant& levels) {
    ParameterMap map;
    map.insert(keys::FilterMode, kFrameRenderProbeCode);
    map.insert(kProbeCell, cell);
    map.insert(kProbeLevels, levels);
    return map;
}

// The output takes its bounds, depth and channel count from the input, and four channels mean a
// format with alpha. A failed render is recorded without stopping, so the caller still gets a
// buffer to compare.
template <class T>
BufferPtr frameRender(const std::shared_ptr<Filter>& filter, const BufferPtr& input, bool multithreaded,
                      const ParameterMap& parameters) {
    auto output =
        std::make_shared<VTImageBuffer>(input->bounds, static_cast<int>(sizeof(T)), input->channels);
    const Rect bounds = input->bounds;
    const RenderRequest request(nullptr, nullptr, filter, 1.0, multithreaded, parameters, false, false,
                                PixelFormat::rgb(input->channels == 4), bounds, bounds, bounds, 0, 0, input,
                                output, nullptr, nullptr);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

// Rows are compared one at a time through pixelAddress, so padding after a row cannot cause a
// difference. The byte count comes from a alone, so both buffers need the same sample size and
// channel count. At 1100 pixels, four channels and 16 bits it is 8800.
bool sameSamples(const VTImageBuffer& a, const VTImageBuffer& b) {
    if (a.bounds != b.bounds)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(a.bounds.width()) * a.elementSize * a.channels;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        if (std::memcmp(a.pixelAddress(a.bounds.left, y), b.pixelAddress(b.bounds.left, y), bytes) != 0)
            return false;
    return true;
}

template <class T> class FrameRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(FrameRender, SampleTypes);
} // namespace

TYPED_TEST(FrameRender, SamePixelsForEveryTilingAndThreadCount) {
    using T = TypeParam;
    const Rect bounds(0, 0, 1100, 700);
    const BufferPtr input = noiseBuffer<T>(bounds, 4);
    const ParameterMap parameters = probeParameters(QStringLiteral("7 1179870840"), 5);

    // The oracle: the probe's rule over every pixel.
    VTImageBuffer expected(bounds, sizeof(T), 4);
    for (int y = 0; y < bounds.bottom; ++y)
        for (int x = 0; x < bounds.right; ++x) {
            const T* in = reinterpret_cast<const T*>(input->pixelAddress(x, y));
            T* out = reinterpret_cast<T*>(expected.pixelAddress(x, y));
            for (int c = 0; c < 3; ++c)
                out[c] = probeSample<T>(in[c], x, y, c, 7.0f, 5);
            // The probe's rule covers the three colour channels only; alpha has to come through
            // unchanged.
            out[3] = in[3];
        }

    // A reference this large gives the smallest tiles renderTileSize allows on any machine.
    const TileMemory small{1000000, 0.3f};
    // The tile edge and thread count set for the process replace the pipeline's own.
    const struct {
        int tileEdge;
        int threads;
        bool multithreaded;
    } cases[] = {{0, 0, true},   {0, 0, false},      {300, 0, true},
                 {300, 3, true}, {100000, 0, false}, {100000, 7, true}};
    // The picture is 1100 by 700, so edges of 512 and 300 need several tiles, while 100000 covers
    // it with one.
    for (const auto& c : cases) {
        const RenderTuningScope tuning(c.tileEdge, c.threads);
        const std::shared_ptr<Filter> umbrella = umbrellaWithProbe(small);
        auto* probe = dynamic_cast<ProbeFilter*>(
            static_cast<LustraneFilter&>(*umbrella).effectFilter(kFrameRenderProbeCode).get());
        // The cast gives null if another filter answers to this code, and the test must stop
        // before using it.
        ASSERT_TRUE(probe);
        const int edge = probe->m_pipeline8.tileEdge();
        if (c.tileEdge == 0) {
            EXPECT_EQ(edge, preferredRenderTileSize(1000000, 0.3f));
            EXPECT_EQ(edge, 512);
        } else {
            EXPECT_EQ(edge, c.tileEdge);
        }
        const BufferPtr output = frameRender<T>(umbrella, input, c.multithreaded, parameters);
        EXPECT_TRUE(sameSamples(*output, expected))
            << "edge " << edge << " threads " << c.threads << " " << c.multithreaded;
    }
}

TYPED_TEST(FrameRender, OutOfRangeParametersAreClampedNotFatal) {
    using T = TypeParam;
    const Rect bounds(0, 0, 300, 200);
    const BufferPtr input = noiseBuffer<T>(bounds, 3);
    const RenderTuningScope tiles(128);
    const std::shared_ptr<Filter> umbrella = umbrellaWithProbe(TileMemory{});
    // A zero cell would divide by zero and a negative level count would break the pattern.
    const BufferPtr clamped =
        frameRender<T>(umbrella, input, true, probeParameters(QStringLiteral("0 1179870840"), -3));
    const BufferPtr limits =
        frameRender<T>(umbrella, input, true, probeParameters(QStringLiteral("1 1179870840"), 1));
    // A cell of 0 must act as 1 and a level count of -3 as 1.
    EXPECT_TRUE(sameSamples(*clamped, *limits));
    const BufferPtr nan =
        frameRender<T>(umbrella, input, false, probeParameters(QStringLiteral("nan 1179869540"), 1e9));
    const BufferPtr top =
        frameRender<T>(umbrella, input, false, probeParameters(QStringLiteral("1 1179869540"), 64));
    // A NaN cell also falls to 1, and a level count of 1e9 is held at 64.
    EXPECT_TRUE(sameSamples(*nan, *top));
}
