/*
 * Renders the corona around a selection and checks the pixels by comparison, since no expected
 * picture is stored. Renders with different tile sizes or part counts must match sample for
 * sample, and counts of changed pixels make sure that something was drawn at all. A black input
 * lets brightness measure the corona alone when opacities are compared. The settings test covers
 * the blur length and the choice of masking without rendering, and a disabled test saves pictures
 * for viewing.
 */
#include "EffectRenderTestSupport.h"
#include "EffectViewTestSupport.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/corona/CoronaSettings.h"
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
using RestoreCorona = test::RestoreEffect<CoronaFilter>;

const Rect kCoronaBounds(0, 0, 140, 100);
// A block of 40 by 30 in the middle of the picture, with 50 columns free on either side and 35
// rows above and below for the corona to show in.
const Rect kCoronaShape(50, 35, 90, 65);

// A dark picture, so that the corona shows.
template <class T> BufferPtr coronaDarkPicture() {
    auto buffer = std::make_shared<VTImageBuffer>(kCoronaBounds, static_cast<int>(sizeof(T)), 3);
    // One call clears the whole buffer because the bounds start at 0, 0, which makes this address
    // the first row's start; rowBytes also takes in any padding at the end of a row.
    std::memset(buffer->pixelAddress(0, 0), 0,
                std::size_t(buffer->rowBytes) * std::size_t(kCoronaBounds.height()));
    return buffer;
}

// The sum of the first samples over r: how bright the corona is there.
template <class T> double brightness(const VTImageBuffer& a, const Rect& r) {
    double sum = 0.0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            sum += reinterpret_cast<const T*>(a.pixelAddress(x, y))[0];
    return sum;
}

template <class T> class CoronaRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(CoronaRender, SampleTypes);

TYPED_TEST(CoronaRender, SamePixelsWhateverTheTilesInEveryMode) {
    using T = TypeParam;
    RestoreCorona restore;
    const BufferPtr input = test::rampPicture<T>(kCoronaBounds, 3);
    const BufferPtr mask = test::blockMask<T>(kCoronaBounds, kCoronaShape);
    for (bool radiate : {false, true})
        for (std::int32_t type : {CoronaFilter::kStreaky, CoronaFilter::kTurbulent}) {
            SCOPED_TRACE(testing::Message() << radiate << " " << type);
            ParameterMap parameters = test::effectDefaults<CoronaFilter>();
            parameters.insert(CoronaFilter::kRadiateFromSelection, radiate);
            parameters.insert(CoronaFilter::kType, type);
            const BufferPtr whole =
                test::renderTiled<T>(100000, test::umbrella(), input, false, parameters, mask, kCoronaShape);
            const BufferPtr tiled =
                test::renderTiled<T>(29, test::umbrella(), input, true, parameters, mask, kCoronaShape);
            EXPECT_TRUE(test::sameSamples(*whole, *tiled));
            // Guards against two renders that are equal because neither drew anything: more than
            // 500 of the 14000 pixels must change.
            EXPECT_GT(test::changedPixelsIn(*whole, *input, kCoronaBounds), 500);
            // Mask selection hides it inside a hard selection.
            EXPECT_EQ(test::changedPixelsIn(*whole, *input, kCoronaShape), 0);
        }
}

// Radiating from a selection of two parts, what every tile shares (each part's field) is built once
// before the tiles, with the pool's threads: the pixels stay the same for any number of parts.
TYPED_TEST(CoronaRender, SelectionFieldsTheSameForAnyPartCount) {
    using T = TypeParam;
    RestoreCorona restore;
    const Rect bounds(0, 0, 260, 180);
    const BufferPtr input = test::rampPicture<T>(bounds, 3);
    // A hard part and a half-selected one.
    const BufferPtr mask = test::blockMask<T>(bounds, Rect(40, 50, 110, 120));
    // The second part is 40 columns away from the first, which ends at column 110, so the two stay
    // separate. Their rows overlap from 50 to 90, so one row can cross both.
    for (int y = 30; y < 90; ++y)
        for (int x = 150; x < 220; ++x)
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = T(SampleTraits<T>::full / 2);
    for (std::int32_t type : {CoronaFilter::kStreaky, CoronaFilter::kTurbulent}) {
        SCOPED_TRACE(type);
        ParameterMap parameters = test::effectDefaults<CoronaFilter>();
        parameters.insert(CoronaFilter::kRadiateFromSelection, true);
        parameters.insert(CoronaFilter::kType, type);
        // With masking off, the pixels inside the selected parts take part in the comparison too.
        parameters.insert(CoronaFilter::kMaskSelection, false);
        BufferPtr one;
        {
            // The inner block ends this tuning before the loop below sets its own, so the two
            // scopes never overlap; the reference render outlives it in one.
            const RenderTuningScope tuning(64, 1);
            one = test::renderEffect<T>(test::umbrella(), input, false, parameters, mask);
        }
        EXPECT_GT(test::changedPixelsIn(*one, *input, bounds), 5000);
        for (int parts : {2, 3, 8}) {
            const RenderTuningScope tuning(64, parts);
            EXPECT_TRUE(test::sameSamples(
                *one, *test::renderEffect<T>(test::umbrella(), input, true, parameters, mask)))
                << parts << " parts";
        }
    }
}

