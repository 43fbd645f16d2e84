#pragma once

#include "image/geometry/Vector2.h"
#include "renderkit/fields/NoiseField.h"

#include <cstdint>

namespace lustrane {

// A 2-D vector from one scalar field: the field at (x, y) and, as the second component, at a
// point far enough away that the two look unrelated.
constexpr std::int32_t kNoiseVectorOffset = 30000;

// (valueAtPixel(x, y), valueAtPixel(x + 30000, y + 30000)), x first; any field of the family.
Vector2<double> noiseVectorAtPixel(const NoiseField<double>& field, std::int32_t x, std::int32_t y);
// (valueAtPoint(x, y), valueAtPoint(x + 30000, y + 30000)), x first.
Vector2<double> noiseVectorAtPoint(const NoiseField<double>& field, double x, double y);

// noiseVectorAtPixel for the pixels (x0 + n, y), n < count: the same values, summed a row at a
// time for plain noise and fractal fields; other fields of the family go pixel by pixel.
void noiseVectorsAlongRow(const NoiseField<double>& field, std::int32_t x0, std::int32_t y,
                          std::int32_t count, double* outX, double* outY);
// valueAtPixel(x0 + n, y) for n < count, by the same row sums; the speckle of a row of pixels.
void noiseValuesAlongRow(const NoiseField<double>& field, std::int32_t x0, std::int32_t y, std::int32_t count,
                         double* out);
// valueAtPoint(xs[n], ys[n]) for n < count: the same values, four at a time for plain noise and
// fractal fields; other fields of the family go point by point.
void noiseValuesAtPoints(const NoiseField<double>& field, const double* xs, const double* ys,
                         std::int32_t count, double* out);
// noiseVectorAtPoint for the points (xs[n], ys[n]), n < count.
void noiseVectorsAtPoints(const NoiseField<double>& field, const double* xs, const double* ys,
                          std::int32_t count, double* outX, double* outY);

} // namespace lustrane
