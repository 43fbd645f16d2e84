/*
 * Builds a noise lattice whose inverse scale alters the cell width and leaves the cell height
 * alone.
 */
#include "renderkit/fields/PolarNoiseField.h"

#include <algorithm>

namespace lustrane {

PolarNoiseField::PolarNoiseField(const CellSize& cellSize, double amplitude_, std::int32_t seed,
                                 double inverseScale, bool seamless_, const TileSize& tileSize,
                                 bool quinticFade_)
    : NoiseField<double>(seed, seamless_, tileSize) {
    setupGradients(amplitude_, seed, quinticFade_);
    fitCells(cellSize);
    // Rounds to whole cells so the lattice closes at the tile edge: a width of 100 with cells of
    // 30 gives 3 periods of 33.3. The scale is multiplied in first and divided out below.
    if (seamless) {
        cellWidth *= inverseScale;
        periodX = std::max(1, static_cast<std::int32_t>(std::floor(tileWidth / cellWidth + 0.5)));
        periodY = std::max(1, static_cast<std::int32_t>(std::floor(tileHeight / cellHeight + 0.5)));
        cellWidth = double(tileWidth) / periodX;
        cellHeight = double(tileHeight) / periodY;
    }
    cellWidth /= inverseScale;
    inverseCellWidth = 1.0 / cellWidth;
    inverseCellHeight = 1.0 / cellHeight;
}

} // namespace lustrane
