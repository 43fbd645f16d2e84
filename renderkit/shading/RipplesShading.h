#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"
#include "renderkit/reflection/ReflectionMapCache.h"
#include "renderkit/shading/LightSource.h"

namespace lustrane {

// Turns a ripple height field into the Ripples picture: the picture seen through the
// water (refracted along the slope), the reflection map, a specular highlight, blended into
// the output through the mask. Where the water is still (height below 1e-6) the output is
// the input. Filled by the Ripples task; owns nothing. Set the images and call render for
// the tile. Working samples are 0..1 doubles. T is uchar or ushort.
template <class T> struct RipplesShading {
    const Image<T>* source = nullptr;
    const SingleChannelImage<T>* mask = nullptr;
    Image<T>* output = nullptr;

    // Read one pixel beyond the tile.
    const SingleChannelImage<double>* heights = nullptr;
    const LightSource<double>* light = nullptr;
    double maxHeight = 1.0;
    double refraction = 0.0;
    bool maskedOutput = true;
    bool reflect = false;
    double reflectionCoverage = 0.0;
    const ReflectionMapCache* map = nullptr;

    // Progress: 0.05 + 0.95 × (from + (to - from) × pixels done ÷ tile pixels) after each row.
    void render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                double to) const;
};

} // namespace lustrane
