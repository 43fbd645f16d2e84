#pragma once

#include "filter/ParameterMap.h"
#include "filter/values/VTColor.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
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

// What the tasks of one render share: the settings and the grain field of the style.
template <class T> struct BrushedMetalRender {
    BrushedMetalSettings settings;
    std::shared_ptr<const NoiseField<double>> field;
    double ringScale = 50.0;

    static BrushedMetalRender read(const RenderContext<T>& context);
};

// The hand-brushed ring patch that every stroke re-lights, with its stroke weights
// (brushedmetal::strokeWeights), made once a render by the set-up task; none for the other styles.
template <class T> struct BrushedMetalRing {
    std::shared_ptr<Image<T>> patch;
    std::vector<double> weights;
    bool built = false;

    // Makes them in the output's format unless made: abort is polled and progress reported for
    // each row of the patch. Throws BadAllocation for a patch the machine's memory cannot hold.
    void build(const BrushedMetalRender<T>& render, const PixelFormat& format, const AbortTester& abortTester,
               ProgressUpdateSink* sink);
};

extern template struct BrushedMetalRender<uchar>;
extern template struct BrushedMetalRender<ushort>;
extern template struct BrushedMetalRing<uchar>;
extern template struct BrushedMetalRing<ushort>;

} // namespace lustrane
