#include "EffectRenderTestSupport.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "image/VTImageBuffer.h"
#include "tests/support/BufferTestSupport.h"

#include <QImage>

#include "render/RenderTuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
using RestoreElectrify = test::RestoreEffect<ElectrifyFilter>;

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
        const BufferPtr whole =
            test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kShape);
        const BufferPtr tiled =
            test::renderTiled<T>(33, test::umbrella(), input, true, parameters, mask, kShape);
        EXPECT_TRUE(test::sameSamples(*whole, *tiled));
        // Deep inside the shape nothing changes; around it the arcs show.
        EXPECT_EQ(changedPixelsIn(*whole, *input, kShape.inflated(-3)), 0);
        EXPECT_GT(changedPixelsIn(*whole, *input, kBounds), 200);

        parameters.insert(ElectrifyFilter::kSeed, 2);
        const BufferPtr reseeded =
            test::renderTiled<T>(33, test::umbrella(), input, true, parameters, mask, kShape);
        EXPECT_FALSE(test::sameSamples(*whole, *reseeded));
    }
}

TYPED_TEST(ElectrifyRender, NoShapeLeavesThePicture) {
    using T = TypeParam;
    RestoreElectrify restore;
    const ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
    const BufferPtr rgb = test::rampPicture<T>(kBounds, 3);
    EXPECT_TRUE(test::sameSamples(
        *test::renderTiled<T>(50, test::umbrella(), rgb, true, parameters, blockMask<T>(Rect()), kBounds),
        *rgb));
}

} // namespace

namespace {

// For looking at: LUSTRANE_ELECTRIFY_VIEW names a folder holding starrgb.png
// and starmask.png (a picture and a selection of its shape); the renders of
// the default and of a few settings land there.
TEST(ElectrifyRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    RestoreElectrify restore;
    const QString folder = qEnvironmentVariable("LUSTRANE_ELECTRIFY_VIEW");
    const QImage picture = QImage(folder + "/starrgb.png").convertToFormat(QImage::Format_RGB888);
    const QImage selection = QImage(folder + "/starmask.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), selection.size());
    const Rect bounds(0, 0, picture.width(), picture.height());
    auto input = std::make_shared<VTImageBuffer>(bounds, 1, 3);
    auto mask = std::make_shared<VTImageBuffer>(bounds, 1, 1);
    for (int y = 0; y < bounds.bottom; ++y) {
        std::memcpy(input->pixelAddress(0, y), picture.constScanLine(y), std::size_t(bounds.right) * 3);
        std::memcpy(mask->pixelAddress(0, y), selection.constScanLine(y), std::size_t(bounds.right));
    }
    struct View {
        const char* name;
        std::vector<std::pair<std::int32_t, QVariant>> values;
    };
    const View views[] = {
        {"default", {}},
        {"radiate-off",
         {{ElectrifyFilter::kRadiate, false}, {ElectrifyFilter::kSpacing, QStringLiteral("12 1179869540")}}},
        {"crackle",
         {{ElectrifyFilter::kLength, QStringLiteral("12 1179869540")},
          {ElectrifyFilter::kJaggedness, 95},
          {ElectrifyFilter::kBranching, 90},
          {ElectrifyFilter::kOuterColor, QStringLiteral("RGB: 255 120 0 ")}}},
    };
    for (const View& view : views) {
        ParameterMap parameters = test::effectDefaults<ElectrifyFilter>();
        for (const auto& value : view.values)
            parameters.insert(value.first, value.second);
        const BufferPtr out =
            test::renderTiled<uchar>(256, test::umbrella(), input, true, parameters, mask, bounds);
        QImage image(bounds.right, bounds.bottom, QImage::Format_RGB888);
        for (int y = 0; y < bounds.bottom; ++y)
            std::memcpy(image.scanLine(y), out->pixelAddress(0, y), std::size_t(bounds.right) * 3);
        EXPECT_TRUE(image.save(folder + "/electrify-mask-" + view.name + ".png"));
    }
}

} // namespace
