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
// and a highlight. Filled by the Glass task; points to, and owns, nothing. Set the images
// and call render once for the tile. Working samples are 0..1 floats in the source's
// layout with an alpha channel added. Made for 8- and 16-bit samples.
template <class T> struct GlassShading {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");

    const Image<T>* source = nullptr;
    const SingleChannelImage<T>* mask = nullptr;
    Image<T>* output = nullptr;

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
    // Maps built once for the render (buildGlassShadowMaps); when null each call builds
    // its own over the whole mask, with the same result.
    const GlassShadowMaps* shadowMaps = nullptr;

    void bind(const Image<T>& source_, const SingleChannelImage<T>& mask_, Image<T>& output_) {
        source = &source_;
        mask = &mask_;
        output = &output_;
    }

    // Shade every pixel of tile in the output. Progress: 0.1 .. 0.4 the shadow maps (when
    // built here), 0.4 .. 1 the shading rows. Throws on abort and failure.
    void render(const Rect& tile, const AbortTester& abortTester, ProgressUpdateSink* sink) const;
};

extern template struct GlassShading<uchar>;
extern template struct GlassShading<ushort>;

} // namespace lustrane
