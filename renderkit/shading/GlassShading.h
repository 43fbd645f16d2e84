#pragma once

#include "filter/values/VTColor.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"
#include "renderkit/reflection/ReflectionMapCache.h"
#include "renderkit/shading/LightSource.h"

#include <memory>
#include <type_traits>

namespace lustrane {

// The drop-shadow and inner-shadow maps of a glass shape, blurred, over the mask's bounds.
// They depend only on the mask, the light and the shadow offset, not on the tile, so one
// set can serve every task of a render.
struct GlassShadowMaps {
    std::shared_ptr<SingleChannelImage<float>> dropShadow;
    std::shared_ptr<SingleChannelImage<float>> innerShadow;
};

// Builds the two maps (progress 0 .. 1/3 the maps, .. 2/3 and .. 1 the two blurs of the
// given from .. to). Throws RenderAbortException, std::bad_alloc or RenderException.
GlassShadowMaps buildGlassShadowMaps8(const SingleChannelImage<uchar>& mask, const LightSource<float>& light,
                                      float shadowDistance, float shadowBlur, const AbortTester& abortTester,
                                      ProgressUpdateSink* sink, double from, double to);
GlassShadowMaps buildGlassShadowMaps16(const SingleChannelImage<ushort>& mask,
                                       const LightSource<float>& light, float shadowDistance,
                                       float shadowBlur, const AbortTester& abortTester,
                                       ProgressUpdateSink* sink, double from, double to);
// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
GlassShadowMaps buildGlassShadowMaps(const SingleChannelImage<T>& mask, const LightSource<float>& light,
                                     float shadowDistance, float shadowBlur, const AbortTester& abortTester,
                                     ProgressUpdateSink* sink, double from, double to) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return buildGlassShadowMaps8(mask, light, shadowDistance, shadowBlur, abortTester, sink, from, to);
    else
        return buildGlassShadowMaps16(mask, light, shadowDistance, shadowBlur, abortTester, sink, from, to);
}

// The per-pixel shading of Glass: the picture refracted by the bevel's slopes, an inner
// shadow, the glass tint and body, a drop shadow with optional glow, the reflection map
// and a highlight. Filled by the Glass task; points to, and owns, nothing. Set the 8-bit
// or the 16-bit images and call render8 or render16 once for the tile. Working samples
// are 0..1 floats in the source's layout with an alpha channel added.
struct GlassShading {
    const Image<uchar>* source8 = nullptr;
    const SingleChannelImage<uchar>* mask8 = nullptr;
    Image<uchar>* output8 = nullptr;
    const Image<ushort>* source16 = nullptr;
    const SingleChannelImage<ushort>* mask16 = nullptr;
    Image<ushort>* output16 = nullptr;

    // The bevel height map; read one pixel beyond the tile.
    const SingleChannelImage<float>* heights = nullptr;
    const LightSource<float>* light = nullptr;
    Rect objectRect;
    bool transparencyIsShape = false;
    VTColor glassColour = VTColor::fromRgb(128, 128, 255);
    float maxHeight = 1.0f;
    float refraction = 0.0f;
    float opacity = 0.0f;
    float tinting = 0.0f;
    float innerShadow = 0.0f;
    float highlightSharpness = 0.5f;
    const ReflectionMapCache* map = nullptr;
    float reflectionStrength = 0.0f;
    float dropShadow = 0.0f;
    float shadowBlur = 1.0f;
    float shadowDistance = 1.0f;
    float shadowGlow = 0.0f;
    // Maps built once for the render (buildGlassShadowMaps8/16); when null each call builds
    // its own over the whole mask, with the same result.
    const GlassShadowMaps* shadowMaps = nullptr;

    // Shade every pixel of tile in the output. Progress: 0.1 .. 0.4 the shadow maps (when
    // built here), 0.4 .. 1 the shading rows. Throws on abort and failure.
    void render8(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink) const;
    void render16(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink) const;

    // The images and render8 or render16 by sample type, for the templated task.
    template <class T>
    void bind(const Image<T>& source, const SingleChannelImage<T>& mask, Image<T>& output) {
        static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value,
                      "8- or 16-bit samples");
        if constexpr (std::is_same<T, uchar>::value) {
            source8 = &source;
            mask8 = &mask;
            output8 = &output;
        } else {
            source16 = &source;
            mask16 = &mask;
            output16 = &output;
        }
    }
    template <class T>
    void render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink) const {
        static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value,
                      "8- or 16-bit samples");
        if constexpr (std::is_same<T, uchar>::value)
            render8(tile, abortTester, sink);
        else
            render16(tile, abortTester, sink);
    }
};

} // namespace lustrane
