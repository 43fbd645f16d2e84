#pragma once

#include "renderkit/fields/CellField.h"
#include "renderkit/fields/NoiseField.h"

namespace lustrane {

// Distance to the nearest feature point, 3 × scale × (F1 − offset); not clamped to the amplitude.
// Queries go through the cell field's cache: one thread at a time per field.
class CellNoiseField : public NoiseField<double> {
public:
    CellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed, double inverseScale,
                   bool seamless, const TileSize& tileSize);

    double valueAtPixel(std::int32_t x, std::int32_t y) const override { return valueAtPoint(x, y); }
    double valueAtPoint(double x, double y) const override;

    // valueAtPoint at (x0 + i, y) for i = 0 .. count − 1.
    void valuesInRow(std::int32_t x0, std::int32_t y, std::int32_t count, double* out) const;

    mutable CellField cellField;
    double scale = 1.0;
    double offset = 0.11;

protected:
    void nearest(double x, double y, double& f1, double& f2) const { cellField.nearestTwo(x, y, 0, f1, f2); }
    virtual double fromDistances(double f1, double f2) const;
    void setupCells(const CellSize& cellSize, std::int32_t seed, double inverseScale, bool seamless,
                    std::int32_t distanceMode, const TileSize& tileSize);
};

// Second-nearest minus nearest distance: bright ridges along the joints between cells.
class CrumpleCellNoiseField : public CellNoiseField {
public:
    CrumpleCellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed, double inverseScale,
                          bool seamless, const TileSize& tileSize);
    double valueAtPixel(std::int32_t x, std::int32_t y) const override { return valueAtPoint(x, y); }
    double valueAtPoint(double x, double y) const override;

protected:
    double fromDistances(double f1, double f2) const override;
};

// Nearest distance in the city-block metric.
class ManhattanCellNoiseField : public CellNoiseField {
public:
    ManhattanCellNoiseField(const CellSize& cellSize, double amplitude, std::int32_t seed, double inverseScale,
                            bool seamless, const TileSize& tileSize);
    double valueAtPixel(std::int32_t x, std::int32_t y) const override { return valueAtPoint(x, y); }
    double valueAtPoint(double x, double y) const override;

protected:
    double fromDistances(double f1, double f2) const override;
};

} // namespace lustrane
