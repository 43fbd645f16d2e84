#pragma once

#include "renderkit/fields/NoiseField.h"

namespace lustrane {

// A NoiseField whose inverse scale applies to the horizontal cell size only: it is
// evaluated at (radius, angle), and the angle must not shrink with the preview.
class PolarNoiseField : public NoiseField<double> {
public:
    PolarNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed, double inverseScale,
                    bool seamless, const TileSize& tileSize, bool quinticFade);
};

} // namespace lustrane
