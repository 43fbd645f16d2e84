/*
 * Turns an effect's code into everything a test needs to render and judge it; no rendering happens
 * here. A caller takes identities from renderingEffects(), asks sweepSetting() for the row that
 * belongs to a code, and has sweepParameters() expand that row into complete parameter maps, one
 * for each setting in the row's order. The same row tells seedKeyOf() which parameter to vary and
 * settingName() how to label a map, so an index into the maps is also an index into the row's
 * settings. The table of rows is built once and then only read. Preferences live in QSettings,
 * which PinnedPreferences changes and puts back when it goes out of scope.
 */
#pragma once

// What the sweep over every rendering effect shares between the test folders:
// which effects it visits, the settings each is checked under and the
// parameters an effect registered.

#include "effects/EffectFilters.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/drip/DripFilter.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/fire/FireFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glow/GlowFilter.h"
#include "effects/icicles/IciclesFilter.h"
#include "effects/lightning/LightningFilter.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/star/StarFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/weave/WeaveFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"

#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lustrane::test {

// Every effect the registry marks as rendering, in building order.
inline std::vector<EffectIdentity> renderingEffects() {
    // Registration comes before the registry is read, so a test can call this first without any
    // setup of its own.
    registerEffectFilters();
    std::vector<EffectIdentity> effects;
    for (const EffectIdentity& identity : registeredEffects())
        if (identity.renders)
            effects.push_back(identity);
    return effects;
}

