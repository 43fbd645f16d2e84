/*
 * Applies the noise shifts to single pixels, working in fractions of full scale so that 8-bit and
 * 16-bit samples share one path. Samples are turned into fractions, shifted, then clamped and
 * converted back. RGB takes the way through hue, saturation and value, other modes but CMYK a
 * plain brightness step, and alpha is handled last for all of them.
 */
#include "effects/texturenoise/TextureNoisePixel.h"

#include "image/ColorMath.h"
#include "image/SampleTraits.h"
#include "image/geometry/Rect.h"

#include <algorithm>

namespace lustrane {

namespace {

// There is no general body, only the two versions below. 16-bit samples count 32768 as full, so
// 16384 is 0.5.
template <class T> double fraction(T sample);
template <> double fraction<uchar>(uchar sample) {
    return sample / 255.0;
}
template <> double fraction<ushort>(ushort sample) {
    return sample * (1.0 / 32768.0);
}

// Clamping comes first, so a large shift cannot wrap around; the cast then drops the remainder.
template <class T> T toSample(double f) {
    return static_cast<T>(std::min(std::max(f, 0.0), 1.0) * SampleTraits<T>::full);
}

template <class T>
void shiftRgb(const T* source, const PixelFormat& format, T* destination, double hue, double saturation,
              double brightness) {
    const int c0 = format.colourStart();
    Color3 hsv = rgbToHsv(Color3{fraction(source[c0]), fraction(source[c0 + 1]), fraction(source[c0 + 2])});
    // Hue is a circle: 0.9 shifted by 0.2 comes out as 0.1.
    hsv.x = wrapCoordinate(hsv.x + hue, 1.0);
    // Near grey a fixed step would tint the pixel; a proportional one keeps greys grey.
    hsv.y = hsv.y < 0.2 ? hsv.y + hsv.y * 5.0 * saturation : hsv.y + saturation;
    // Both formulas meet at 0.2, so there is no jump: with a shift of 0.3, a saturation of 0.1
    // becomes 0.25 and one of 0.2 becomes 0.5.
    hsv.y = std::min(std::max(hsv.y, 0.0), 1.0);
    hsv.z = std::min(std::max(hsv.z + brightness, 0.0), 1.0);
    const Color3 rgb = hsvToRgb(hsv);
    // Carries over alpha and any further channels before the colours are replaced. The positions
    // are the source's, so the destination must have room for the same layout.
    for (int i = 0; i < format.totalChannels; ++i)
        destination[i] = source[i];
    destination[c0] = toSample<T>(rgb.x);
    destination[c0 + 1] = toSample<T>(rgb.y);
    destination[c0 + 2] = toSample<T>(rgb.z);
}

} // namespace

template <class T>
void applyTextureNoise(const T* source, const PixelFormat& sourceFormat, T* destination,
                       const PixelFormat& destinationFormat, const TextureNoiseShift& shift) {
    // RGB with fewer than three colour channels takes the brightness branch, since shiftRgb reads
    // three samples.
    if (sourceFormat.mode == PixelFormat::kModeRGB && sourceFormat.colourChannels >= 3) {
        shiftRgb(source, sourceFormat, destination, shift.hue, shift.saturation, shift.brightness);
    } else if (sourceFormat.mode != PixelFormat::kModeCMYK) {
        const int c0 = sourceFormat.colourStart();
        for (int i = c0; i < c0 + sourceFormat.colourChannels; ++i)
            destination[i] = toSample<T>(fraction(source[i]) + shift.brightness);
    }
    if (sourceFormat.hasAlpha && destinationFormat.hasAlpha) {
        // A shift of -0.25 turns an alpha of 0.8 into 0.6, while a fully transparent pixel stays
        // transparent whatever the shift.
        const double a = (1.0 + shift.opacity) * fraction(source[sourceFormat.alphaIndex()]);
        destination[destinationFormat.alphaIndex()] = toSample<T>(a);
    }
}

template void applyTextureNoise<uchar>(const uchar*, const PixelFormat&, uchar*, const PixelFormat&,
                                       const TextureNoiseShift&);
template void applyTextureNoise<ushort>(const ushort*, const PixelFormat&, ushort*, const PixelFormat&,
                                        const TextureNoiseShift&);

// The four numbers fill TextureNoiseShift by position, so their order must follow its fields.
void applyTextureNoise8(const Pixel<uchar>& source, Pixel<uchar>& destination, double hue, double saturation,
                        double brightness, double opacity) {
    applyTextureNoise(source.samples, source.format, destination.samples, destination.format,
                      TextureNoiseShift{hue, saturation, brightness, opacity});
}

void applyTextureNoise16(const Pixel<ushort>& source, Pixel<ushort>& destination, double hue,
                         double saturation, double brightness, double opacity) {
    applyTextureNoise(source.samples, source.format, destination.samples, destination.format,
                      TextureNoiseShift{hue, saturation, brightness, opacity});
}

} // namespace lustrane
