// An effect whose chosen reflection map cannot be read shades as with no map at all, never
// with the loader's black stand-in; a map that is there still shows.
#include "../EffectRenderTestSupport.h"
#include "../ReflectionMapTestSupport.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

const Rect kMissingReflectionMapBounds(0, 0, 61, 47);

QString missingReflectionMapMapText(int mode, const QString& file) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = 90;
    v.blur = 0;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

class MissingReflectionMap : public test::CountedReflectionMapFolder {};

template <class F> void expectFallback(std::int32_t mapKey) {
    SCOPED_TRACE(F::kIdentity.displayName);
    const std::shared_ptr<Filter> filter = test::umbrella();
    const auto input = test::rampPicture<uchar>(kMissingReflectionMapBounds, 3);
    const auto mask = test::leftColumnsMask<uchar>(kMissingReflectionMapBounds, 40);
    ParameterMap p = test::effectDefaults<F>();
    p.insert(mapKey, missingReflectionMapMapText(ReflectionMapValue::kModeNone, QStringLiteral("sky.png")));
    const auto none = test::renderEffect<uchar>(filter, input, true, p, mask);
    p.insert(mapKey,
             missingReflectionMapMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("deleted.jpg")));
    const auto missing = test::renderEffect<uchar>(filter, input, true, p, mask);
    EXPECT_TRUE(test::sameSamples(*none, *missing));
    p.insert(mapKey,
             missingReflectionMapMapText(ReflectionMapValue::kModeFromFile, QStringLiteral("sky.png")));
    const auto sky = test::renderEffect<uchar>(filter, input, true, p, mask);
    EXPECT_FALSE(test::sameSamples(*none, *sky));
}

} // namespace

TEST_F(MissingReflectionMap, RendersAsWithoutAMap) {
    expectFallback<ChromeFilter>(ChromeFilter::kReflectionMap);
    expectFallback<DiamondPlateFilter>(DiamondPlateFilter::kReflectionMap);
    expectFallback<GlassFilter>(GlassFilter::kReflectionMap);
    expectFallback<RipplesFilter>(RipplesFilter::kReflectionMap);
}

// The map blur's size factor is one fact: the registry answers for 'CHrb' what the set-up uses,
// and 'CHrb' stays no parameter of its own that a preset could carry.
TEST(ReflectionMapBlurScale, TheRegistryGivesTheSetUpsFactor) {
    test::umbrella();
    EXPECT_FLOAT_EQ(0.05f, kReflectionMapBlurSizeFactor);
    EXPECT_FLOAT_EQ(kReflectionMapBlurSizeFactor, parameterScaleFactor(kReflectionMapBlurKey));
    EXPECT_EQ(kReflectionMapBlurKey, ChromeFilter::kLegacyReflectionBlur);
    EXPECT_EQ(kReflectionMapBlurKey, GlassFilter::kLegacyReflectionBlur);
    EXPECT_EQ(0, parameterType(kReflectionMapBlurKey));
    EXPECT_FALSE(isSavedParameter(kReflectionMapBlurKey, ChromeFilter::kCode));
}
