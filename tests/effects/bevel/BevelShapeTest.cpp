#include "EffectRenderTestSupport.h"
#include "effects/bevel/BevelFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "image/VTImageBuffer.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace lustrane;

// The shape is measured once per render and shared by every task; a render
// whose tasks each measure for themselves gives the same pixels.

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Without the set-up stage every task makes the shape itself, as a lone task would.
template <class T> class PerTaskPipeline : public StagedRenderPipeline<T, BevelRenderStage> {
public:
    explicit PerTaskPipeline(Filter* filter) : StagedRenderPipeline<T, BevelRenderStage>(filter) {}
};

bool g_perTask = false;
class TestBevel : public BevelFilter {
public:
    TestBevel() : m_shared8(this), m_shared16(this), m_own8(this), m_own16(this) {}
    RenderPipeline<uchar>* renderPipeline8() override {
        return g_perTask ? static_cast<RenderPipeline<uchar>*>(&m_own8) : &m_shared8;
    }
    RenderPipeline<ushort>* renderPipeline16() override {
        return g_perTask ? static_cast<RenderPipeline<ushort>*>(&m_own16) : &m_shared16;
    }

private:
    BevelRenderPipeline<uchar> m_shared8;
    BevelRenderPipeline<ushort> m_shared16;
    PerTaskPipeline<uchar> m_own8;
    PerTaskPipeline<ushort> m_own16;
};
std::shared_ptr<Filter> makeTest() {
    return std::make_shared<TestBevel>();
}
std::shared_ptr<Filter> makeDefault() {
    return std::make_shared<BevelFilter>();
}
struct RestoreBevel {
    RestoreBevel() {
        registerEffectFilters();
        registerEffectFilter(BevelFilter::kCode, &makeTest);
    }
    ~RestoreBevel() { registerEffectFilter(BevelFilter::kCode, &makeDefault); }
};

const Rect kBevelShapeBounds(0, 0, 161, 117);

template <class T> BufferPtr bevelPicture() {
    auto buffer = std::make_shared<VTImageBuffer>(kBevelShapeBounds, static_cast<int>(sizeof(T)), 3);
    for (int y = 0; y < kBevelShapeBounds.bottom; ++y)
        for (int x = 0; x < kBevelShapeBounds.right; ++x)
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<T*>(buffer->pixelAddress(x, y))[c] =
                    static_cast<T>((x * 3 + y * 2 + c * 50) % 256 * SampleTraits<T>::full / 255);
    return buffer;
}

// A soft ellipse, its size set by rx and ry, over the selection's bounds.
template <class T> BufferPtr ellipse(const Rect& bounds, double rx, double ry) {
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    const double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double a = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 8.0, 0.0, 1.0);
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = static_cast<T>(a * SampleTraits<T>::full);
        }
    return mask;
}

ParameterMap parameters(std::int32_t placement, double smoothness = 40.0,
                        std::int32_t surface = BevelFilter::kNoSurface) {
    ParameterMap map = test::effectDefaults<BevelFilter>();
    map.insert(BevelFilter::kPlacement, placement);
    map.insert(BevelFilter::kWidth, ScaledValue(ScaledValue::kAdaptive, 60).toString());
    map.insert(BevelFilter::kSmoothness, smoothness);
    map.insert(BevelFilter::kSurface, surface);
    return map;
}

template <class T>
BufferPtr bevelRender(const std::shared_ptr<Filter>& filter, const ParameterMap& p, const BufferPtr& mask) {
    const BufferPtr input = bevelPicture<T>();
    // The render writes only the rectangle the effect draws into; like a host's
    // output, the rest keeps the picture, so that whole buffers compare.
    auto output = std::make_shared<VTImageBuffer>(kBevelShapeBounds, static_cast<int>(sizeof(T)), 3);
    output->copyRectFrom(kBevelShapeBounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, true, p, false, false, PixelFormat::rgb(),
                                kBevelShapeBounds, mask->bounds, kBevelShapeBounds, 0, 0, input, output, mask,
                                mask);
    EXPECT_EQ(finalRender(request), kResultDone);
    return output;
}

bool bevelSame(const VTImageBuffer& a, const VTImageBuffer& b) {
    return test::sameSamples(a, b);
}

template <class T> class BevelShapeSharing : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BevelShapeSharing, SampleTypes);

TYPED_TEST(BevelShapeSharing, SharedMeasureGivesThePixelsOfTasksMeasuringAlone) {
    using T = TypeParam;
    RestoreBevel restore;
    const RenderTuningScope tiles(41);
    const Rect selection(30, 20, 131, 97);
    // Smoothness 40 blurs the top of the bevel, 10 does not; a surface adds bumps.
    // The large ellipse reaches the measure's limits (about 20 pixels here), so
    // the distances made for the largest measures are kept; the small one does
    // not, so they are dropped and made again.
    struct Case {
        std::int32_t placement;
        double smoothness;
        std::int32_t surface;
        double rx, ry;
    };
    const Case cases[] = {
        {BevelFilter::kInside, 40.0, BevelFilter::kNoSurface, 48, 36},
        {BevelFilter::kOutside, 40.0, BevelFilter::kNoSurface, 48, 36},
        {BevelFilter::kInside, 10.0, BevelFilter::kNoSurface, 48, 36},
        {BevelFilter::kOutside, 10.0, BevelFilter::kLumps, 48, 36},
        {BevelFilter::kInside, 10.0, BevelFilter::kNoSurface, 12, 9},
        {BevelFilter::kOutside, 40.0, BevelFilter::kNoSurface, 12, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.placement << " " << c.smoothness << " " << c.surface << " " << c.rx);
        const BufferPtr mask = ellipse<T>(selection, c.rx, c.ry);
        const ParameterMap p = parameters(c.placement, c.smoothness, c.surface);
        const auto filter = createFilter(0);
        g_perTask = true;
        const BufferPtr alone = bevelRender<T>(filter, p, mask);
        g_perTask = false;
        const BufferPtr shared = bevelRender<T>(filter, p, mask);
        EXPECT_TRUE(bevelSame(*alone, *shared));
        EXPECT_FALSE(bevelSame(*alone, *bevelPicture<T>()));
    }
}

// A second render of the same filter over another shape measures that shape,
// not the one before.
TYPED_TEST(BevelShapeSharing, EveryRenderMeasuresItsOwnShape) {
    using T = TypeParam;
    RestoreBevel restore;
    const RenderTuningScope tiles(64);
    g_perTask = false;
    const Rect selection(20, 10, 141, 107);
    const BufferPtr wide = ellipse<T>(selection, 60, 48);
    const BufferPtr narrow = ellipse<T>(selection, 30, 20);
    const ParameterMap p = parameters(BevelFilter::kInside);
    const auto reused = createFilter(0);
    const BufferPtr first = bevelRender<T>(reused, p, wide);
    const BufferPtr second = bevelRender<T>(reused, p, narrow);
    const BufferPtr fresh = bevelRender<T>(createFilter(0), p, narrow);
    EXPECT_FALSE(bevelSame(*first, *second));
    EXPECT_TRUE(bevelSame(*second, *fresh));
}

} // namespace
