/*
 * Follows lighting settings from their stored form to the pixels. A LightingValue comes from text
 * or a legacy parameter map, makeLighting turns it into floats, and LightSource derives the light
 * vector, exponent, intensity and a colour in the pixel's format, which the highlight functions
 * then lay over pixels. The tests run in a fixture that installs a simple colour conversion
 * through a global hook, so the expected CMYK and grey samples follow from that stub and not from
 * real colour management.
 */
#include "filter/values/ColorConversion.h"
#include "filter/values/FourCC.h"
#include "filter/values/VTColorPixels.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/ShadingHelpers.h"
#include "renderkit/values/LegacyParameterReaders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

// RGB to CMYK (255 = no ink) and to Gray (mean); everything else copies.
void testConversion(int from, const std::uint16_t* in, int to, std::uint16_t* out) {
    // Copying the input first allows in and out to be the same array.
    std::uint16_t c[4] = {in[0], in[1], in[2], in[3]};
    if (from == 0 && to == 2) {
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        out[3] = 255;
    } else if (from == 0 && to == 4) {
        out[0] = static_cast<std::uint16_t>((c[0] + c[1] + c[2]) / 3);
        out[1] = out[2] = out[3] = 0;
    } else if (from == 4 && to == 0) {
        out[0] = out[1] = out[2] = c[0];
        out[3] = 0;
    } else {
        for (int k = 0; k < 4; ++k)
            out[k] = c[k];
    }
}

// The conversion hook is shared by the whole process: SetUp installs the stub before each test and
// TearDown clears it, so tests outside this fixture do not run with it.
class Lighting : public ::testing::Test {
protected:
    void SetUp() override { setColorConversionHook(&testConversion); }
    void TearDown() override { setColorConversionHook(nullptr); }
};

// Compared as a whole string, so the six decimals and the trailing space are part of the format.
const QString kDefaultText = QStringLiteral("135.000000 45.000000 80.000000 50.000000 RGB: 255 255 255 ");

} // namespace

TEST_F(Lighting, ColourFillsScaleEachDepth) {
    const VTColor white = VTColor::fromRgb(255, 255, 255);
    Pixel<ushort> p16(PixelFormat::rgb(true));
    p16[3] = 1234;
    fillPixel16(white, p16);
    // Full scale at 16 bits is 32768, not 65535. Values round to nearest: 1 × 32768 / 255 = 128.5
    // gives 129, and 128 gives 16448. Alpha is left as it was.
    EXPECT_EQ(32768, p16[0]);
    EXPECT_EQ(1234, p16[3]);
    Pixel<ushort> one(PixelFormat::rgb());
    fillPixel16(VTColor::fromRgb(1, 128, 0), one);
    EXPECT_EQ(129, one[0]);
    EXPECT_EQ(16448, one[1]);
    Pixel<double> d(PixelFormat::rgb());
    fillPixelDouble(white, d);
    EXPECT_EQ(1.0, d[0]);
    // The raw form keeps the 0 to 255 scale where fillPixelDouble divides by 255.
    fillPixelRawDouble(white, d);
    EXPECT_EQ(255.0, d[2]);
    // Alpha first: colours start after it. Converted into the pixel's mode.
    PixelFormat cmykAlphaFirst = PixelFormat::make(PixelFormat::kModeCMYK, 4, true);
    cmykAlphaFirst.alphaLast = 0;
    Pixel<uchar> cmyk(cmykAlphaFirst);
    cmyk[0] = 77;
    fillPixel8(VTColor::fromRgb(10, 20, 30), cmyk);
    EXPECT_EQ(77, cmyk[0]);
    // Index 0 is the alpha here, so the four colours sit at 1 to 4, and the last is the 255 the
    // stub writes for no ink.
    EXPECT_EQ(10, cmyk[1]);
    EXPECT_EQ(255, cmyk[4]);
    Pixel<float> gray(PixelFormat::make(PixelFormat::kModeGray, 1, false));
    fillPixelFloat(VTColor::fromRgb(30, 60, 90), gray);
    EXPECT_FLOAT_EQ(60.0f / 255.0f, gray[0]);
}

