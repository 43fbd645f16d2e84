#pragma once

#include "image/geometry/Rect.h"

#include <cstdint>

namespace lustrane {

class IHostAdapter;

// Re-expresses a size when the effect's scaling mode changes ('FSad' percent of a
// reference length, 'FSfx' pixels). Each scaler asks the host it was given (by its slider,
// once the window hands the slider over) for what it measures at the moment of conversion
// and keeps nothing of it; without a host a number stays as it is.
class SliderScaler {
public:
    explicit SliderScaler(int key) : m_key(key) {}
    virtual ~SliderScaler() = default;
    // The number that gives the same size in mode to as value does in mode from.
    virtual double convert(double value, int from, int to) = 0;
    int key() const { return m_key; }
    void setHost(IHostAdapter* host) { m_host = host; }

protected:
    int m_key;
    IHostAdapter* m_host = nullptr;
};

// Percent of the whole image's diagonal.
class ModeBasedSliderScaler : public SliderScaler {
public:
    explicit ModeBasedSliderScaler(int key) : SliderScaler(key) {}
    double convert(double value, int from, int to) override;
};

// Percent of the diagonal of the selection rectangle, or of the image without one.
class SelectionBasedSliderScaler : public SliderScaler {
public:
    explicit SelectionBasedSliderScaler(int key) : SliderScaler(key) {}
    double convert(double value, int from, int to) override;
};

// Percent of the selection rectangle's width (dimension 0) or height.
class ModeAndSelectionDimensionBasedSliderScaler : public SliderScaler {
public:
    ModeAndSelectionDimensionBasedSliderScaler(int key, int dimension)
        : SliderScaler(key), m_dimension(dimension) {}
    double convert(double value, int from, int to) override;

private:
    int m_dimension;
};

// Percent of a length measured on the selection mask (its inside or its outside). The
// measure is cached per key, image and selection, and taken again when either changes.
class DistanceTransFormSliderScaler : public SliderScaler {
public:
    explicit DistanceTransFormSliderScaler(int key) : SliderScaler(key) {}
    double convert(double value, int from, int to) override;
    void setInsideSelection(bool inside) { m_insideSelection = inside; }
    bool insideSelection() const { return m_insideSelection; }

    // Number of measurements taken so far in this process, for tests.
    static int measurementCount();
    static void clearCache();

private:
    bool m_insideSelection = false;
};

} // namespace lustrane
