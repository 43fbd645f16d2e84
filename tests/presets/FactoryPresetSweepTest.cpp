// Two factory presets of every rendering effect give one picture on any processor level, part
// count, tile size and variant of the C library's maths, as the sweep proves of the effects'
// defaults: a preset a user picks renders the same file on every machine.

#include "ShippedFactoryPresets.h"

#include "tests/effects/sweep/EffectSweep.h"
#include "tests/effects/sweep/SamePixels.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace lustrane;

namespace {

// The two presets each effect is swept under: those that take the paths its default and the
// sweep's own settings (EffectSweep.h) leave out.
struct SweptPresets {
    const char* effect; // its display name, the presets' category
    const char* first;
    const char* second;
    const char* why;
    // Whether the first shades with the reflection maps we ship. Every render wraps its map anew,
    // which costs more than the rest of such a preset's render at this size, so the second preset,
    // like every other effect's and the defaults in the sweep, shades without one.
    bool firstWithMaps = false;
};

const SweptPresets kSweptPresets[] = {
    // A seamless coat draws the whole picture's strands in every tile, far too slow for small tiles
    // under the sanitizers; AnimalFurRender proves its tilings.
    {"Animal Fur", "Long Soft Fur", "Zebra Hide",
     "long wavy strands over the picture's own colours; stripes instead of the default's spots"},
    {"Backlight", "Echo Steps", "Sunburst", "filled slices; streaks thrown towards a direction"},
    {"Bevel", "Chiselled Stone", "Gilded Frame",
     "a flat profile on a rough surface; a double-rounded rim around an unshaded centre"},
    {"Brick Wall", "Concrete Blocks", "Red Brick Tile",
     "one-third running bond with flat mortar; a seamless tile fitted to the picture"},
    {"Brushed Metal", "Turned Brass", "Engine Turned", "circular grain; hand-brushed strokes"},
    {"Chrome", "Mirror Finish", "Gold Leaf Rim",
     "a button profile with the widest smoothing, reflecting the default map; a rounded peak under a strong "
     "tint",
     true},
    {"Clouds", "Summer Afternoon", "Seamless Overcast", "fluffy clouds under a sky; a seamless layer without sky"},
    {"Corona", "Ring of Fire", "Soft White Halo",
     "turbulent flares radiating from the selection; the widest blur"},
    {"Diamond Plate", "Brass Deck Plate", "Tread Plate Tile",
     "a reflection map on long upright diamonds; a seamless tile", true},
    {"Drip", "Candle Wax", "Wet Paint", "ripples, pooling and a coloured shadow; drips without a melt"},
    {"Electrify", "Static Crackle", "Green Plasma",
     "dense branching arcs that do not radiate; thick, widely spread branches"},
    {"Extrude", "Vanishing Point", "Slate Slab", "a long tapered extrusion; light from another side"},
    {"Fire", "Gas Burner", "Windblown Flames", "unnatural colours; flames bent by the wind"},
    {"Glass", "Sea Glass", "Clear Crystal",
     "a reflection map, round corners and a shadow glow; full refraction through a narrow edge", true},
    {"Glow", "Inner Fire", "Moonlit Rim", "a distorted inside glow; both ways with the softest corners"},
    {"Icicles", "Meltwater", "Giant Icicles",
     "full refraction through faint ice with a shadow; the longest icicles under a tall ice band"},
    {"Lightning", "Horizontal Arc", "Summer Storm",
     "an untapered bolt without branches or flash; the most branches"},
    {"Marble", "Sandstone Strata", "Cracked Slate", "fine layers; fractured stone with wide veins"},
    {"Motion Trail", "Comet Tail", "Ghostly Blur", "a bent, nearly fully tapered trail; a partly masked selection"},
    {"Reptile Skin", "Picture Python", "Crocodile Hide",
     "distorted snake scales; the largest lizard scales on a raised surface"},
    {"Ripples", "Choppy Water", "Downpour",
     "waves alone, refracted fully, with a reflection map; forty raindrops", true},
    {"Rust", "Heavy Corrosion", "Long Rust Runs", "the most texture variation; the longest streaks"},
    {"Shadow", "Long Evening Shadow", "Soft Drop Shadow",
     "a perspective shadow with its blur and fade; a blurred drop shadow"},
    {"Smoke", "Black Smoke", "Wind-Blown Smoke", "billowing soot in strong light; smoke blown sideways"},
    {"Snow", "Deep Drifts", "Hard Frost",
     "clumped, drooping drifts in a shadow from the right; dust on the bright areas"},
    {"Squint", "Hairline Etching", "Misty Silhouettes", "the smallest radius; the largest"},
    {"Star", "Cog Wheel", "Sunburst Seal",
     "a curvy gear with a hole, flat tips and opacity stops; twenty-four bulging rays"},
    {"Stone Wall", "Slate Mosaic", "Pebble Tile",
     "the most colour variation in a boosted light; a seamless tile"},
    {"Swirl", "Flowing Picture", "Deep Sea Eddies",
     "a flow from the picture's own features; a seamless field"},
    {"Texture Noise", "Knurled Diamonds", "Sandpaper", "inverted seamless diamonds; single-pixel dots"},
    {"Water Drops", "Honey Spill", "Window Condensation",
     "clumped, tinted drops in their own light; many tiny drops"},
    {"Weave", "Wicker Basket", "Frayed Satin Ribbons",
     "a basket weave; a turned, seamless, distorted satin"},
    {"Wood", "Maple Tile", "Dark Walnut", "seamless panels; strong rough variation and contrast"},
};

const SweptPresets* sweptPresetsOf(const EffectIdentity& effect) {
    for (const SweptPresets& row : kSweptPresets)
        if (std::strcmp(row.effect, effect.displayName) == 0)
            return &row;
    return nullptr;
}

// Whether "LUSTRANE_SWEEP_PHOTO=1" asks for the photograph: then every preset is rendered on it, as
// the defaults are, under every cut.
bool onPhotograph() {
    return qEnvironmentVariableIntValue("LUSTRANE_SWEEP_PHOTO") > 0;
}

// The cuts (of photoCuts()) each preset is checked under at 8 and at 16 bits: one with small
// tiles and one with a single tile each time, so that an effect's two presets meet every part count,
// tile size and level, and each preset four of the five cuts, for about half the renders that
// checking every cut each time takes (small tiles cost the most).
constexpr std::size_t kPresetCuts[2][2][2] = {{{0, 1}, {2, 3}}, {{4, 3}, {0, 1}}};

std::vector<test::PhotoCut> cutsOf(std::size_t preset, std::size_t depth) {
    if (onPhotograph())
        return test::photoCuts();
    return {test::photoCuts()[kPresetCuts[preset][depth][0]], test::photoCuts()[kPresetCuts[preset][depth][1]]};
}

// Otherwise presets are swept on a picture of half the defaults' width and height, with tiles as
// much smaller, so cut into as many tiles.
const test::PhotoScale& presetScale() {
    static const test::PhotoScale scale =
        onPhotograph() ? test::photoScale() : test::PhotoScale{Rect(0, 0, 128, 80), 20};
    return scale;
}

class FactoryPresetSweep : public ::testing::TestWithParam<EffectIdentity> {};

TEST_P(FactoryPresetSweep, TwoPresetsGiveSamePixelsEverywhere) {
    const EffectIdentity& effect = GetParam();
    const SweptPresets* swept = sweptPresetsOf(effect);
    ASSERT_NE(swept, nullptr) << "pick two of " << effect.displayName << "'s factory presets for the sweep";
    test::ShippedFactoryPresets presets("factory-preset-sweep",
                                        QString::fromLatin1(effect.displayName) + QStringLiteral("__*.f1s"));
    const test::SweepSetting row = test::sweepSetting(effect.code);
    const test::PinnedPreferences pinned(row.preferences);
    const QString names[] = {QString::fromLatin1(swept->first), QString::fromLatin1(swept->second)};
    std::vector<ParameterMap> settings(2);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(presets.load(QString::fromLatin1(swept->effect) + ", " + names[i], settings[i]))
            << names[i].toStdString();
        ASSERT_EQ(settings[i].value(keys::FilterMode).toInt(), effect.code) << names[i].toStdString();
    }
    test::expectSamePixelsEverywhere([&](bool checkCuts) {
        std::vector<std::uint64_t> hashes;
        const std::vector<test::PhotoCut> none;
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i].toStdString());
            std::optional<test::ShippedReflectionMaps> maps;
            if (i == 0 && swept->firstWithMaps)
                maps.emplace();
            hashes.push_back(test::referenceAcrossCuts<uchar>(settings[i], row.drawsAroundASelection,
                                                              checkCuts ? cutsOf(i, 0) : none, presetScale()));
            hashes.push_back(test::referenceAcrossCuts<ushort>(settings[i], row.drawsAroundASelection,
                                                               checkCuts ? cutsOf(i, 1) : none, presetScale()));
        }
        return hashes;
    });
}

std::string presetSweepName(const testing::TestParamInfo<EffectIdentity>& info) {
    return test::effectTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rendering, FactoryPresetSweep, ::testing::ValuesIn(test::renderingEffects()),
                         presetSweepName);

} // namespace
