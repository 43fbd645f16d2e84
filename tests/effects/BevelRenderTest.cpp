/*
 * Renders a small synthetic picture through the complete final render and compares the results
 * sample by sample. The tile size is the main thing varied: umbrella stores it in a global, and
 * the filter built by makeSized hands it to its two pipelines, one for each sample depth. The
 * tests then check that tiling and threads leave no trace in the pixels, that a mask confines the
 * effect, and that both depths agree closely. Each test holds a RestoreBevel while it works with
 * the replaced filter.
 */
#include "EffectRenderTestSupport.h"
#include "effects/bevel/BevelFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "image/VTImageBuffer.h"
#include "render/FinalRender.h"
#include "render/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Bevel with tiles of a chosen edge, in the umbrella's place for the effect.
TileMemory g_memory;
// Both pipelines receive g_memory while the filter is being constructed, so the global has to be
// set before that.
class SizedBevel : public BevelFilter {
public:
    SizedBevel() : m_sized8(this, g_memory), m_sized16(this, g_memory) {}
    RenderPipeline<uchar>* renderPipeline8() override { return &m_sized8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_sized16; }

private:
    BevelRenderPipeline<uchar> m_sized8;
    BevelRenderPipeline<ushort> m_sized16;
};
std::shared_ptr<Filter> makeSized() {
    return std::make_shared<SizedBevel>();
}
using RestoreBevel = test::RestoreEffect<BevelFilter>;
// makeSized is passed as a plain function without arguments, so the tile size has to travel
// through g_memory. Each call overwrites the size set by the one before.
std::shared_ptr<Filter> umbrella(const TileMemory& memory) {
    g_memory = memory;
    return test::umbrellaWith<BevelFilter>(&makeSized);
}

// Both sides are prime, so tiles cannot fit evenly: an edge of 37 leaves 25 columns and 20 rows
// over.
const Rect kBounds(0, 0, 173, 131);

template <class T> BufferPtr picture(int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(kBounds, static_cast<int>(sizeof(T)), channels);
    for (int y = 0; y < kBounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(0, y));
        for (int x = 0; x < kBounds.right; ++x)
            for (int c = 0; c < channels; ++c) {
                // The steps of 3 and 5 make neighbours differ across and down, and 70 sets the
                // channels apart. At x 60, y 20, channel 0 the sum 280 wraps to 24.
                const int v8 = (x * 3 + y * 5 + c * 70) % 256;
                // Full scale is 32768 at 16 bits, not 65535; adding 127 rounds to nearest. 255
                // becomes 32768 and 128 becomes 16448.
                row[x * channels + c] = static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
            }
    }
    return buffer;
}

ParameterMap bevelParameters() {
    ParameterMap map = test::effectDefaults<BevelFilter>();
    return map;
}

// T sets the sample size of the output and must match that of the input. A failed render is
// reported but the buffer is still returned, so the caller's comparisons run as well.
template <class T>
BufferPtr render(const std::shared_ptr<Filter>& filter, const BufferPtr& input, bool threads,
                 const ParameterMap& parameters, const BufferPtr& mask = nullptr,
                 const Rect& maskRect = kBounds) {
    auto output = std::make_shared<VTImageBuffer>(kBounds, static_cast<int>(sizeof(T)), input->channels);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, threads, parameters, false, false,
                                PixelFormat::rgb(input->channels == 4), kBounds, maskRect, kBounds, 0, 0,
                                input, output, mask, mask);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

bool same(const VTImageBuffer& a, const VTImageBuffer& b) {
    return test::sameSamples(a, b);
}

template <class T> class BevelRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
// Each TYPED_TEST below runs once with uchar and once with ushort.
TYPED_TEST_SUITE(BevelRender, SampleTypes);

