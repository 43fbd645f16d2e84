/*
 * Feeds the same older gradient setting to five effects and checks that its smoothness arrives in
 * each effect's own gradient record. A setting text is read into a map, the map is brought up to
 * date, and the gradient is parsed back from the key that the effect uses.
 */
#include "effects/backlight/BacklightFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/fire/FireFilter.h"
#include "effects/glow/GlowFilter.h"
#include "effects/star/StarFilter.h"
#include "filter/ColorGradient.h"
#include "filter/FourCC.h"
#include "tests/effects/EffectFilterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace lustrane;

namespace {

// An older setting's gradient, kept under three keys, becomes each effect's own
// gradient record, its smoothness fraction included.
template <class F> ColorGradientRecord upgradedGradient(std::int32_t gradientKey) {
    F filter;
    ParameterMap map;
    QString log;
    const QString setting =
        QStringLiteral("<setting>") + test::settingParam(fourCC("GRsm"), "0.5") +
        test::settingParam(fourCC("GRcs"), "2 0 0 0 0 32768 0 0 0 0 65536 32768 1 1 1 1") +
        QStringLiteral("</setting>");
    EXPECT_TRUE(filter.readSettingElement(setting, "Lustrane", map, log)) << qPrintable(log);
    // Has to follow the read, since it works on the entries that the read put into the map.
    filter.fixUpParameters(map, "Lustrane");
    ColorGradientRecord gradient;
    gradient.fromString(map.value(gradientKey).toString());
    return gradient;
}

} // namespace

TEST(LegacyGradientUpgradeTest, EveryGradientEffectKeepsTheOlderSmoothness) {
    const struct {
        const char* effect;
        std::function<ColorGradientRecord()> upgrade;
    } cases[] = {
        {"Backlight", [] { return upgradedGradient<BacklightFilter>(BacklightFilter::kGradient); }},
        {"Corona", [] { return upgradedGradient<CoronaFilter>(CoronaFilter::kGradient); }},
        {"Fire", [] { return upgradedGradient<FireFilter>(FireFilter::kGradient); }},
        {"Glow", [] { return upgradedGradient<GlowFilter>(GlowFilter::kGradient); }},
        {"Star", [] { return upgradedGradient<StarFilter>(StarFilter::kGradient); }},
    };
    for (const auto& c : cases) {
        // Set before the upgrade runs, so a failure inside the helper also names its effect.
        SCOPED_TRACE(c.effect);
        const ColorGradientRecord gradient = c.upgrade();
        // The setting's fraction 0.5 in the record's scale of 65536: 0.5 × 65536 = 32768.
        EXPECT_EQ(gradient.smoothness, 32768);
    }
}