TEST_F(Lighting, TextFormRoundTripAndFallbacks) {
    LightingValue v;
    v.setDefaults();
    EXPECT_EQ(kDefaultText, v.toString());
    const LightingValue back(kDefaultText);
    EXPECT_EQ(135.0, back.direction);
    EXPECT_EQ(45.0, back.inclination);
    EXPECT_EQ(80.0, back.brightness);
    EXPECT_EQ(50.0, back.highlightSize);
    EXPECT_EQ(255.0, back.color[1]);

    // Brightness and size are clamped to 0 to 100, so 150 and -5 become 100 and 0. Parsing stops
    // at the first bad token: "10 x 30 40" keeps direction 10, leaves the other numbers at 0 and
    // the colour at its default 192.
    struct Case {
        const char* text;
        double direction, inclination, brightness, size, colour0;
    } cases[] = {{"", 0, 0, 0, 0, 192},
                 {"10 20 150 -5", 10, 20, 100, 0, 192},
                 {"10 20 30 40 Gray: 100 ", 10, 20, 30, 40, 100},
                 {"10 x 30 40 RGB: 1 2 3", 10, 0, 0, 0, 192},
                 {"1.5 2.5 3.5 4.5 RGB: 9 8 7 ", 1.5, 2.5, 3.5, 4.5, 9}};
    for (const Case& c : cases) {
        const LightingValue l{QString::fromLatin1(c.text)};
        EXPECT_EQ(c.direction, l.direction) << c.text;
        EXPECT_EQ(c.inclination, l.inclination) << c.text;
        EXPECT_EQ(c.brightness, l.brightness) << c.text;
        EXPECT_EQ(c.size, l.highlightSize) << c.text;
        EXPECT_EQ(c.colour0, l.color[0]) << c.text;
    }
    const LightingValueFloat f = makeLighting(LightingValue(QStringLiteral("1 2 3 4 RGB: 9 8 7")));
    EXPECT_EQ(4.0f, f.highlightSize);
    EXPECT_EQ(8.0f, f.color[1]);
}

TEST_F(Lighting, LightSourceVectorExponentAndColour) {
    LightingValue v;
    v.setDefaults();
    const LightSource<double> light(v, PixelFormat::rgb(true));
    // cos 45° × cos 135° = -0.5 across. The vertical part is negative too, since image rows grow
    // downwards, and sin 45° = 0.7071 points up out of the image.
    EXPECT_NEAR(-0.5, light.lightVector[0], 1e-4);
    EXPECT_NEAR(-0.5, light.lightVector[1], 1e-4);
    EXPECT_NEAR(0.7071, light.lightVector[2], 1e-4);
    EXPECT_NEAR(23.0, light.exponent, 1e-6);
    // A brightness of 80 percent becomes 0.8.
    EXPECT_DOUBLE_EQ(0.8, light.intensity);
    EXPECT_EQ(4, light.color.format.totalChannels);
    EXPECT_EQ(1.0, light.color[2]);
    // The exponent falls from 203 to 3 as the highlight grows, but not linearly: the middle size
    // 50 gives 23, not 103. Float and double sources must agree, the float one within a wider
    // tolerance.
    struct Case {
        double size, exponent;
    } sizes[] = {{0, 203}, {10, 103}, {25, 53}, {50, 23}, {100, 3}};
    for (const Case& c : sizes) {
        v.highlightSize = c.size;
        EXPECT_NEAR(c.exponent, LightSource<double>(v, PixelFormat::rgb()).exponent, 1e-6) << c.size;
        EXPECT_NEAR(c.exponent, LightSource<float>(makeLighting(v), PixelFormat::rgb()).exponent, 1e-3)
            << c.size;
    }
    // A CMYK layout with alpha gets its four colour samples converted.
    const LightSource<float> cmyk(makeLighting(v), PixelFormat::make(PixelFormat::kModeCMYK, 4, true));
    // Four inks plus alpha make five channels; sample 3 is the stub's 255 scaled to 1.
    EXPECT_EQ(5, cmyk.color.format.totalChannels);
    EXPECT_FLOAT_EQ(1.0f, cmyk.color[3]);
}

