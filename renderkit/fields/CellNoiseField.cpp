/*
 * Turns distances to scattered feature points into noise values: a query fetches the nearest and
 * second-nearest distance from the cell field, subtracts an offset and multiplies by a scale. The
 * base class uses the nearest distance, one subclass the gap between the two, the other the
 * nearest under another distance mode. Rows go through the virtual fromDistances and single points
 * through valueAtPoint, so a variant must keep both formulas equal.
 */
#include "renderkit/fields/CellNoiseField.h"

#include <algorithm>

namespace lustrane {

CellNoiseField::CellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed, double inverseScale,
                               bool seamless, const TileSize& tileSize)
    : NoiseField<double>(cellSize, amplitude, seed, inverseScale, seamless, tileSize, true) {
    setupCells(cellSize, seed, inverseScale, seamless, 0, tileSize);
    scale = amplitude;
    offset = 0.11;
}

void CellNoiseField::setupCells(const CellSize& cellSize, std::int32_t seed, double inverseScale, bool seamless_,
                                std::int32_t distanceMode, const TileSize& tileSize) {
    cellField.init();
    VTResult result = kResultDone;
    cellField.setup(result, 3, cellSize.width, cellSize.height, seed, 1, inverseScale, seamless_, distanceMode,
                    tileSize.width, tileSize.height);
    throwOnRenderResult(result);
}

// With amplitude 2, f1 = 0.61 gives 3 × 2 × 0.5 = 3, beyond the amplitude.
double CellNoiseField::fromDistances(double f1, double) const { return 3.0 * scale * (f1 - offset); }

double CellNoiseField::valueAtPoint(double x, double y) const {
    double f1, f2;
    nearest(x, y, f1, f2);
    return 3.0 * scale * (f1 - offset);
}

void CellNoiseField::valuesInRow(std::int32_t x0, std::int32_t y, std::int32_t count, double* out) const {
    constexpr std::int32_t kChunk = 256;
    double f1[kChunk], f2[kChunk];
    // The distances pass through fixed stack buffers, so 600 samples run as 256, 256 and 88. A
    // count of zero or less writes nothing.
    for (std::int32_t start = 0; start < count; start += kChunk) {
        const std::int32_t n = std::min(kChunk, count - start);
        cellField.nearestTwoAlongRow(double(x0 + start), double(y), n, f1, f2);
        for (std::int32_t i = 0; i < n; ++i)
            out[start + i] = fromDistances(f1[i], f2[i]);
    }
}

CrumpleCellNoiseField::CrumpleCellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed,
                                             double inverseScale, bool seamless, const TileSize& tileSize)
    : CellNoiseField(cellSize, amplitude, seed, inverseScale, seamless, tileSize) {
    // The factor 3 sits in scale because this class's fromDistances does not multiply by it.
    scale = 3.0 * amplitude;
    offset = 0.11;
}

// Equally near features give f2 − f1 = 0, hence −0.11 × scale, which is −0.33 × amplitude.
double CrumpleCellNoiseField::fromDistances(double f1, double f2) const { return (f2 - f1 - offset) * scale; }

double CrumpleCellNoiseField::valueAtPoint(double x, double y) const {
    double f1, f2;
    nearest(x, y, f1, f2);
    return fromDistances(f1, f2);
}

ManhattanCellNoiseField::ManhattanCellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed,
                                                 double inverseScale, bool seamless, const TileSize& tileSize)
    : CellNoiseField(cellSize, amplitude, seed, inverseScale, seamless, tileSize) {
    // The base constructor has already set up the cells with distance mode 0; this second run
    // replaces that with mode 1.
    setupCells(cellSize, seed, inverseScale, seamless, 1, tileSize);
    scale = 1.5 * amplitude;
    offset = 0.33;
}

double ManhattanCellNoiseField::fromDistances(double f1, double) const { return (f1 - offset) * scale; }

double ManhattanCellNoiseField::valueAtPoint(double x, double y) const {
    double f1, f2;
    nearest(x, y, f1, f2);
    return fromDistances(f1, f2);
}

} // namespace lustrane
