#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"
#include "renderkit/fields/NoiseField.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

// A patch edge no image of ours can hold (its square is beyond any memory).
constexpr int kLargestPatch = 1 << 24;

// What one Brushed Metal render reads of its parameters.
struct BrushedMetalSettings {
    Rect bounds;          // the selection's bounds at the render scale
    double centreX = 0.0; // the selection's centre
    double centreY = 0.0;
    std::int32_t style = 0; // as stored: a code outside the list renders hand-brushed, unlit
    double direction = 0.0; // degrees
    VTColor metal;
    int sharpness = 0;        // Highlight Sharpness
    double amplitude = 0.0;   // of the grain noise
    double grainLength = 1.0; // full-size pixels
    int patch = 5;            // hand-brushed patch edge n, render pixels, at most kLargestPatch
    int density = 0;
    double variation = 0.0; // Brush Variation / 200
    std::int32_t seed = 0;
    double inverseScale = 1.0;
    TileSize fullSelection;

    static BrushedMetalSettings read(const ParameterMap& parameters, const Rect& selectionBounds,
                                     const Rect& fullSelectionBounds, const Rect& wholeImageBounds,
                                     double inverseScale);
    // The grain field of the linear style, or of the rings around centre at ring scale f.
    std::shared_ptr<const NoiseField<double>> linearField() const;
    std::shared_ptr<const NoiseField<double>> ringField(double ringScale, std::int32_t* period) const;
};

// What the tasks of one render share: the settings, the grain field of the style and, for the
// hand-brushed style, the ring patch that every stroke re-lights.
template <class T> struct BrushedMetalRender {
    BrushedMetalSettings settings;
    std::shared_ptr<const NoiseField<double>> field;
    double ringScale = 50.0;
    std::shared_ptr<Image<T>> ring;
    std::vector<double> strokeWeights; // brushedmetal::strokeWeights of the patch, with the ring

    static BrushedMetalRender read(const RenderContext<T>& context);
};

extern template struct BrushedMetalRender<uchar>;
extern template struct BrushedMetalRender<ushort>;

} // namespace lustrane
