#pragma once

#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/values/LayerFillValue.h"

#include <cstdint>

namespace lustrane {

// What one Swirl render reads of its parameters, brought into the ranges of the filter's table.
struct SwirlSettings {
    LayerFillValue colorSource;
    std::int32_t pattern = 0;
    bool randomField = true;        // 'SWra'; anything else builds the image-features field
    bool seamless = false;          // off for 'SWig', kept for an unknown pattern
    float featureSizeFull = 1.0f;   // full-size pixels, at least 1
    float featureSizeRender = 1.0f; // render pixels
    std::int32_t smearLength = 1;   // render pixels, at least 1
    int twist = 0;
    int streakDetail = 0;
    std::int32_t seed = 0;
    double scale = 1.0; // full-size pixels per render pixel

    // sizeBasis: the rectangle whose diagonal adaptive sizes refer to.
    static SwirlSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale);
    template <class T> static SwirlSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }

    bool solid() const { return colorSource.fillMode != LayerFillValue::kMode2; }
    // The streak noise runs over ± 0.0075 of this; the panel's solid colour ('fiB0') always gets some.
    double streakAmplitude() const {
        const double a = colorSource.fillMode == LayerFillValue::kMode0 ? streakDetail / 100.0 * 90.0 + 10.0
                                                                        : double(streakDetail);
        return a / scale;
    }
};

} // namespace lustrane