TEST_F(Lighting, HighlightsAndRefraction) {
    LightingValue v;
    v.setDefaults();
    v.direction = 0;
    v.inclination = 90; // straight overhead: flat surfaces reflect fully, r = 1
    v.brightness = 50;
    const LightSource<double> light(v, PixelFormat::rgb());
    Pixel<double> p(PixelFormat::rgb());
    p.setColorSamples(0.2);
    Pixel<double> h(PixelFormat::rgb(true));
    h.setColorSamples(1.0);
    addSpecularHighlight(p, h, 0.0, 0.0, 0.0, light);
    EXPECT_NEAR(0.2 + 0.8 * 0.5, p[0], 1e-12); // alpha = intensity × 1^exponent
    // Facing away: unchanged.
    Pixel<double> away(PixelFormat::rgb());
    away.setColorSamples(0.2);
    // The fifth argument is the squared slope, 5² + 0² = 25. The caller passes it next to the two
    // slopes, so the three must be consistent.
    addSpecularHighlight(away, h, 5.0, 0.0, 25.0,
                         LightSource<double>(LightingValue(kDefaultText), PixelFormat::rgb()));
    EXPECT_EQ(0.2, away[0]);

    // Threshold step with sharpness 0.5: 0.63 .. 0.81 around 0.72. Overhead light, slope s
    // gives r = 2 ÷ (1 + s²) - 1; exponent 3 (size 100).
    v.highlightSize = 100;
    v.brightness = 100;
    const LightSource<float> fl(makeLighting(v), PixelFormat::rgb(true));
    // Works backwards from a wanted power to a surface. At exponent 3 a power of 0.72 needs r =
    // 0.896, so the squared slope q is 2 / 1.896 - 1 = 0.055. The target starts clear, so its
    // alpha afterwards is the opacity of the highlight.
    auto opacityFor = [&](float power) {
        const float r = std::pow(power, 1.0f / 3.0f);
        const float q = 2.0f / (r + 1.0f) - 1.0f;
        Pixel<float> target(PixelFormat::rgb(true));
        Pixel<float> hl(PixelFormat::rgb(true));
        hl.setColorSamples(1.0f);
        addThresholdHighlightFloat(target, hl, std::sqrt(q), 0.0f, q, fl, 0.5f, 1.0f);
        return target[3];
    };
    EXPECT_NEAR(0.0f, opacityFor(0.6f), 1e-4);
    // 0.72 is the middle of the step from 0.63 to 0.81, so half opacity is expected; the
    // neighbouring checks lie outside the step, at 0 and 1.
    EXPECT_NEAR(0.5f, opacityFor(0.72f), 2e-3);
    EXPECT_NEAR(1.0f, opacityFor(0.85f), 1e-4);

    float off[2];
    // A first factor of 1 means no displacement, whatever the slope.
    refractionOffset(off, 1.0f, 10.0f, 3.0f, -2.0f, 13.0f);
    EXPECT_EQ(0.0f, off[0]);
    refractionOffset(off, 0.5f, 10.0f, 3.0f, -2.0f, 13.0f);
    // The last argument is again the squared slope, 3² + (-2)² = 13. This gives 15 / 7.5 = 2
    // across, and the double version below gives -10 / 7.5 = -1.33 down.
    EXPECT_FLOAT_EQ(3.0f * 0.5f * 10.0f / 7.5f, off[0]);
    double offd[2];
    refractionOffsetDouble(offd, 0.5, 10.0, 3.0, -2.0, 13.0);
    EXPECT_DOUBLE_EQ(-2.0 * 0.5 * 10.0 / 7.5, offd[1]);

    // Over an alpha 0 pixel, a layer of alpha 0.5 gives its colour and alpha 0.5.
    Pixel<float> clear(PixelFormat::rgb(true));
    Pixel<float> layer(PixelFormat::rgb(true));
    layer.setColorSamples(0.8f);
    layOver(clear, layer, 0.5f);
    // The colour stays 0.8 and is not mixed down to 0.4, because the pixel underneath has no alpha
    // to contribute.
    EXPECT_FLOAT_EQ(0.8f, clear[0]);
    EXPECT_FLOAT_EQ(0.5f, clear[3]);
}

// A clear layer, as a shading step of strength 0 lays, leaves every 8-bit colour over every alpha
// exactly as it was, so that it survives the truncating write back.
TEST_F(Lighting, ClearLayerLeavesEveryPixelExactly) {
    Pixel<float> shadow(PixelFormat::rgb(true));
    shadow.setColorSamples(0.25f);
    ShadowAndHighlightSteps<float> none;
    // Three steps do run; the strengths keep their initial values, so the steps must cancel out
    // exactly instead of being skipped.
    none.count = 3;
    int moved = 0;
    for (int a = 1; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            Pixel<float> p(PixelFormat::rgb(true));
            p.setColorSamples(c / 255.0f);
            *p.alphaSample() = a / 255.0f;
            applyShadowAndHighlightSteps(p, shadow, shadow, none);
            // The cast truncates, so a result a hair below c / 255 would drop to c - 1 and be
            // counted. That makes this an exactness test over 255 alphas × 256 colours.
            moved += static_cast<int>(p[0] * 255.0f) != c || static_cast<int>(*p.alphaSample() * 255.0f) != a;
        }
    EXPECT_EQ(0, moved);
}

