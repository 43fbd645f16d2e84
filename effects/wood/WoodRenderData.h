#pragma once

#include "effects/wood/WoodPattern.h"
#include "image/geometry/Rect.h"

#include <memory>
#include <vector>

namespace lustrane {

// The render's pattern, made at its first tile (render slot).
struct WoodRenderData {
    std::unique_ptr<const WoodPattern> pattern;
};

// The ring and height values over the current tile's working area grown by one pixel (render
// slot, made anew for every tile): the ring stage's tasks fill disjoint rows, the shading stage
// reads them.
struct WoodRings {
    Rect area;
    std::vector<float> ring;
    std::vector<float> height;

    void reset(const Rect& grown) {
        area = grown;
        const std::size_t n = grown.isEmpty() ? 0 : static_cast<std::size_t>(grown.width()) * grown.height();
        ring.assign(n, 0.0f);
        height.assign(n, 0.0f);
    }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(area.width()) +
               static_cast<std::size_t>(x - area.left);
    }
};

} // namespace lustrane