// The effect's display name without blanks, as a test's name.
inline std::string effectTestName(const EffectIdentity& identity) {
    // Keeps letters and digits only, so punctuation goes as well as blanks: "Brick Wall" gives
    // "BrickWall". Two display names that differ only in the dropped characters would give the
    // same test name. The cast matters because std::isalnum is undefined for a negative char,
    // which a byte outside ASCII can be.
    std::string name;
    for (const char* c = identity.displayName; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// A preference the checks of one effect run under.
struct PinnedPreference {
    // Both pointers are borrowed, so they must point to text that outlives the row, as string
    // literals do. Together they form the QSettings path "group/key".
    const char* group;
    const char* key;
    QVariant value;
};

using ParameterPins = std::vector<std::pair<std::int32_t, QVariant>>;

// How the sweep checks one effect where its defaults do not show what a check
// looks for. An effect without a row is checked at its defaults, with the seed
// in its "Random Seed" parameter, kept to the selection on opaque and
// transparent pictures and within two levels between the depths. A new effect
// is swept as soon as the registry marks it as rendering; it needs a row in
// sweepSettings() only where one of those does not hold, and the row says why.
struct SweepSetting {
    // Matched against an effect's code by sweepSetting(); a row left at 0 is not tied to an
    // effect.
    std::int32_t code = 0;
    // Every check runs under each of these, values over the defaults; another seed
    // must change the pixels under at least one of them.
    std::vector<ParameterPins> settings{ParameterPins{}};
    // Meant for a PinnedPreferences object, which a check has to keep alive while it renders.
    // sweepParameters() does not apply them.
    std::vector<PinnedPreference> preferences;
    // 0: the effect's own "Random Seed" parameter or 'RndS', when it has one.
    std::int32_t seedKey = 0;
    // Whether the tiling and seed checks render every picture under a soft selection, for an
    // effect that draws around the shape: without a selection the shape is the whole picture.
    bool drawsAroundASelection = false;
    // False for an effect that registers a seed but draws nothing random.
    bool seeded = true;
    // Whether pixels outside the selection stay as they were, under selectionPins.
    bool keepsToSelection = true;
    ParameterPins selectionPins;
    // Whether fully selected pixels change, under selectionPins.
    bool changesFullySelected = true;
    // The channel counts the selection check renders.
    std::vector<int> selectionChannels{3, 4};
    // How far the 8-bit render may lie below and above the 16-bit one reduced to 8 bits.
    int depthBelow = 2;
    // The two limits are separate because truncation only ever pulls a level down. With 3 below
    // and 1 above, a 16-bit level that reduces to 100 accepts 97 to 101 from the 8-bit render.
    // Rows whose path merely truncates therefore widen the lower side and leave this one alone or
    // even tighten it.
    int depthAbove = 2;
    // Borrowed text as well: every copy of a row shares the pointer, so give it a string literal.
    const char* why = "";
};

// Built on the first call and shared by every later one; C++ makes that first initialisation safe
// across threads. The order of the rows has no effect on lookups as long as each code appears
// once, since sweepSetting() returns the first match and a second row for the same code would
// never be reached. Assigning settings in a row replaces the default list that holds one empty
// entry, so a row that should still be checked at its plain defaults has to list {} itself.
inline const std::vector<SweepSetting>& sweepSettings() {
    static const std::vector<SweepSetting> table = [] {
        std::vector<SweepSetting> rows;
        SweepSetting animalFur;
        animalFur.code = AnimalFurFilter::kCode;
        // keepsToSelection stays true in this row, and these pins are what make it hold: the
        // outside drawing is switched off and the pattern becomes the picture's own image.
        animalFur.selectionPins = {{animalfur::DrawsOutsideSelection, false},
                                   {animalfur::PatternType, animalfur::OriginalImage}};
        // Two 8-bit levels can differ by at most 255, so this switches the per-pixel depth
        // comparison off for fur without a special case in the check.
        animalFur.depthBelow = animalFur.depthAbove = 255;
        animalFur.why = "fur drawn outside the selection is the default, and the box keeps only the fur "
                        "to the selection: a pattern coat's edge is softened like the rest of the coat and "
                        "laid a few pixels past a hard selection edge, so the selection is checked over "
                        "the picture's own colours; dozens of strands round at their own depth over every "
                        "pixel, which AnimalFurRenderDepths bounds on average instead";
        rows.push_back(animalFur);

        SweepSetting bevel;
        bevel.code = BevelFilter::kCode;
        // Under the first, empty setting a new seed changes nothing. The row still meets the seed
        // rule, because the Lumps setting shows the change and one setting is enough. Dropping the
        // second entry would make the seed check fail for this effect.
        bevel.settings = {{}, {{BevelFilter::kSurface, BevelFilter::kLumps}, {BevelFilter::kDarken, 40}}};
        bevel.depthBelow = 3;
        bevel.depthAbove = 1;
        bevel.why = "the seed shapes only the Lumps surface; samples are written back truncated";
        rows.push_back(bevel);

        // This row has no empty entry, so Chrome is never swept at its bare defaults: both
        // settings carry the tint, and the second adds the bump surface that the seed needs.
        SweepSetting chrome;
        chrome.code = ChromeFilter::kCode;
        // The sweep installs no reflection maps, so Chrome reflects the loader's stand-in of zeros and
        // the highlights carry the shading: a tint shows it on the metal as well.
        chrome.settings = {{{ChromeFilter::kTintAmount, 40}},
                           {{ChromeFilter::kSurface, ChromeFilter::kLumps},
                            {ChromeFilter::kBumpDepth, 100},
                            {ChromeFilter::kTintAmount, 40}}};
        chrome.why = "the seed shapes only the bump surface, which is off by default";
        rows.push_back(chrome);

        SweepSetting brickWall;
        brickWall.code = BrickWallFilter::kCode;
        brickWall.settings = {{}, {{BrickWallFilter::kSurfaceDetail, 60}, {BrickWallFilter::kHighlight, 40}}};
        // One level is allowed for each truncation listed in the reason, since a single truncation
        // loses less than one level. Stone Wall's five follow the same count. If a step is added
        // to or taken out of the 8-bit path, this number and the reason should change together.
        brickWall.depthBelow = 3;
        brickWall.depthAbove = 1;
        brickWall.why = "rough surfaces and a highlight put the seeded noise into every shading step; "
                        "the 8-bit path truncates three times (noisy colour, blend, shaded sample)";
        rows.push_back(brickWall);

        SweepSetting stoneWall;
        stoneWall.code = StoneWallFilter::kCode;
        stoneWall.settings = {
            {},
            {{StoneWallFilter::kFlatMortar, false},
             {StoneWallFilter::kLighting,
              QStringLiteral("30.000000 40.000000 60.000000 40.000000 RGB: 255 255 255 ")}}};
        stoneWall.depthBelow = 5;
        stoneWall.depthAbove = 1;
        stoneWall.why = "rounded joints and a highlight put every field into the shading; the 8-bit path "
                        "truncates five times (stone colour, speckle or grain, blend, shaded sample)";
        rows.push_back(stoneWall);

        SweepSetting backlight;
        backlight.code = BacklightFilter::kCode;
        // Only the rule for the outside is lifted. changesFullySelected keeps its default of true,
        // so fully selected pixels are still expected to change.
        backlight.keepsToSelection = false;
        backlight.why = "the light glows around the shape, outside the selection";
        rows.push_back(backlight);

        SweepSetting corona;
        corona.code = CoronaFilter::kCode;
        corona.drawsAroundASelection = true;
        corona.keepsToSelection = false;
        // These pins serve the selection check alone. sweepParameters() does not read them, so the
        // maps it builds leave the mask at its registered default, and for those
        // drawsAroundASelection is what makes the corona visible.
        corona.selectionPins = {{CoronaFilter::kMaskSelection, false}};
        corona.depthBelow = 4;
        corona.why = "the corona glows around the selected shape and Mask selection hides it inside, so "
                     "without a selection nothing shows; the selection check turns the mask off so that "
                     "the corona shows inside the selection too; the 8-bit colour table has 255 entries "
                     "picked by a truncated index, and its alpha is truncated by the opacity and again by "
                     "a soft mask, so 8-bit coronas come out a few levels fainter";
        rows.push_back(corona);

        SweepSetting drip;
        drip.code = DripFilter::kCode;
        drip.keepsToSelection = false;
        // Up to 14 of these levels come from a band that starts one row off, as the reason
        // explains; the other 2 equal the usual allowance for truncated samples.
        drip.depthBelow = 16;
        // The parameter holds text, so the pin is written by ScaledValue itself and stays in
        // whatever form that class produces for a fixed 8.
        drip.selectionPins = {{DripFilter::kMeltLength, ScaledValue(ScaledValue::kFixed, 8).toString()}};
        drip.why = "the shape melts and drips run down below it, outside the selection; the drips "
                   "start only where the picture is nearly opaque, so on the transparent picture a "
                   "longer melt shows the change inside the selection; the 8-bit drips truncate every "
                   "sample, and the melted shape is kept at the picture's depth, so where a soft "
                   "selection leaves it near the drips' 0.8 threshold the 8-bit band above a drip may "
                   "start one row higher or lower in a column, which moves that column's blend alpha "
                   "by up to 14 levels";
        rows.push_back(drip);

        SweepSetting icicles;
        icicles.code = IciclesFilter::kCode;
        icicles.settings = {{}, {{IciclesFilter::kEntireSelection, true}}};
        icicles.keepsToSelection = false;
        icicles.depthBelow = 4;
        icicles.why = "icicles hang below the shape's lower edges, outside the selection; the 8-bit ice "
                      "truncates the refracted sample, the tint, the shaded sample and its alpha, and "
                      "on a transparent picture the refraction copy is premultiplied at 8 bits first";
        rows.push_back(icicles);

        SweepSetting snowDrift;
        snowDrift.code = SnowDriftFilter::kCode;
        // The second setting moves the snow to the bottom edges and sets the dust to 0. As the
        // dust is all that shows without a selection, this setting depends on
        // drawsAroundASelection below to have something to compare.
        snowDrift.settings = {{}, {{SnowDriftFilter::kFromBottom, true}, {SnowDriftFilter::kDustAll, 0}}};
        snowDrift.drawsAroundASelection = true;
        snowDrift.keepsToSelection = false;
        snowDrift.depthBelow = 4;
        snowDrift.why =
            "the snow piles up above the shape's upper edges (or its bottom edges), outside the "
            "selection; without a selection the shape is the whole picture and only the dust shows; "
            "dust, snow and speckles are three layers, each truncated to 8 bits before the next";
        rows.push_back(snowDrift);

        SweepSetting electrify;
        electrify.code = ElectrifyFilter::kCode;
        electrify.drawsAroundASelection = true;
        // Together with the next line this turns the default expectations round: pixels outside
        // the selection may change, while fully selected ones are expected to stay as they were.
        electrify.keepsToSelection = false;
        electrify.changesFullySelected = false;
        electrify.why = "the arcs start on the shape's edge and point away from it, and nothing is drawn "
                        "where the selection is full: without a selection the edge is the picture's "
                        "border and the arcs run out of the picture";
        rows.push_back(electrify);

        SweepSetting fire;
        fire.code = FireFilter::kCode;
        fire.drawsAroundASelection = true;
        fire.keepsToSelection = false;
        // Same arrangement as Corona's: the mask is off for the selection check only, and the maps
        // from sweepParameters() keep the default mask.
        fire.selectionPins = {{FireFilter::kMaskSelection, false}};
        fire.depthBelow = 4;
        fire.why = "the flames rise from the selected shape's edge, outside the selection, and Mask "
                   "selection hides them inside it, so without a selection nothing shows; the selection "
                   "check turns the mask off so that the flames show inside the selection too; the 8-bit "
                   "colour table has 255 entries picked by a truncated index, and its alpha is truncated "
                   "by the fade-in and again by a soft mask, so 8-bit flames come out a few levels fainter";
        rows.push_back(fire);

        SweepSetting diamondPlate;
        diamondPlate.code = DiamondPlateFilter::kCode;
        diamondPlate.depthBelow = 3;
        diamondPlate.why =
            "the sweep installs no reflection maps, so the plate reflects the loader's stand-in "
            "of zeros, and its Lambert shading is written back truncated";
        rows.push_back(diamondPlate);

        SweepSetting brushedMetal;
        brushedMetal.code = BrushedMetalFilter::kCode;
        brushedMetal.depthBelow = 3;
        brushedMetal.why = "the grain and the highlight truncate their samples, and a soft selection's mix "
                           "truncates once more";
        rows.push_back(brushedMetal);
        SweepSetting star;
        star.code = StarFilter::kCode;
        // The default star does not react to the seed, so the irregular one in the second setting
        // is what lets the seed check pass. Its Irregularity has to stay above zero for the spikes
        // to vary.
        star.settings = {{},
                         {{StarFilter::kType, StarFilter::kIrregular},
                          {StarFilter::kIrregularity, 60},
                          {StarFilter::kSingleColor, true},
                          {StarFilter::kOpacity, 70}}};
        star.why = "the seed shapes only an irregular star's spikes";
        rows.push_back(star);

        SweepSetting textureNoise;
        textureNoise.code = TextureNoiseFilter::kCode;
        // The second setting exists for code paths rather than for looks: Crinkles brings in the
        // cache per worker and the rotation brings in sampling point by point, neither of which a
        // run at the defaults is sure to reach.
        textureNoise.settings = {{},
                                 {{TextureNoiseFilter::kTexture, TextureNoiseFilter::kCrinkles},
                                  {TextureNoiseFilter::kRotation, 30},
                                  {TextureNoiseFilter::kOpacityNoise, 30}}};
        textureNoise.why =
            "a cell texture keeps a cache per worker, and a turned one is sampled point by point";
        rows.push_back(textureNoise);

        SweepSetting wood;
        wood.code = WoodFilter::kCode;
        wood.settings = {{}, {{WoodFilter::kPanels, true}, {WoodFilter::kKnotCount, 3}}};
        wood.depthBelow = 3;
        wood.why = "boards and knots take their own paths; the 8-bit path truncates the shaded sample and "
                   "again in the selection's blend";
        rows.push_back(wood);
        SweepSetting reptile;
        reptile.code = ReptileSkinFilter::kCode;
        // The skin colour is a compound value stored as text. Filling in a LayerFillValue and
        // serialising it keeps the pin valid if the text form changes; only the fill mode differs
        // from a default-constructed value.
        LayerFillValue fromPicture;
        fromPicture.fillMode = LayerFillValue::kMode2;
        // Four runs cross the two choices that select a path: the defaults, Lizard alone, Seamless
        // alone, and both together. The orientations differ as well, 30 for the default type and
        // 90 for Lizard, so a turned tiling is checked at an oblique and at a right angle.
        reptile.settings = {{},
                            {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
                             {ReptileSkinFilter::kEdgeBumps, 40},
                             {ReptileSkinFilter::kSkinColor, layerFillToString(fromPicture)}},
                            {{ReptileSkinFilter::kSeamless, true}, {ReptileSkinFilter::kOrientation, 30}},
                            {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
                             {ReptileSkinFilter::kSeamless, true},
                             {ReptileSkinFilter::kOrientation, 90}}};
        reptile.depthBelow = 4;
        reptile.why = "Lizard and Snake scales, seamless and not; the 8-bit path truncates the edge colour, "
                      "the mix of scale and edge colours, the shaded sample and the blend";
        rows.push_back(reptile);

        SweepSetting ripples;
        ripples.code = RipplesFilter::kCode;
        // The selection check does not use this list but the raindrop generator pinned below,
        // because with no ripples and nothing drawn outside it could not show that ripples stop at
        // the selection.
        ripples.settings = {{}, {{RipplesFilter::kGenerator, RipplesFilter::kNoRipples}}};
        ripples.selectionPins = {{RipplesFilter::kDrawOutside, false},
                                 {RipplesFilter::kGenerator, RipplesFilter::kRaindropRipples}};
        ripples.why = "the water covers the whole picture by default, and ripples from the selection's "
                      "edge run outside it, so the selection is checked with raindrops kept inside it; edge "
                      "ripples need a selection to run from, which the sweep's opaque scenes lack "
                      "(RipplesRender covers their tilings)";
        rows.push_back(ripples);

        SweepSetting rust;
        rust.code = RustFilter::kCode;
        rust.settings = {{},
                         {{RustFilter::kDrawStreaks, false}, {RustFilter::kCoverage, 70}},
                         {{RustFilter::kSeamless, true}}};
        rust.keepsToSelection = false;
        // Widened on both sides, unlike the rows that only truncate a final sample: here a level
        // may also come out up to 3 higher in 8 bits.
        rust.depthBelow = rust.depthAbove = 3;
        rust.why = "softened spots spread past the selection and streaks run down from them; the 8-bit "
                   "path truncates the varied colour, its shading, the coverage and the streak alpha";
        rows.push_back(rust);
        SweepSetting marble;
        marble.code = MarbleFilter::kCode;
        // The first three settings walk through the styles, the default one included, and the
        // fourth turns to the seamless path with grain on top. A new style needs an entry of its
        // own to be swept.
        marble.settings = {
            {},
            {{MarbleFilter::kStyle, MarbleFilter::kLayered}, {MarbleFilter::kLayerRotation, 30}},
            {{MarbleFilter::kStyle, MarbleFilter::kFractured}},
            {{MarbleFilter::kSeamless, true}, {MarbleFilter::kGrain, 60}}};
        marble.depthBelow = 3;
        marble.why = "each style draws its own pattern; Seamless tile fits every field to the picture; "
                     "the 8-bit path truncates the mix, the grain and the selection's blend";
        rows.push_back(marble);

        SweepSetting smoke;
        smoke.code = SmokeFilter::kCode;
        smoke.settings = {{}, {{SmokeFilter::kType, SmokeFilter::kBillowing}}};
        smoke.drawsAroundASelection = true;
        // Lifts the rule for the outside only; with the mask off through the next line, fully
        // selected pixels are still expected to change.
        smoke.keepsToSelection = false;
        smoke.selectionPins = {{SmokeFilter::kMaskSelection, false}};
        smoke.depthBelow = 3;
        smoke.why = "the smoke rises from the selected shape's edge, outside the selection, and Mask "
                    "selection hides it inside, so without a selection nothing shows; the selection check "
                    "turns the mask off so that the smoke shows inside the selection too; Billowing is "
                    "checked beside the default Wispy; the 8-bit smoke truncates its colour, its alpha, "
                    "the soft mask's share of it and the composite";
        rows.push_back(smoke);

        SweepSetting squint;
        squint.code = SquintFilter::kCode;
        // The effect does register a seed, which the search in seedKeyOf() would find. This flag
        // makes that function return 0 before it searches, so the effect counts as one without a
        // seed.
        squint.seeded = false;
        squint.keepsToSelection = false;
        squint.why = "the seed is registered but nothing random is drawn; the edge picture covers the "
                     "whole output, selected or not";
        rows.push_back(squint);

        SweepSetting swirl;
        swirl.code = SwirlFilter::kCode;
        swirl.depthBelow = 3;
        swirl.why = "the streak image is truncated before the smear, the smear's bilinear samples truncate "
                    "again, and a transparent layer's colours are divided by alpha afterwards";
        rows.push_back(swirl);

        // Glow
        SweepSetting glow;
        glow.code = GlowFilter::kCode;
        // Distortion is raised from its default of off because the seed moves nothing else. As
        // with Bevel, the first setting alone would not satisfy the seed check.
        glow.settings = {{},
                         {{GlowFilter::kDistortionAmount, 80},
                          {GlowFilter::kLumpSize, 30},
                          {GlowFilter::kGlowType, GlowFilter::kBothWays}}};
        glow.drawsAroundASelection = true;
        glow.keepsToSelection = false;
        // Repeats the glow type from the second setting on purpose: settings and selectionPins are
        // separate lists, and neither is merged into the other here.
        glow.selectionPins = {{GlowFilter::kGlowType, GlowFilter::kBothWays}};
        glow.depthBelow = 3;
        glow.why = "the glow is a band around the selected shape, outside it by default, and without a "
                   "selection an outside glow is cut out of the whole picture; the seed moves only the "
                   "distortion, which is off by default; the selection check glows both ways, so that a "
                   "selection as large as the picture shows its inward band too; the 8-bit table's alpha is "
                   "truncated by the opacity and again by a soft mask";
        rows.push_back(glow);

        // Lightning
        SweepSetting lightning;
        lightning.code = LightningFilter::kCode;
        lightning.keepsToSelection = false;
        lightning.depthBelow = 3;
        lightning.why = "the bolt is drawn over the selection's rectangle, selected or not; the 8-bit "
                        "glow and core levels truncate before the colours are mixed and laid over";
        rows.push_back(lightning);

        SweepSetting shadow;
        // The effect and its parameters are named by four-character codes here instead of
        // constants from a filter class, so the compiler cannot catch a misspelt one. A wrong
        // effect code would leave this row unmatched, and sweepSetting() would quietly hand out
        // the plain defaults instead.
        shadow.code = fourCC("lusH");
        // Shared by the second and third settings, which then differ only in the PSrs flag. Any
        // difference between those two renders comes from that flag.
        const QString behind =
            QStringLiteral("0|2 1179869540|1 1179869540|2 1179869540|1 1179869540|2 1179869540|"
                           "1 1179869540|2 1179869540|1 1179869540|0.3|-0.4|0.35|-0.4|0|0|0|0");
        shadow.settings = {
            {{fourCC("SHip"), QStringLiteral("1|6 1179870840|4 1179870840|6 1179870840|4 1179870840|"
                                             "6 1179870840|4 1179870840|6 1179870840|4 1179870840|"
                                             "0|0|0|0|0|0|0|0")},
             {fourCC("PSob"), QStringLiteral("3 1179870840")}},
            {{fourCC("SHip"), behind}},
            {{fourCC("SHip"), behind}, {fourCC("PSrs"), true}}};
        shadow.drawsAroundASelection = true;
        shadow.seeded = false;
        shadow.keepsToSelection = false;
        // The selected shape covers its own shadow, so fully selected pixels are expected to stay
        // unchanged while the shadow shows around them.
        shadow.changesFullySelected = false;
        shadow.depthBelow = 4;
        shadow.why =
            "drop, perspective and reflected shadows, thrown where the small pictures show them (the "
            "default perspective shadow falls below the picture); the shadow falls outside the "
            "selection and the selected shape covers it, and nothing random is drawn; the 8-bit "
            "path truncates the fade, the bilinear sample, the knock-out by the selection and by "
            "the picture's alpha, and the composite";
        rows.push_back(shadow);
        SweepSetting motionTrail;
        motionTrail.code = MotionTrailFilter::kCode;
        // The second setting bends and tapers the trail and takes the mask off, so that it goes
        // through the levels a straight default trail may skip.
        motionTrail.settings = {{},
                                {{MotionTrailFilter::kInPreview, QStringLiteral("200|30 1179870840|0.2|0.4")},
                                 {MotionTrailFilter::kTaper, 100},
                                 {MotionTrailFilter::kOpacity, 80},
                                 {MotionTrailFilter::kMaskSelection, 0}}};
        motionTrail.drawsAroundASelection = true;
        motionTrail.seeded = false;
        motionTrail.keepsToSelection = false;
        motionTrail.depthBelow = 3;
        motionTrail.why = "the trail runs from the selected shape out of the selection, and nothing is "
                          "random; without a selection the shape is the whole picture and the trail hides "
                          "under it; a bent, fully tapered trail takes every level; the 8-bit path "
                          "truncates each of the many weighted copies laid under the trail";
        rows.push_back(motionTrail);

        SweepSetting weave;
        weave.code = WeaveFilter::kCode;
        // The second setting turns on the smeared original, the seamless tiling and the distortion
        // at once, because they meet in one path that the defaults leave out.
        weave.settings = {{},
                          {{WeaveFilter::kRibbonColor, QStringLiteral("1718174258|RGB: 0 0 0 |RGB: 0 0 0 ")},
                           {WeaveFilter::kSmearOriginal, true},
                           {WeaveFilter::kSeamless, true},
                           {WeaveFilter::kDistortion, 40},
                           {WeaveFilter::kRoughness, 40}}};
        weave.depthBelow = 3;
        weave.why =
            "the original's colours smeared along seamless, wobbling ribbons are a path of their own; "
            "the thread texture and the smear's samples truncate, and so do the shading's mixes";
        rows.push_back(weave);

        SweepSetting extrude;
        extrude.code = ExtrudeFilter::kCode;
        extrude.drawsAroundASelection = true;
        extrude.keepsToSelection = false;
        extrude.changesFullySelected = false;
        // Both limits are wide because the error is not plain truncation: when the 8-bit sweep
        // turns opaque a copy sooner, the pixel keeps another copy's colour, which may be darker
        // or lighter than the 16-bit result.
        extrude.depthBelow = 8;
        extrude.depthAbove = 4;
        extrude.why = "the side faces run from the selected shape out towards the back face, so without a "
                      "selection they lie off the picture and with one they lie outside it, the shape itself "
                      "staying as it was; under a soft "
                      "edge the 8-bit sweep turns opaque a copy or two sooner and keeps that copy's colour";
        rows.push_back(extrude);

        SweepSetting glass;
        glass.code = GlassFilter::kCode;
        glass.keepsToSelection = false;
        // Most of the 8-bit loss is truncation, hence the larger lower limit. The cut-off on
        // coverage can instead switch a pixel between refracted and not, which is why the upper
        // side is widened too.
        glass.depthBelow = 4;
        glass.depthAbove = 3;
        glass.why = "the drop shadow falls outside the selected shape; the 8-bit shading truncates the "
                    "refracted picture, each shading layer's float result and the final composite, and its "
                    "refraction takes the picture only where the coverage is above 253";
        rows.push_back(glass);
        return rows;
    }();
    return table;
}

// Returns a copy, so a test may adjust its row without touching the shared table. A code without a
// row is not an error: it gets a default SweepSetting with only the code filled in, which is how a
// newly registered effect is swept before anyone writes a row for it.
inline SweepSetting sweepSetting(std::int32_t code) {
    for (const SweepSetting& row : sweepSettings())
        if (row.code == code)
            return row;
    SweepSetting plain;
    plain.code = code;
    return plain;
}

// The keys every effect shares that only keep books or name the effect.
inline bool isBookkeepingKey(std::int32_t key) {
    // Checks that vary parameters one by one go through effectKeys() and so never touch these.
    // FilterMode matters most, because it holds the code of the selected effect, and changing it
    // would select another one.
    return key == keys::FilterMode || key == keys::SettingModified || key == keys::UserSetting;
}

// The parameters the effect registered, without the bookkeeping ones.
inline std::vector<std::int32_t> effectKeys(std::int32_t code) {
    std::vector<std::int32_t> result;
    for (std::int32_t key : parameterKeysOfEffect(code))
        if (!isBookkeepingKey(key))
            result.push_back(key);
    return result;
}

// The effect's seed, or 0 for an effect without one.
inline std::int32_t seedKeyOf(const SweepSetting& setting) {
    // The order decides: seeded = false wins over everything, then an explicit seedKey, and only
    // then the search. The search takes the first key that is RandomSeed or whose display name is
    // exactly "Random Seed", so an effect whose seed is labelled differently needs seedKey in its
    // row. Callers must test for 0 before using the result as a key.
    if (!setting.seeded)
        return 0;
    if (setting.seedKey)
        return setting.seedKey;
    for (std::int32_t key : effectKeys(setting.code))
        if (key == keys::RandomSeed || parameterDisplayName(key) == QLatin1String("Random Seed"))
            return key;
    return 0;
}

// Every parameter of the effect at its default, the effect selected, under each of the row's settings.
inline std::vector<ParameterMap> sweepParameters(const SweepSetting& setting) {
    ParameterMap defaults;
    // Goes over all registered keys, not effectKeys(), so the bookkeeping parameters get their
    // defaults too and the map is complete.
    for (std::int32_t key : parameterKeysOfEffect(setting.code))
        defaults.insert(key, parameterDefault(key));
    // Has to follow the loop, which could otherwise put the default FilterMode back over the
    // effect's own code.
    defaults.insert(keys::FilterMode, setting.code);
    std::vector<ParameterMap> maps;
    for (const ParameterPins& pins : setting.settings) {
        // Each setting starts from a fresh copy, so the pins of one never leak into the next, and
        // they go in last to win over the defaults. Bevel's row gives two maps: the first is all
        // defaults, the second has the Lumps surface and a Darken of 40. A row with an empty
        // settings list would give no maps, and its effect would go unchecked.
        ParameterMap map = defaults;
        for (const auto& pin : pins)
            map.insert(pin.first, pin.second);
        maps.push_back(map);
    }
    return maps;
}

// What a trace names the setting by.
inline std::string settingName(const SweepSetting& setting, std::size_t index) {
    // The index must be below settings.size(), as it is not checked. An empty setting gives just
    // "setting 0"; otherwise each pin adds its display name and value in the row's order, for
    // example a part ending in " 40" for Bevel's Darken. A value that QVariant cannot turn into
    // text shows as blank.
    std::string name = "setting " + std::to_string(index);
    for (const auto& pin : setting.settings[index])
        name +=
            ", " + parameterDisplayName(pin.first).toStdString() + " " + pin.second.toString().toStdString();
    return name;
}

// text with its i-th number replaced by replacement(i, number).
inline QString withNumbers(const QString& text,
                           const std::function<QString(int, const QString&)>& replacement) {
    // Accepts an optional sign, digits with or without a fraction, a bare leading point and an
    // exponent, so "-.5" and "1e3" are one number each. The sign always goes with the digits after
    // it: "3-4" reads as "3" and "-4". Digits inside a word count as numbers too, which shifts the
    // index of those that follow. The expression is compiled once and reused.
    static const QRegularExpression number(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    QString out;
    int last = 0, index = 0;
    auto it = number.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous number and this one, then the replacement. In
        // "30|-0.4" the calls are replacement(0, "30") and replacement(1, "-0.4"), and the "|"
        // between them is kept. Text without a number comes back unchanged.
        out += text.mid(last, m.capturedStart() - last) + replacement(index++, m.captured(0));
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// The row's preferences for its lifetime, then the earlier values back.
class PinnedPreferences {
public:
    // Nested objects must end in the reverse order of their creation, as scopes do, or an outer
    // one's values come back too early. The pins are only read here, so they need not outlive the
    // constructor.
    explicit PinnedPreferences(const std::vector<PinnedPreference>& pins) {
        QSettings settings;
        for (const PinnedPreference& pin : pins) {
            const QString path = QStringLiteral("%1/%2").arg(pin.group, pin.key);
            // The old value has to be read before the pin is written, or the destructor would
            // restore the pin itself. A key that was not set is remembered as an invalid QVariant.
            m_earlier.push_back({path, settings.value(path)});
            settings.setValue(path, pin.value);
        }
    }
    ~PinnedPreferences() {
        QSettings settings;
        // Undoing from the back matters when one path is pinned twice. With 5 stored and pins 1
        // and 2, the saved values are 5 and then 1; going backwards writes 1 and finally 5,
        // whereas going forwards would leave 1 behind.
        for (auto it = m_earlier.rbegin(); it != m_earlier.rend(); ++it) {
            // An invalid value means the key did not exist, so it is removed again instead of
            // being stored empty, and later reads fall back to their own default as before.
            if (it->second.isValid())
                settings.setValue(it->first, it->second);
            else
                settings.remove(it->first);
        }
    }
    // A copy would restore the same values a second time, possibly over something written in
    // between. Deleting the copy also leaves the class without a move, so each object stays in the
    // scope that made it.
    PinnedPreferences(const PinnedPreferences&) = delete;
    PinnedPreferences& operator=(const PinnedPreferences&) = delete;

private:
    // Path and previous value in the order of pinning, which the destructor relies on when it
    // walks backwards.
    std::vector<std::pair<QString, QVariant>> m_earlier;
};

} // namespace lustrane::test