TYPED_TEST(BevelRender, SameSeedSamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreBevel restore;
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const BufferPtr input = picture<T>(channels);
        ParameterMap parameters = bevelParameters();
        parameters.insert(BevelFilter::kSurface, BevelFilter::kLumps);
        parameters.insert(BevelFilter::kDarken, 40);
        // An edge of 100000 is far beyond the picture, so the reference is rendered without tile
        // seams and without threads. The second render has many seams and threads, yet must match
        // it exactly.
        const BufferPtr reference = render<T>(umbrella(TileMemory::fixed(100000)), input, false, parameters);
        const BufferPtr tiled = render<T>(umbrella(TileMemory::fixed(37)), input, true, parameters);
        EXPECT_TRUE(same(*reference, *tiled));
        // Without this, a render that merely copied its input would pass the comparison above.
        EXPECT_FALSE(same(*reference, *input));

        parameters.insert(BevelFilter::kSeed, 2);
        // Tiling and threads are as in the tiled render, so a difference can come from the seed
        // alone.
        const BufferPtr reseeded = render<T>(umbrella(TileMemory::fixed(37)), input, true, parameters);
        EXPECT_FALSE(same(*reference, *reseeded));
    }
}

TYPED_TEST(BevelRender, OutputStaysInsideTheSelection) {
    using T = TypeParam;
    RestoreBevel restore;
    const BufferPtr input = picture<T>(3);
    auto mask = std::make_shared<VTImageBuffer>(kBounds, static_cast<int>(sizeof(T)), 1);
    // The mask is full for x below 80 and zero from there on. 80 is no multiple of the tile edge
    // 50, so the selection's edge does not depend on a tile seam.
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = (x < 80) ? SampleTraits<T>::full : T(0);
    const BufferPtr out = render<T>(umbrella(TileMemory::fixed(50)), input, true, bevelParameters(), mask);
    int changed = 0;
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x) {
            const T* o = reinterpret_cast<const T*>(out->pixelAddress(x, y));
            const T* i = reinterpret_cast<const T*>(input->pixelAddress(x, y));
            if (x >= 80) {
                // Pixels outside must be identical to the last byte; ASSERT stops at the first bad
                // one instead of reporting thousands.
                ASSERT_TRUE(std::memcmp(o, i, 3 * sizeof(T)) == 0) << x << "," << y;
            } else {
                changed += std::memcmp(o, i, 3 * sizeof(T)) != 0;
            }
        }
    // More than half of the 80 * 131 selected pixels, 5240, must change, so an effect that does
    // nothing fails.
    EXPECT_GT(changed, 80 * kBounds.bottom / 2);
}

TEST(BevelRenderDepths, SixteenBitsReducedStayNearEightBits) {
    RestoreBevel restore;
    const ParameterMap parameters = bevelParameters();
    const BufferPtr out8 =
        render<uchar>(umbrella(TileMemory::fixed(64)), picture<uchar>(3), true, parameters);
    const BufferPtr out16 =
        render<ushort>(umbrella(TileMemory::fixed(64)), picture<ushort>(3), true, parameters);
    int below = 0, above = 0;
    for (int y = 0; y < kBounds.bottom; ++y)
        for (int x = 0; x < kBounds.right; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = reinterpret_cast<const uchar*>(out8->pixelAddress(x, y))[c];
                const int b16 = reinterpret_cast<const ushort*>(out16->pixelAddress(x, y))[c];
                // Reduces 0..32768 to 0..255 with rounding, the reverse of the scaling in picture:
                // 16448 gives 128 again.
                const int b = (b16 * 255 + 16384) / 32768;
                // The two directions are kept apart because their limits differ: a = 128 with b =
                // 130 raises below to 2 and leaves above alone.
                below = std::max(below, b - a);
                above = std::max(above, a - b);
            }
    // Samples are written back truncated, so the 8-bit result may lie below the
    // reduced 16-bit one; never above the rounding step.
    EXPECT_LE(below, 3);
    EXPECT_LE(above, 1);
}

} // namespace
