/*
 * Creates the four noise fields of a render, all of one texture, and evaluates them at scattered
 * points or along a row. makeField chooses the class of each field from the texture code, and
 * valuesInRow casts back to that class to reach its row routine. The two switches therefore have
 * to agree case by case. Field numbers 0 to 3 stand for hue, saturation, brightness and opacity
 * throughout.
 */
#include "effects/texturenoise/TextureNoiseFields.h"

#include "effects/texturenoise/TextureNoiseFilter.h"
#include "renderkit/fields/CellNoiseField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/TurbulenceField.h"

namespace lustrane {

namespace {

// The octave ratio reaches only the two fractal textures; the others take just cell size,
// amplitude and seed.
std::unique_ptr<NoiseField<double>> makeField(const TextureNoiseSettings& s, double amplitude,
                                              std::int32_t seed, double scale, const TileSize& tile) {
    using F = TextureNoiseFilter;
    const CellSize cell{s.featureWidth, s.featureHeight};
    switch (s.texture) {
    case F::kSmoothLumps:
        return std::make_unique<NoiseField<double>>(cell, amplitude, seed, scale, s.seamless, tile, true);
    case F::kWrinkledFractal:
        return std::make_unique<SymmetricTurbulenceField>(cell, amplitude, seed, s.octaveRatio, scale,
                                                          s.seamless, tile, true);
    case F::kDots:
        return std::make_unique<CellNoiseField>(cell, amplitude, seed, scale, s.seamless, tile);
    case F::kCrinkles:
        return std::make_unique<CrumpleCellNoiseField>(cell, amplitude, seed, scale, s.seamless, tile);
    case F::kDiamonds:
        return std::make_unique<ManhattanCellNoiseField>(cell, amplitude, seed, scale, s.seamless, tile);
    default:
        // The reader turns every unknown code into the smooth fractal.
        return std::make_unique<FBMField<double>>(cell, amplitude, seed, s.octaveRatio, scale, s.seamless,
                                                  tile, true);
    }
}

} // namespace

TextureNoiseFields::TextureNoiseFields(const TextureNoiseSettings& s, double scale, const TileSize& tile)
    : m_texture(s.texture) {
    // Hue is counted in turns, so a setting of 100 gives 0.5, half the colour circle. For the
    // others 100 gives 1.0, full scale.
    const double amplitudes[4] = {0.005 * s.hue, 0.01 * s.saturation, 0.01 * s.brightness, 0.01 * s.opacity};
    for (int f = 0; f < 4; ++f)
        m_fields[f] = makeField(s, amplitudes[f], s.fieldSeed(f), scale, tile);
}

void TextureNoiseFields::valuesAtPoints(int f, const double* xs, const double* ys, int count,
                                        double* out) const {
    const NoiseField<double>& field = *m_fields[f];
    for (int i = 0; i < count; ++i)
        out[i] = field.valueAtPoint(xs[i], ys[i]);
}

void TextureNoiseFields::valuesInRow(int f, std::int32_t x0, std::int32_t y, int count, double* out) const {
    using F = TextureNoiseFilter;
    const NoiseField<double>& field = *m_fields[f];
    switch (m_texture) {
    case F::kSmoothLumps:
        // accumulateRow adds to what out already holds, so the row is cleared first and clamped
        // only once the sum is complete.
        for (int i = 0; i < count; ++i)
            out[i] = 0.0;
        field.accumulateRow<false>(x0, count, field.inverseCellWidth, 0.0,
                                   double(y) * field.inverseCellHeight, field.periodX, field.periodY, 1.0,
                                   out);
        for (int i = 0; i < count; ++i)
            out[i] = field.clampValue(out[i]);
        return;
    case F::kWrinkledFractal: {
        const auto& t = static_cast<const SymmetricTurbulenceField&>(field);
        t.turbulenceRow(x0, y, count, out);
        // Moves the range 0 to amplitude onto -amplitude to amplitude: with an amplitude of 0.2, 0
        // becomes -0.2, 0.1 becomes 0 and 0.2 stays.
        for (int i = 0; i < count; ++i)
            out[i] = 2.0 * (out[i] - 0.5 * t.amplitude);
        return;
    }
    case F::kDots:
    case F::kCrinkles:
    case F::kDiamonds:
        // One cast serves three textures, which holds only while the crumple and Manhattan fields
        // derive from CellNoiseField.
        static_cast<const CellNoiseField&>(field).valuesInRow(x0, y, count, out);
        return;
    default:
        // Correct for every remaining code, because makeField's default also builds an FBMField.
        static_cast<const FBMField<double>&>(field).fbmRow(x0, y, count, out);
        return;
    }
}

} // namespace lustrane
