#pragma once

#include "image/Pixel.h"
#include "image/PixelFormat.h"

namespace lustrane {

// The four shifts of one pixel: hue in turns, the others as fractions of full scale.
struct TextureNoiseShift {
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    double opacity = 0.0;
};

// Writes source moved by shift into destination. RGB moves through hue, saturation and value
// (a weak saturation in proportion, so that greys stay grey); other modes but CMYK take only the
// brightness, added to every colour sample; CMYK colour is left as the destination holds it.
// Alpha is scaled by 1 + the opacity shift. Samples are truncated on the way back.
template <class T>
void applyTextureNoise(const T* source, const PixelFormat& sourceFormat, T* destination,
                       const PixelFormat& destinationFormat, const TextureNoiseShift& shift);

void applyTextureNoise8(const Pixel<uchar>& source, Pixel<uchar>& destination, double hue, double saturation,
                        double brightness, double opacity);
void applyTextureNoise16(const Pixel<ushort>& source, Pixel<ushort>& destination, double hue,
                         double saturation, double brightness, double opacity);

extern template void applyTextureNoise<uchar>(const uchar*, const PixelFormat&, uchar*, const PixelFormat&,
                                              const TextureNoiseShift&);
extern template void applyTextureNoise<ushort>(const ushort*, const PixelFormat&, ushort*, const PixelFormat&,
                                               const TextureNoiseShift&);

} // namespace lustrane
