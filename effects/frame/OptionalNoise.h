#pragma once

#include "renderkit/fields/NoiseField.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// A noise field clamped to its amplitude that reads 0 everywhere when it was
// not made (a size under a pixel, a feature turned off).
struct OptionalNoise {
    std::unique_ptr<NoiseField<double>> field;

    double atPixel(std::int32_t x, std::int32_t y) const {
        return field ? field->clampValue(field->noiseAt(double(x), double(y))) : 0.0;
    }
    double atPoint(double x, double y) const { return field ? field->clampValue(field->noiseAt(x, y)) : 0.0; }
};

} // namespace lustrane
