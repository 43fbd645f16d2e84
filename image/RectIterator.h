/*
 * Steps a point through a rectangle: startInRect sets the position, then the caller reads x and y
 * while isValid holds and calls next to move on. The bounds are half-open, so right and bottom are
 * not visited.
 */
#pragma once

#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"

#include <cstdint>

namespace lustrane {

// Walks the integer points of a Rect when there is no image.
class RectIteratorInterface {
public:
    Rect rect;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t count = 0;
    std::int32_t total = 0;
    // Not owned; with null the walk runs without reporting progress.
    ProgressUpdateSink* sink = nullptr;
    double from = 0.0;
    double to = 0.0;
    bool valid = false;

    RectIteratorInterface() = default;
    virtual ~RectIteratorInterface() = default;
    virtual void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                             double to = 1.0) = 0;
    virtual void next() = 0;
    virtual bool isValid() const = 0;
    virtual bool isAtLineStart() const = 0;
};

// Row by row, left to right; progress once per finished row.
class RectIteratorLeftToRightTopToBottom final : public RectIteratorInterface {
public:
    void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                     double to = 1.0) override;
    void next() override {
        ++count;
        if (++x < rect.right)
            return;
        x = rect.left;
        if (++y >= rect.bottom)
            valid = false;
        // count is a multiple of the width here, so a 3 by 2 rectangle reports 3/6 of the span
        // after its first row and 6/6 after its last.
        if (sink)
            sink->update(from + (to - from) * static_cast<double>(count) / static_cast<double>(total));
    }
    bool isValid() const override { return valid; }
    bool isAtLineStart() const override { return x == rect.left; }
};

} // namespace lustrane
