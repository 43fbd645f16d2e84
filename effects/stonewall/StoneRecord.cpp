/*
 * Derives a stone's look from its id, which seeds the generator that gives the texture offset, the
 * rotation and three colour shifts. The record arrives with the plain stone colour in its pixel,
 * and that pixel is changed in place: RGB goes through HSV, CMYK takes a detour through RGB, and
 * other modes only get lighter or darker. Since a second call would shift the shifted colour
 * again, each record must start from a fresh copy of the stone colour.
 */
#include "effects/stonewall/StoneRecord.h"

#include "effects/frame/EffectMath.h"
#include "filter/values/ColorConversion.h"
#include "image/ColorMath.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/geometry/Vector2.h"
#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

namespace {

// Amounts added to HSV components of 0 … 1; hue counts in whole turns, so 0.02 is 7.2 degrees.
struct Shifts {
    double value, hue, saturation;
};

double clamp01(double u) {
    return clampValue(u, 0.0, 1.0);
}

// The shifts applied in HSV to an RGB colour of unit samples.
Color3 shiftRgb(const Color3& rgb, const Shifts& d) {
    Color3 hsv = rgbToHsv(rgb);
    hsv.z = clamp01(hsv.z + d.value);
    hsv.y = clamp01(hsv.y + d.saturation);
    // Hue wraps around where value and saturation stop at their limits: 0.99 + 0.02 becomes 0.01.
    // One step is enough, as the hue shift is at most 0.02 for a variation of up to 100.
    hsv.x += d.hue;
    if (hsv.x < 0)
        hsv.x += 1;
    if (hsv.x > 1)
        hsv.x -= 1;
    return hsvToRgb(hsv);
}

// Touches only the first three colour samples; the caller makes sure that there are as many.
template <class T> void shiftRgbPixel(Pixel<T>& p, const Shifts& d) {
    const double full = SampleTraits<T>::full;
    T* c = p.colorSamples();
    const Color3 rgb = shiftRgb(Color3{c[0] / full, c[1] / full, c[2] / full}, d);
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<T>(clamp01(rgb[i]) * full);
}

// The shift is made in RGB through the host's conversion, at 8-bit precision.
template <class T> void shiftCmykPixel(Pixel<T>& p, const Shifts& d) {
    const double full = SampleTraits<T>::full;
    T* c = p.colorSamples();
    // Only three entries of rgb carry colour; the zeros keep the fourth defined when the array is
    // passed back for the return conversion.
    std::uint16_t inks[4], rgb[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        inks[i] = static_cast<std::uint16_t>(clamp01(c[i] / full) * 255.0);
    convertColor(PixelFormat::kModeCMYK, inks, PixelFormat::kModeRGB, rgb);
    Color3 unit;
    // The converted values are whole numbers, so 200 + 0.5 truncates back to 200; the clamp holds
    // anything above 255.
    for (int i = 0; i < 3; ++i)
        unit[i] = static_cast<int>(clampValue(rgb[i] + 0.5, 0.0, 255.0)) / 255.0;
    const Color3 shifted = shiftRgb(unit, d);
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<std::uint16_t>(clamp01(shifted[i]) * 255.0);
    convertColor(PixelFormat::kModeRGB, rgb, PixelFormat::kModeCMYK, inks);
    for (int i = 0; i < 4; ++i) {
        const double u = static_cast<int>(clampValue(inks[i] + 0.5, 0.0, 255.0)) / 255.0;
        c[i] = static_cast<T>(clamp01(u) * full);
    }
}

// Grey, Lab and the rest: lighter or darker only, every colour sample alike.
template <class T> void shiftValueOnly(Pixel<T>& p, double dv) {
    // The loop stops at the colour channels, so an alpha sample is left alone.
    const double full = SampleTraits<T>::full;
    T* c = p.colorSamples();
    for (int i = 0; i < p.format.colourChannels; ++i)
        c[i] = static_cast<T>(clamp01(c[i] / full + dv) * full);
}

} // namespace

template <class T>
void makeStoneRecord(std::int32_t id, double variation, double spreadX, double spreadY,
                     StoneRecord<T>& record) {
    // The draws come in a fixed order: offset, angle, then the three shifts.
    RandomGenerator rng(id);
    // Adding, dropping or reordering a draw would change the look of existing stones, because
    // later draws depend on how many came before.
    const Vector2<double> offset = rng.uniformVector(Vector2<double>{spreadX, spreadY});
    record.offsetX = offset.x;
    record.offsetY = offset.y;
    const double angle = rng.uniformBetween(0, 6.283185308);
    record.sine = stableSin(angle);
    record.cosine = stableCos(angle);
    const double d1 = rng.uniformBetween(-0.5, 0.5);
    const double d2 = rng.uniformBetween(-0.5, 0.5);
    const double d3 = rng.uniformBetween(-0.5, 0.5);
    // At variation 100 the value moves by up to 0.2 either way, the hue by 0.02 and the saturation
    // by 0.15. At 50, a d1 of 0.25 gives a value shift of 0.05.
    const Shifts shifts{0.4 * variation / 100 * d1, 0.04 * variation / 100 * d2, 0.3 * variation / 100 * d3};
    Pixel<T>& p = record.pixel;
    // The channel count is tested along with the mode, so a pixel with too few samples takes the
    // last branch instead of being read past its end.
    if (p.format.mode == PixelFormat::kModeRGB && p.format.colourChannels >= 3)
        shiftRgbPixel(p, shifts);
    else if (p.format.mode == PixelFormat::kModeCMYK && p.format.colourChannels >= 4)
        shiftCmykPixel(p, shifts);
    else
        shiftValueOnly(p, shifts.value);
}

// The template's body is visible only here, so another sample type needs a line here and a
// matching extern declaration in the header.
template void makeStoneRecord<uchar>(std::int32_t, double, double, double, StoneRecord<uchar>&);
template void makeStoneRecord<ushort>(std::int32_t, double, double, double, StoneRecord<ushort>&);

} // namespace lustrane
