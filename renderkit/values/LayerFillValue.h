#pragma once

#include "filter/values/FourCC.h"
#include "filter/values/VTColor.h"

#include <cstdint>

namespace lustrane {

// How a layer is filled: a mode code ('fiB0' .. 'fiB2') and up to two colours.
struct LayerFillValue {
    static constexpr std::int32_t kMode0 = fourCC("fiB0");
    static constexpr std::int32_t kMode1 = fourCC("fiB1");
    static constexpr std::int32_t kMode2 = fourCC("fiB2");

    std::int32_t fillMode = 0;
    VTColor firstColor;
    VTColor secondColor;
    std::int32_t hasSecondColor = 1;

    // Index 1 is the second colour when there is one; every other index the first.
    const VTColor& color(int index) const { return index == 1 && hasSecondColor ? secondColor : firstColor; }
};

} // namespace lustrane
