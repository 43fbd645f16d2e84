#pragma once

#include "effects/texturenoise/TextureNoiseSettings.h"
#include "renderkit/fields/NoiseField.h"

#include <array>
#include <cstdint>
#include <memory>

namespace lustrane {

// The four textures of a render (hue, saturation, brightness, opacity), all of the settings' texture.
// The lattice textures are read-only and serve every task; a cell texture keeps a cache that its
// queries change, so each task running at once needs a set of its own.
class TextureNoiseFields {
public:
    static constexpr int kHue = 0, kSaturation = 1, kBrightness = 2, kOpacity = 3;

    // scale: full-size pixels per render pixel; tile: the period of a seamless texture.
    TextureNoiseFields(const TextureNoiseSettings& settings, double scale, const TileSize& tile);

    // Field f at the points (xs[i], ys[i]), in render pixels.
    void valuesAtPoints(int f, const double* xs, const double* ys, int count, double* out) const;
    // Field f at the pixels (x0 + i, y): the same values as valuesAtPoints there.
    void valuesInRow(int f, std::int32_t x0, std::int32_t y, int count, double* out) const;

    const NoiseField<double>& field(int f) const { return *m_fields[f]; }

private:
    std::int32_t m_texture;
    std::array<std::unique_ptr<NoiseField<double>>, 4> m_fields;
};

} // namespace lustrane
