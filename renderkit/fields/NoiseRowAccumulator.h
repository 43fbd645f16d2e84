#pragma once

#include "renderkit/fields/NoiseField.h"

#include <cstdint>

namespace lustrane {

// NoiseField<double>::accumulateRow and accumulatePoints four samples at a time where the
// processor has AVX2: the same operations in the same order (no fused multiply-add), so the
// sums are the same doubles; the plain loop does what the vector lanes leave.
class NoiseRowAccumulator {
public:
    // out[n] += weight × noise (|noise| when absolute) at lattice (xs[n] × uScale + uOffset, v).
    static void points(const NoiseField<double>& field, bool absolute, const double* xs, std::int32_t count,
                       double uScale, double uOffset, double v, std::int32_t pu, std::int32_t pv,
                       double weight, double* out);
    // The same at the pixels x0 + n.
    static void row(const NoiseField<double>& field, bool absolute, std::int32_t x0, std::int32_t count,
                    double uScale, double uOffset, double v, std::int32_t pu, std::int32_t pv, double weight,
                    double* out);

    // out[n] = the fractal sum over the octaves (weights[k] × noise at (x × 2^k + offsets[k][0],
    // y × 2^k + offsets[k][1]) in lattice units, periods doubling; |noise| when absolute) at the
    // points (xs[n], ys[n]), four at a time where the processor has AVX2, as FBMField::octaveSum
    // forms it. Returns how many leading points it did; the caller sums the rest.
    static std::int32_t octaveSums(const NoiseField<double>& field, std::int32_t octaves,
                                   const double* weights, const double (*offsets)[2], const double* xs,
                                   const double* ys, std::int32_t count, double* out, bool absolute = false);
};

} // namespace lustrane
