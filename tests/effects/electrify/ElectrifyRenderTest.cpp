#include "EffectRenderTestSupport.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreElectrify = test::RestoreEffect<ElectrifyFilter>;

std::shared_ptr<Filter> umbrella(const TileMemory& memory) {
    return test::umbrellaWithTiles<ElectrifyFilter, ElectrifyRenderPipeline>(memory);
}

const Rect kBounds(0, 0, 150, 110);
const Rect kShape(50, 35, 100, 75);

template <class T> BufferPtr blockMask(const Rect& shape) {
    auto mask = std::make_shared<VTImageBuffer>(kBounds, static_cast<int>(sizeof(T)), 1);
    for (int y = kBounds.top; y < kBounds.bottom; ++y)
        for (int x = kBounds.left; x < kBounds.right; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                shape.contains(IntPoint{x, y}) ? SampleTraits<T>::full : T(0);
    return mask;
}

int changedPixelsIn(const VTImageBuffer& a, const VTImageBuffer& b, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)) != 0;
    return n;
}

template <class T> class ElectrifyRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(ElectrifyRender, SampleTypes);

TYPED_TEST(ElectrifyRender, ArcsAroundTheShapeWhateverTheTiles) {
    using T = TypeParam;
    RestoreElectrify restore;
    const BufferPtr input = test::rampPicture<T>(kBounds, 3);
    const BufferPtr mask = blockMask<T>(kShape);
    for (bool radiate : {true, false}) {
        SCOPED_TRACE(radiate);
        ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
        parameters.insert(ElectrifyFilter::kRadiate, radiate);
        const BufferPtr whole = test::renderEffect<T>(umbrella(TileMemory::fixed(100000)), input, false,
                                                      parameters, mask, kShape);
        const BufferPtr tiled =
            test::renderEffect<T>(umbrella(TileMemory::fixed(33)), input, true, parameters, mask, kShape);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Deep inside the shape nothing changes; around it the arcs show.
        EXPECT_EQ(changedPixelsIn(*whole, *input, kShape.inflated(-3)), 0);
        EXPECT_GT(changedPixelsIn(*whole, *input, kBounds), 200);

        parameters.insert(ElectrifyFilter::kSeed, 2);
        const BufferPtr reseeded =
            test::renderEffect<T>(umbrella(TileMemory::fixed(33)), input, true, parameters, mask, kShape);
        EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
    }
}

TYPED_TEST(ElectrifyRender, NoShapeLeavesThePicture) {
    using T = TypeParam;
    RestoreElectrify restore;
    const ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
    const BufferPtr rgb = test::rampPicture<T>(kBounds, 3);
    EXPECT_TRUE(test::sameSamples(*test::renderEffect<T>(umbrella(TileMemory::fixed(50)), rgb, true,
                                                         parameters, blockMask<T>(Rect()), kBounds),
                                  *rgb));
}

} // namespace