TEST_F(Lighting, LegacyLightingKeepsDefaultsForMissingKeys) {
    LightingValue v;
    // The record was not given its defaults first, so these numbers come from the reader. Its
    // fallback colour is 192, unlike the 255 that setDefaults uses.
    readLegacyLighting(ParameterMap(), v);
    EXPECT_EQ(135.0, v.direction);
    EXPECT_EQ(45.0, v.inclination);
    EXPECT_EQ(80.0, v.brightness);
    EXPECT_EQ(50.0, v.highlightSize);
    EXPECT_EQ(192.0, v.color[0]);

    ParameterMap map;
    map.insert(fourCC("Brgh"), 150.0);
    map.insert(fourCC("Shrp"), -3.0);
    map.insert(fourCC("Drct"), 400.0);
    map.insert(fourCC("INcl"), 0.0);
    map.insert(fourCC("Clr "), QStringLiteral("Gray: 90 "));
    readLegacyLighting(map, v);
    // Brightness and highlight size are clamped to 0 to 100, while direction 400 passes through
    // unchanged.
    EXPECT_EQ(100.0, v.brightness);
    EXPECT_EQ(0.0, v.highlightSize);
    EXPECT_EQ(400.0, v.direction);
    EXPECT_EQ(0.0, v.inclination); // present and 0 stays 0
    EXPECT_EQ(90.0, v.color[0]);
    // A grey colour fills all three channels.
    EXPECT_EQ(90.0, v.color[2]);
    map.insert(fourCC("Clr "), QStringLiteral("RGB: 1 2 3"));
    readLegacyLighting(map, v);
    EXPECT_EQ(3.0, v.color[2]);
}

// The floor only saves the power: around it, and across every reflection, the pixel and the
// highlight's alpha come out as they do without it.
template <class T> int thresholdFloorChanges() {
    // Lays the same highlight with and without the floor argument and counts samples that differ.
    // A floor set too high would skip a reflection that still adds some opacity, and the count
    // would leave 0.
    int changed = 0;
    for (const double size : {0.0, 10.0, 50.0, 100.0})
        for (const T sharpness : {T(0), T(0.5), T(1)}) {
            LightingValue v;
            v.setDefaults();
            v.inclination = 90.0;
            v.highlightSize = size;
            const LightSource<T> light(v, PixelFormat::rgb(true));
            const T floor = thresholdHighlightFloor(light, sharpness);
            // A floor of 0 would never skip anything, and the comparison would prove nothing.
            EXPECT_GT(floor, T(0));
            // Up to i = 1000 the factor on the floor runs from 0.96 to 1.02 in steps of 0.00002,
            // dense around the switch. The last 1000 steps take r from 0.001 to 1.
            for (int i = -2000; i <= 2000; ++i) {
                // Overhead light: slope s gives r = 2 ÷ (1 + s²) - 1; r runs over floor × (1 ± 2 %)
                // and then over all of (0, 1).
                const T r = i <= 1000 ? floor * (T(1) + T(i) * T(2e-5)) : T(i - 1000) / T(1000);
                // Solves the formula above for s²: r = 1 gives a flat surface with q = 0, r = 0 a
                // slope of 1.
                const T q = T(2) / (r + T(1)) - T(1);
                Pixel<T> with(PixelFormat::rgb(true)), without(PixelFormat::rgb(true));
                with.setColorSamples(T(0.3));
                without.setColorSamples(T(0.3));
                // Each call gets its own highlight pixel, because the function changes that pixel
                // as well as the target; both are compared with exact inequality.
                Pixel<T> hlWith(PixelFormat::rgb(true)), hlWithout(PixelFormat::rgb(true));
                hlWith.setColorSamples(T(1));
                hlWithout.setColorSamples(T(1));
                addThresholdHighlight(with, hlWith, T(std::sqrt(q)), T(0), q, light, sharpness, T(1), floor);
                addThresholdHighlight(without, hlWithout, T(std::sqrt(q)), T(0), q, light, sharpness, T(1));
                for (int k = 0; k < 4; ++k)
                    changed += with[k] != without[k] || hlWith[k] != hlWithout[k];
            }
        }
    return changed;
}

TEST_F(Lighting, ThresholdHighlightFloorChangesNoPixel) {
    // Both types are run because the floor has to hold under the rounding of each.
    EXPECT_EQ(0, thresholdFloorChanges<double>());
    EXPECT_EQ(0, thresholdFloorChanges<float>());
}
