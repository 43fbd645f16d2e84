/*
 * Turns a lighting value into the form the shading code uses: a colour in the image's layout, an
 * intensity, a direction vector and a specular exponent. Both constructors pass to one build
 * template, which differs by precision only in its constants and colour filler.
 */
#include "renderkit/shading/LightSource.h"

#include "filter/values/VTColor.h"
#include "filter/values/VTColorPixels.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

template <class T>
struct ExponentConstants;
// a and b shape a curve that takes 0 to 0 and 1 to 1, so they must be changed together.
template <>
struct ExponentConstants<double> {
    static constexpr double a = 0.14062499999999997;
    static constexpr double b = 0.12499999999999997;
    static constexpr double degrees = 0.017453292;
};
template <>
struct ExponentConstants<float> {
    static constexpr float a = 0.14062504f;
    static constexpr float b = 0.12500004f;
    static constexpr float degrees = 0.017453292f;
};

void fillHighlight(const VTColor& c, Pixel<double>& p) {
    fillPixelDouble(c, p);
}
void fillHighlight(const VTColor& c, Pixel<float>& p) {
    fillPixelFloat(c, p);
}

template <class T, class V>
void build(LightSource<T>& light, const V& value, const PixelFormat& layout) {
    using K = ExponentConstants<T>;
    light.color = Pixel<T>(layout.normalized());
    VTColor c;
    c.space = value.color.format.mode;
    c.components[3] = 0;
    // Rounds each sample to the nearest integer, halves upwards: 127.5 becomes 128.
    for (int k = 0; k < 3; ++k)
        c.components[k] =
            static_cast<std::uint16_t>(static_cast<int>(std::floor(double(value.color.colorSamples()[k]) + 0.5)));
    fillHighlight(c, light.color);
    light.intensity = T(value.brightness) * T(0.01);
    const T d = T(value.direction) * K::degrees;
    const T e = T(value.inclination) * K::degrees;
    // y is negated because image rows grow downwards: direction 90 with inclination 30 gives about
    // (0, -0.87, 0.5), a light from above.
    light.lightVector[0] = stableCos(d) * stableCos(e);
    light.lightVector[1] = -stableSin(d) * stableCos(e);
    light.lightVector[2] = stableSin(e);
    const T l = std::min(std::max(T(1) - T(value.highlightSize) * T(0.01), T(0)), T(1));
    // Size 50 gives l = 0.5 and m = 0.1, hence an exponent of 23.
    const T m = K::a / (T(1) - l + K::b) - K::b;
    light.exponent = T(3) + T(200) * std::min(std::max(m, T(0)), T(1));
}

} // namespace

template <class T>
LightSource<T>::LightSource(const LightingValue& value, const PixelFormat& layout) {
    build(*this, value, layout);
}

template <class T>
LightSource<T>::LightSource(const LightingValueFloat& value, const PixelFormat& layout) {
    build(*this, value, layout);
}

template struct LightSource<double>;
template struct LightSource<float>;

} // namespace lustrane
