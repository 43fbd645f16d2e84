#pragma once

#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "renderkit/fields/NewField.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// Feature points of one cell, positions in cell units (0..1).
struct FeatureCacheEntry {
    std::int32_t cellHash = 0;
    std::int32_t count = 0;
    double features[10][2] = {};
};

// One feature found by CellField::nearestFeatures.
struct NearbyFeature {
    double distance = 100000.0; // squared Euclidean, cell units
    double offsetX = 0.0;       // point minus feature, cell units
    double offsetY = 0.0;
    std::int32_t featureId = 0; // cell hash + index in the cell
    double positionX = 0.0;     // the feature in pixels
    double positionY = 0.0;
};

// Feature points scattered over a grid of cells (1..9 per cell, Poisson with a given mean), drawn
// from a seeded generator keyed by an 8-bit hash of the cell: the 256 possible cells are drawn once
// at set-up, and a query only looks its cell's up. Queries change nothing.
class CellField {
public:
    class DummyField : public NewField {
    public:
        explicit DummyField(std::int32_t seed) : NewField(seed, false, 0, 0, 256) {}
    };

    CellField() = default;

    void init() { hashTables.reset(); }
    void setup(VTResult& result, std::int32_t mean, double cellWidth, double cellHeight, std::int32_t seed,
               std::int32_t octaves, double inverseScale, bool seamless, std::int32_t distanceMode,
               std::int32_t tileWidth, std::int32_t tileHeight);

    // Nearest and second-nearest distances in the field's distance mode, cell units.
    void nearestTwo(double x, double y, std::int32_t octave, double& f1, double& f2);
    // nearestTwo at octave 0 for the points (x0 + i, y), i = 0 .. count − 1: the same values, with the
    // 3 × 3 cells around the point fetched once per cell instead of once per point.
    void nearestTwoAlongRow(double x0, double y, std::int32_t count, double* f1, double* f2);
    // The four nearest features by squared Euclidean distance, nearest first.
    void nearestFeatures(double x, double y, NearbyFeature& n1, NearbyFeature& n2, NearbyFeature& n3,
                         NearbyFeature& n4, std::int32_t octave);

    // The cell's hash (0..255) and features; (cx, cy) already at the octave's resolution.
    const FeatureCacheEntry& cellFeatures(std::int32_t cx, std::int32_t cy, std::int32_t octave) const;

    double poissonTable[10] = {};
    std::int32_t distanceMode = 0;
    double cellWidth = 1.0;
    double cellHeight = 1.0;
    bool seamless = false;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t periodX = 2;
    std::int32_t periodY = 2;
    std::shared_ptr<DummyField> hashTables;
    // The features of each of the 256 hashes, shared by copies of the field.
    std::shared_ptr<const FeatureCacheEntry[]> featureTable;

private:
    double distance(double dx, double dy) const;
    template <int Mode> void rowNearestTwo(double x0, double y, std::int32_t count, double* f1, double* f2);
    void twoNearestInCell(const FeatureCacheEntry& cell, double px, double py, double& m1, double& m2) const;
};

// Inline: the searches call it for every cell they look at.
inline const FeatureCacheEntry& CellField::cellFeatures(std::int32_t cx, std::int32_t cy,
                                                        std::int32_t octave) const {
    if (seamless) {
        cx = positiveModulo(cx, periodX << octave);
        cy = positiveModulo(cy, periodY << octave);
    }
    const DummyField& t = *hashTables;
    const std::int32_t h =
        t.indexTable[(cy & NewField::kTableMask) ^ t.permutation[cx & NewField::kTableMask]];
    return featureTable[h];
}

// Distance from a point to the nearest joint between stones, given its offsets to the four nearest
// features (nearest first): the nearest of the three bisectors between the nearest and the others.
double cellEdgeDistance(double p0x, double p0y, double p1x, double p1y, double p2x, double p2y, double p3x,
                        double p3y);

} // namespace lustrane
