/*
 * Checks that settings saved in an older form reach the values the effects use now. One template
 * per kind of value builds a setting text, reads it with the given filter, upgrades the parameter
 * map, and hands back the map or the gradient parsed from it. The tests then run through tables of
 * effects, so that one set of expectations holds for them all. In each case the read must come
 * before the upgrade, which works on the map the read has filled.
 */
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/drip/DripFilter.h"
#include "effects/fire/FireFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glow/GlowFilter.h"
#include "effects/icicles/IciclesFilter.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/star/StarFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/FourCC.h"
#include "renderkit/shading/LightingValue.h"
#include "tests/effects/EffectFilterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace lustrane;

namespace {

// An older setting's gradient, kept under three keys, becomes each effect's own
// gradient record, its smoothness fraction included.
template <class F> ColorGradientRecord upgradedGradient(std::int32_t gradientKey) {
    // Filter and map are new on each call, so nothing carries over from one effect to the next.
    F filter;
    ParameterMap map;
    QString log;
    const QString setting =
        QStringLiteral("<setting>") + test::settingParam(fourCC("GRsm"), "0.5") +
        test::settingParam(fourCC("GRcs"), "2 0 0 0 0 32768 0 0 0 0 65536 32768 1 1 1 1") +
        QStringLiteral("</setting>");
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. After a failed read the helper still carries on, and the caller's checks
    // report what came of it.
    EXPECT_TRUE(filter.readSettingElement(setting, "Lustrane", map, log)) << qPrintable(log);
    filter.fixUpParameters(map, "Lustrane");
    ColorGradientRecord gradient;
    // The key differs from effect to effect, which is why the caller passes it in.
    gradient.fromString(map.value(gradientKey).toString());
    return gradient;
}

// An older setting's light and bevel curve, kept under separate keys, become the
// effect's lighting and profile texts.
template <class F> ParameterMap upgradedLightAndCurve() {
    F filter;
    ParameterMap map;
    QString log;
    // One text serves every effect, so those without a bevel curve receive the two curve entries
    // as well. Direction 200 and inclination 30 are the light values checked later.
    const QString setting = QStringLiteral("<setting>") + test::settingParam(fourCC("Drct"), "200") +
                            test::settingParam(fourCC("INcl"), "30") +
                            test::settingParam(fourCC("Brgh"), "60") +
                            test::settingParam(fourCC("Shrp"), "40") +
                            test::settingParam(fourCC("BEct"), QString::number(bevel::BuiltIn)) +
                            test::settingParam(fourCC("BEbt"), QString::number(bevel::RoundedPeak)) +
                            QStringLiteral("</setting>");
    EXPECT_TRUE(filter.readSettingElement(setting, "Lustrane", map, log)) << qPrintable(log);
    filter.fixUpParameters(map, "Lustrane");
    // Returns the whole map, as the caller may need two entries from it: the lighting and, for
    // some effects, the profile.
    return map;
}

} // namespace

TEST(LegacyUpgradeTest, EveryLitEffectTakesTheOlderLightAndTheBevelledOnesTheirCurve) {
    const struct {
        const char* effect;
        // Holds a different instantiation of the template in each row, which lets one loop run
        // filters of unrelated types.
        std::function<ParameterMap()> upgrade;
        std::int32_t lightingKey;
        // Since 0 marks an absent curve, an effect whose real profile key was 0 would have its
        // curve check skipped without notice. A new row for an effect with a curve must name its
        // key here.
        std::int32_t profileKey; // 0: the effect has no bevel curve
    } cases[] = {
        {"Bevel", upgradedLightAndCurve<BevelFilter>, BevelFilter::kLighting, BevelFilter::kProfile},
        {"Chrome", upgradedLightAndCurve<ChromeFilter>, ChromeFilter::kLighting, ChromeFilter::kProfile},
        {"Glass", upgradedLightAndCurve<GlassFilter>, GlassFilter::kLighting, GlassFilter::kProfile},
        {"Diamond Plate", upgradedLightAndCurve<DiamondPlateFilter>, DiamondPlateFilter::kLighting, 0},
        {"Drip", upgradedLightAndCurve<DripFilter>, DripFilter::kLighting, 0},
        {"Icicles", upgradedLightAndCurve<IciclesFilter>, IciclesFilter::kLighting, 0},
        {"Reptile Skin", upgradedLightAndCurve<ReptileSkinFilter>, ReptileSkinFilter::kLighting, 0},
        {"Ripples", upgradedLightAndCurve<RipplesFilter>, RipplesFilter::kLighting, 0},
        {"Water Drops", upgradedLightAndCurve<WaterDropsFilter>, WaterDropsFilter::kLighting, 0},
    };
    for (const auto& c : cases) {
        // Comes before the upgrade, so that failures inside the helper carry the effect's name
        // too.
        SCOPED_TRACE(c.effect);
        const ParameterMap map = c.upgrade();
        LightingValue light;
        light.fromString(map.value(c.lightingKey).toString());
        // The lighting was written to text and parsed again, so the comparison allows a few units
        // in the last place.
        EXPECT_DOUBLE_EQ(light.direction, 200.0);
        EXPECT_DOUBLE_EQ(light.inclination, 30.0);
        // Bevel, Chrome and Glass get this far; the other six rows stop after the light.
        if (c.profileKey) {
            BevelCurveRecord profile;
            profile.fromString(map.value(c.profileKey).toString());
            // Both parts of the curve are checked: that it is a built-in one, and which of the
            // built-in ones it is.
            EXPECT_EQ(profile.curveKind, bevel::BuiltIn);
            EXPECT_EQ(profile.builtInProfile, bevel::RoundedPeak);
        }
    }
}

TEST(LegacyGradientUpgradeTest, EveryGradientEffectKeepsTheOlderSmoothness) {
    const struct {
        const char* effect;
        // Each row wraps its call in a lambda because the helper needs the effect's own key, while
        // the light helper above takes no argument and can be stored directly.
        std::function<ColorGradientRecord()> upgrade;
    } cases[] = {
        {"Backlight", [] { return upgradedGradient<BacklightFilter>(BacklightFilter::kGradient); }},
        {"Corona", [] { return upgradedGradient<CoronaFilter>(CoronaFilter::kGradient); }},
        {"Fire", [] { return upgradedGradient<FireFilter>(FireFilter::kGradient); }},
        {"Glow", [] { return upgradedGradient<GlowFilter>(GlowFilter::kGradient); }},
        {"Star", [] { return upgradedGradient<StarFilter>(StarFilter::kGradient); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        const ColorGradientRecord gradient = c.upgrade();
        // 0.5 in the older setting becomes 32768, half of the record's full scale of 65536.
        EXPECT_EQ(gradient.smoothness, 32768);
    }
}
