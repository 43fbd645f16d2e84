/*
 * Samples a noise field in bulk, along a pixel row or at scattered points, as single values or as
 * pairs whose second half is read far away on both axes. The functions pick a path from the
 * field's exact type: a fractal field uses its own row or point sums, plain noise goes through
 * NoiseRowAccumulator and is clamped afterwards, and other fields are asked for one sample at a
 * time. noiseVectorsAtPoints differs in that plain noise also goes point by point there. The
 * output arrays belong to the caller and need room for count values.
 */
#include "renderkit/fields/NoiseVector.h"

#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>
#include <typeinfo>

namespace lustrane {

namespace {

// Subclasses (turbulence and the like) change valueAtPixel, so only the exact types may take
// the row sums.
bool isPlainNoise(const NoiseField<double>& field) {
    return typeid(field) == typeid(NoiseField<double>);
}
// Null for a class derived from FBMField too, so its own overrides stay in use. The exact match is
// what makes the unchecked static_cast valid.
const FBMField<double>* asPlainFractal(const NoiseField<double>& field) {
    return typeid(field) == typeid(FBMField<double>) ? static_cast<const FBMField<double>*>(&field) : nullptr;
}

void noiseRow(const NoiseField<double>& field, std::int32_t x0, std::int32_t y, std::int32_t count,
              double* out) {
    // The accumulator adds to what out already holds, so leftovers in the caller's buffer would
    // end up in the sums.
    for (std::int32_t n = 0; n < count; ++n)
        out[n] = 0.0;
    // Weight 1 added to 0 leaves each value exactly the lattice noise of noiseAt.
    NoiseRowAccumulator::row(field, false, x0, count, field.inverseCellWidth, 0.0,
                             double(y) * field.inverseCellHeight, field.periodX, field.periodY, 1.0, out);
    // The accumulator delivers bare sums, so the field's clamp is applied here as a separate pass.
    for (std::int32_t n = 0; n < count; ++n)
        out[n] = field.clampValue(out[n]);
}

} // namespace

Vector2<double> noiseVectorAtPixel(const NoiseField<double>& field, std::int32_t x, std::int32_t y) {
    const double vx = field.valueAtPixel(x, y);
    // Both coordinates are shifted: pixel (5, 7) takes its second component from (30005, 30007).
    const double vy = field.valueAtPixel(x + kNoiseVectorOffset, y + kNoiseVectorOffset);
    return {vx, vy};
}

Vector2<double> noiseVectorAtPoint(const NoiseField<double>& field, double x, double y) {
    const double vx = field.valueAtPoint(x, y);
    const double vy = field.valueAtPoint(x + kNoiseVectorOffset, y + kNoiseVectorOffset);
    return {vx, vy};
}

void noiseVectorsAlongRow(const NoiseField<double>& field, std::int32_t x0, std::int32_t y,
                          std::int32_t count, double* outX, double* outY) {
    if (count <= 0)
        return;
    const std::int32_t far = kNoiseVectorOffset;
    if (const FBMField<double>* fbm = asPlainFractal(field)) {
        fbm->fbmRow(x0, y, count, outX);
        // Shifting the whole row gives the same pairs as the single-pixel function, because entry
        // n is read at (x0 + n + 30000, y + 30000).
        fbm->fbmRow(x0 + far, y + far, count, outY);
    } else if (isPlainNoise(field)) {
        noiseRow(field, x0, y, count, outX);
        noiseRow(field, x0 + far, y + far, count, outY);
    } else {
        for (std::int32_t n = 0; n < count; ++n) {
            const Vector2<double> v = noiseVectorAtPixel(field, x0 + n, y);
            outX[n] = v.x;
            outY[n] = v.y;
        }
    }
}

void noiseValuesAlongRow(const NoiseField<double>& field, std::int32_t x0, std::int32_t y, std::int32_t count,
                         double* out) {
    if (count <= 0)
        return;
    if (const FBMField<double>* fbm = asPlainFractal(field)) {
        fbm->fbmRow(x0, y, count, out);
    } else if (isPlainNoise(field)) {
        noiseRow(field, x0, y, count, out);
    } else {
        for (std::int32_t n = 0; n < count; ++n)
            out[n] = field.valueAtPixel(x0 + n, y);
    }
}

void noiseValuesAtPoints(const NoiseField<double>& field, const double* xs, const double* ys,
                         std::int32_t count, double* out) {
    if (count <= 0)
        return;
    std::int32_t done = 0;
    if (const FBMField<double>* fbm = asPlainFractal(field)) {
        fbm->fbmAtPoints(xs, ys, count, out);
        return;
    }
    if (isPlainNoise(field)) {
        // One octave of weight 1 at offset 0: the sum is exactly the lattice noise of noiseAt.
        static const double kWeight[1] = {1.0};
        static const double kOffset[1][2] = {{0.0, 0.0}};
        // May stop short of count. If it returns 8 for 10 points, the last loop computes points 8
        // and 9; if it returns 0, that loop does them all.
        done = NoiseRowAccumulator::octaveSums(field, 1, kWeight, kOffset, xs, ys, count, out);
        for (std::int32_t n = 0; n < done; ++n)
            out[n] = field.clampValue(out[n]);
    }
    for (std::int32_t n = done; n < count; ++n)
        out[n] = field.valueAtPoint(xs[n], ys[n]);
}

void noiseVectorsAtPoints(const NoiseField<double>& field, const double* xs, const double* ys,
                          std::int32_t count, double* outX, double* outY) {
    const double far = kNoiseVectorOffset;
    if (const FBMField<double>* fbm = asPlainFractal(field)) {
        // The non-virtual sums, the far points a run at a time.
        fbm->fbmAtPoints(xs, ys, count, outX);
        // The shifted coordinates sit in small stack buffers, so no count needs a heap allocation;
        // 150 points go in runs of 64, 64 and 22.
        constexpr std::int32_t kRun = 64;
        double farX[kRun], farY[kRun];
        for (std::int32_t first = 0; first < count; first += kRun) {
            const std::int32_t run = std::min(kRun, count - first);
            for (std::int32_t n = 0; n < run; ++n) {
                farX[n] = xs[first + n] + far;
                farY[n] = ys[first + n] + far;
            }
            fbm->fbmAtPoints(farX, farY, run, outY + first);
        }
        return;
    }
    for (std::int32_t n = 0; n < count; ++n) {
        const Vector2<double> v = noiseVectorAtPoint(field, xs[n], ys[n]);
        outX[n] = v.x;
        outY[n] = v.y;
    }
}

} // namespace lustrane