TYPED_TEST(CoronaRender, OpacityAndMaskSelection) {
    using T = TypeParam;
    RestoreCorona restore;
    const BufferPtr input = coronaDarkPicture<T>();
    const BufferPtr mask = test::blockMask<T>(kCoronaBounds, kCoronaShape);
    ParameterMap parameters = test::effectDefaults<CoronaFilter>();
    const BufferPtr full =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kCoronaShape);
    parameters.insert(CoronaFilter::kOpacity, 0);
    const BufferPtr faint =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kCoronaShape);
    // Opacity 0 still draws, at 30 %.
    const double a = brightness<T>(*full, kCoronaBounds), b = brightness<T>(*faint, kCoronaBounds);
    // The input is black, so both sums hold corona light alone and their ratio should lie near
    // 0.3. The wide limits leave room for rounding and for samples that reach full scale.
    EXPECT_GT(b, 0.2 * a);
    EXPECT_LT(b, 0.45 * a);

    // Opacity goes back to 100 so that this render differs from the first one in masking only.
    parameters.insert(CoronaFilter::kOpacity, 100);
    parameters.insert(CoronaFilter::kMaskSelection, false);
    const BufferPtr unmasked =
        test::renderTiled<T>(64, test::umbrella(), input, true, parameters, mask, kCoronaShape);
    EXPECT_GT(test::changedPixelsIn(*unmasked, *input, kCoronaShape), 100);
}

TYPED_TEST(CoronaRender, NoSelectionLeavesThePicture) {
    using T = TypeParam;
    RestoreCorona restore;
    const BufferPtr input = test::rampPicture<T>(kCoronaBounds, 3);
    for (bool radiate : {false, true}) {
        SCOPED_TRACE(radiate);
        ParameterMap parameters = test::effectDefaults<CoronaFilter>();
        parameters.insert(CoronaFilter::kRadiateFromSelection, radiate);
        // The mask is empty while the selection rectangle passed along still spans the whole
        // picture, so it must be the mask's content that stops the drawing, whether the corona
        // radiates from the selection or not.
        EXPECT_TRUE(
            test::sameSamples(*test::renderTiled<T>(50, test::umbrella(), input, true, parameters,
                                                    test::blockMask<T>(kCoronaBounds, Rect()), kCoronaBounds),
                              *input));
    }
}

TEST(CoronaSettingsTest, BlurLengthAndTheNewLayerRule) {
    ParameterMap map;
    map.insert(CoronaFilter::kBlur, 15);
    // The diagonal of 300 by 400 is 500, and each unit of blur is 0.005 % of it: 15 * 0.00005 *
    // 500 = 0.375. The length is divided by the scale, so 0.5 doubles it to 0.75. A map without
    // the blur key gives exactly 0.
    EXPECT_NEAR(coronaBlurPixels(map, Rect(0, 0, 300, 400), 1.0f), 0.375, 1e-6);
    EXPECT_NEAR(coronaBlurPixels(map, Rect(0, 0, 300, 400), 0.5f), 0.75, 1e-6);
    EXPECT_EQ(coronaBlurPixels(ParameterMap(), Rect(0, 0, 300, 400), 1.0f), 0.0);

    map.insert(CoronaFilter::kMaskSelection, true);
    struct Case {
        bool preview, laminor;
        int preference;
        bool masked;
    };
    // The map asks for masking in each case. It is dropped only when preview is false, laminor is
    // true and the preference is 2 or -1; changing any one of these, as the other rows do, keeps
    // it.
    const Case cases[] = {
        {false, true, 2, false}, {true, true, 2, true},    {false, true, 1, true},
        {false, false, 2, true}, {false, true, -1, false}, {false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preview << c.laminor << c.preference);
        EXPECT_EQ(CoronaSettings::read(map, Rect(0, 0, 300, 400), 1.0, c.preview, c.laminor, c.preference)
                      .maskSelection,
                  c.masked);
    }
}

// For looking at: LUSTRANE_CORONA_VIEW names a folder holding starrgb.png and
// starmask.png; renders of a few settings with that selection land there.
TEST(CoronaRenderTest, DISABLED_SaveRendersWithASelectionForViewing) {
    RestoreCorona restore;
    // Builds a size as text with the same second number as the defaults of radius and flare width,
    // so 60 here is a percentage, not a count of pixels.
    const auto size = [](double v) { return QStringLiteral("%1 1179869540").arg(v); };
    test::saveViewsWithSelection<CoronaFilter>(
        "LUSTRANE_CORONA_VIEW", "corona-mask-",
        {
            {"default", {}},
            {"turbulent", {{CoronaFilter::kType, CoronaFilter::kTurbulent}}},
            {"selection-streaky", {{CoronaFilter::kRadiateFromSelection, true}}},
            {"solar-flare",
             {{CoronaFilter::kRadius, size(60)},
              {CoronaFilter::kFlareWidth, size(35)},
              {CoronaFilter::kStretch, 45},
              {CoronaFilter::kWaver, 15},
              {CoronaFilter::kBlur, 10},
              {CoronaFilter::kSeed, 6}}},
            {"ring-of-fire",
             {{CoronaFilter::kType, CoronaFilter::kTurbulent},
              {CoronaFilter::kRadius, size(25)},
              {CoronaFilter::kFlareWidth, size(40)},
              {CoronaFilter::kStretch, 30},
              {CoronaFilter::kWaver, 40},
              {CoronaFilter::kRadiateFromSelection, true},
              {CoronaFilter::kSeed, 3}}},
        });
}

} // namespace
