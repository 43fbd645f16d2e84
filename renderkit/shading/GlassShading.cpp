/*
 * Shades a tile of glass over an image, pixel by pixel, for 8- and 16-bit samples. render hands
 * over to renderGlass, which prepares the layer colours once, takes or builds two blurred shadow
 * maps, then walks the tile row by row. A covered pixel starts as the refracted picture in a float
 * pixel and goes through a fixed order of steps: inner shadow, tint, drop shadow with glow, body,
 * reflection, highlight. Only then is it turned into integers and composited over the output.
 * Uncovered pixels normally take a shorter path that lays the drop shadow and its glow alone.
 */
#include "renderkit/shading/GlassShading.h"

#include "filter/values/VTColorPixels.h"
#include "image/ParallelParts.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/geometry/Vector2.h"
#include "image/math/StableMath.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/LightingHelpers.h"
#include "renderkit/shading/PixelHelpers.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The height curve of the glass body: maps 0 to 0, 0.1 to 0.5 and 1 to 1.
float bodyCurve(float g) {
    return clamp01(0.140625f / (1.0f - g - 1.125f) + 1.125f);
}

// Overloaded on the sample type so that GlassColours can be written once for both depths.
void fillShadowColour(const VTColor& colour, Pixel<uchar>& p) {
    fillPixel8(colour, p);
}
void fillShadowColour(const VTColor& colour, Pixel<ushort>& p) {
    fillPixel16(colour, p);
}

// Samples the mask at a point shifted towards the light, so each shadow falls away from it. The
// drop shadow shifts by the light's in-plane direction at unit length, the inner shadow by the raw
// components, which shorten as the light rises: at an inclination of 60 degrees and a distance of
// 10, the drop shadow moves 10 pixels and the inner one 5.
template <class S>
GlassShadowMaps buildShadowMaps(const SingleChannelImage<S>& mask, const LightSource<float>& light,
                                float shadowDistance, float shadowBlur, const AbortTester& abortTester,
                                ProgressUpdateSink* sink, double from, double to) {
    constexpr float full = float(SampleTraits<S>::full);
    const Rect b = mask.bounds();
    GlassShadowMaps maps;
    maps.dropShadow = std::make_shared<SingleChannelImage<float>>(b);
    maps.innerShadow = std::make_shared<SingleChannelImage<float>>(b);
    const float lx = light.lightVector[0];
    const float ly = light.lightVector[1];
    const Vector2<float> n = Vector2<float>(lx, ly).normalized();
    const double third = (to - from) / 3.0;
    RowProgress progress(sink, from, from + third, b.height());
    // Every sample of both maps is written, row by row on the pool.
    ParallelParts::forEachPart(Rect(0, b.top, 1, b.bottom), [&](const Rect& rows) {
        for (std::int32_t y = rows.top; y < rows.bottom; ++y) {
            abortTester.checkAbort();
            float* drop = maps.dropShadow->rowPtr(y);
            float* inner = maps.innerShadow->rowPtr(y);
            for (std::int32_t x = b.left; x < b.right; ++x) {
                const float du = float(x) + n.x * shadowDistance;
                const float dv = float(y) + n.y * shadowDistance;
                // A point outside the mask counts as uncovered: 0 here, and 1 in the inner map,
                // which stores the inverse of the coverage.
                drop[x - b.left] =
                    b.containsPointFloat(du, dv) ? float(sampleBilinearTruncated(mask, du, dv)) / full : 0.0f;
                const float iu = float(x) + lx * shadowDistance;
                const float iv = float(y) + ly * shadowDistance;
                inner[x - b.left] = b.containsPointFloat(iu, iv)
                                        ? 1.0f - float(sampleBilinearTruncated(mask, iu, iv)) / full
                                        : 1.0f;
            }
            progress.rowDone();
        }
    });
    // Beyond the mask's bounds lies no shape: the maps continue with their edge values.
    throwOnRenderResult(recursiveGaussianBlurFloat(*maps.dropShadow, shadowBlur, abortTester, true, sink,
                                                   from + third, from + 2 * third));
    // The inner shadow is blurred twice as widely, but never by less than 1.5: a shadowBlur of 0.5
    // gives 1.5, and 1 gives 2.
    throwOnRenderResult(recursiveGaussianBlurFloat(*maps.innerShadow, std::max(1.5f, 2.0f * shadowBlur),
                                                   abortTester, true, sink, from + 2 * third, to));
    return maps;
}

// Holds references only, so the three images must outlive it.
template <class S> struct GlassImages {
    const Image<S>& source;
    const SingleChannelImage<S>& mask;
    Image<S>& output;
};

// Both overloads leave the samples on the source's integer scale; sampleThroughGlass divides them
// by full afterwards.
void fillSampled(const Image<uchar>& source, float u, float v, Pixel<float>& p) {
    sampleBilinearToFloat(source, u, v, p);
}
void fillSampled(const Image<ushort>& source, float u, float v, Pixel<float>& p) {
    sampleBilinearFloat(source, u, v, p);
}

// The colours every pixel of a render lays over the picture, in the working format: the source's
// with an alpha sample, in [0, 1].
struct GlassColours {
    template <class S>
    GlassColours(const GlassShading<S>& g, const Image<S>& source)
        : format(workingFormat(source.format)), glass(format), highlight(format), shadow(format),
          opacityTint(clamp01(g.opacity + g.tinting)) {
        fillPixelFloat(g.glassColour, glass);
        *glass.alphaSample() = 1.0f;
        const LightSource<float>& light = *g.light;
        for (int k = 0; k < std::min(format.colourChannels, light.color.format.colourChannels); ++k)
            highlight.colorSamples()[k] = light.color.colorSamples()[k];
        *highlight.alphaSample() = 1.0f;
        // The shadow is a dark form of the glass colour. It is scaled in the source's own sample
        // type and only then brought to 0..1, so it carries integer rounding. With opacity 0.3 and
        // tinting 0.2 the factor is 0.1 × 0.5 = 0.05.
        Pixel<S> shadowSamples(source.format);
        fillShadowColour(g.glassColour, shadowSamples);
        scaleIntensity(shadowSamples, 0.1 * double(opacityTint));
        for (int k = 0; k < format.colourChannels; ++k)
            shadow.colorSamples()[k] = float(shadowSamples.colorSamples()[k]) / float(SampleTraits<S>::full);
        *shadow.alphaSample() = 1.0f;
    }

    // An added alpha goes last, so the colour samples keep the indices they have in the source;
    // sampleThroughGlass copies by index and relies on this.
    static PixelFormat workingFormat(PixelFormat f) {
        if (!f.hasAlpha) {
            f.hasAlpha = true;
            f.alphaLast = 1;
        }
        return f.normalized();
    }

    // Must stay declared before the pixels: members are initialised in declaration order, and each
    // pixel is constructed from format.
    PixelFormat format;
    Pixel<float> glass;
    Pixel<float> highlight;
    Pixel<float> shadow;
    float opacityTint;
};

// The picture seen through the glass at a pixel, in [0, 1] with alpha times the coverage c:
// refracted by offset where the shape is solid, else the pixel straight below.
template <class S>
void sampleThroughGlass(const GlassImages<S>& im, const IntPoint& at, const float offset[2], float c,
                        Pixel<float>& p) {
    constexpr int F = SampleTraits<S>::full;
    constexpr float full = float(F);
    // A refracted sample is taken only well inside the shape (8 bits: 254, 16 bits: 32767).
    constexpr int deepInside = F == 255 ? 254 : 32767;
    const Image<S>& source = im.source;
    const Rect sourceBounds = source.bounds();
    const float u = float(at.x) + offset[0];
    const float v = float(at.y) + offset[1];
    // The test reads the mask at the displaced point, not at the pixel itself. Near an edge, where
    // the offset would reach out of the solid shape, the picture is therefore taken unrefracted.
    // If the pixel also lies outside the source, neither branch writes p, so the caller has to
    // clear it first.
    if (int(sampleBilinearTruncated(im.mask, u, v)) >= deepInside &&
        sourceBounds.containsPointF(FloatPoint{u, v})) {
        fillSampled(source, u, v, p);
    } else if (sourceBounds.contains(at)) {
        const S* s = source.pixelPtr(at.x, at.y);
        for (int k = 0; k < source.format.totalChannels; ++k)
            p.samples[k] = float(s[k]);
    }
    for (int k = 0; k < p.format.totalChannels; ++k)
        p.samples[k] /= full;
    // A source without alpha counts as opaque, which leaves the coverage alone as the pixel's
    // alpha.
    if (!source.format.hasAlpha)
        *p.alphaSample() = 1.0f;
    *p.alphaSample() *= c;
}

template <class S>
void renderGlass(const GlassShading<S>& g, const GlassImages<S>& im, const Rect& tile,
                 const AbortTester& abortTester, ProgressUpdateSink* sink) {
    constexpr int F = SampleTraits<S>::full;
    constexpr float full = float(F);
    const Image<S>& source = im.source;
    const SingleChannelImage<S>& mask = im.mask;
    Image<S>& output = im.output;
    const SingleChannelImage<float>& heights = *g.heights;
    const LightSource<float>& light = *g.light;

    // Non-const: the layering helpers take their colours by reference.
    GlassColours colours(g, source);
    const PixelFormat& wf = colours.format;
    Pixel<float>& glass = colours.glass;
    Pixel<float>& highlight = colours.highlight;
    Pixel<float>& shadow = colours.shadow;
    const float opacityTint = colours.opacityTint;

    // Stays null without a map that has at least one level; each use below tests it.
    std::unique_ptr<ReflectionMapRenderer<float>> renderer;
    if (g.map && g.map->levelCount >= 1)
        renderer = std::make_unique<ReflectionMapRenderer<float>>(
            g.reflectionStrength, *g.map, source.format, g.objectRect, tile, g.maxHeight, heights, 0.5f);

    // Declared at this level because maps may point to it until the last row is shaded.
    GlassShadowMaps own;
    const GlassShadowMaps* maps = g.shadowMaps;
    if (!maps) {
        own = buildShadowMaps(mask, light, g.shadowDistance, g.shadowBlur, abortTester, sink, 0.1, 0.4);
        maps = &own;
    }
    const SingleChannelImage<float>& dropMap = *maps->dropShadow;
    const SingleChannelImage<float>& innerMap = *maps->innerShadow;
    const Rect maskBounds = mask.bounds();
    // Refraction 0 gives a = 1, for which refractionOffset returns no shift. Refraction 1 gives a
    // = 0.02: at height 10 with slopes 1 and 0 the shift is 0.98 × 10 ÷ 1.02, about 9.6 pixels.
    const float a = 1.0f - 0.98f * g.refraction;
    const PixelFormat& of = output.format;

    RowProgress progress(sink, 0.4, 1.0, tile.height());
    Pixel<float> p(wf);
    int top[Pixel<S>::kMaxSamples];

    // The output's alpha reduced by the glass, then the shaded pixel laid over it.
    const auto finish = [&](S* o, float c) {
        // This must precede the compositing below, which works on the pixel in o. For 8 bits,
        // alpha 255 and mask value 51 (c = 0.2), transparencyIsShape first cuts the alpha to 51,
        // and the glass then leaves 0.8 × 51 = 40.8, stored as 40. At c = 1 nothing of the old
        // alpha remains.
        if (of.hasAlpha) {
            S& alpha = o[of.alphaIndex()];
            float av = float(alpha);
            if (g.transparencyIsShape)
                av = float(static_cast<int>(clamp01(av / full * c) * full));
            alpha = static_cast<S>(static_cast<int>(clamp01((1.0f - c) * av / full) * full));
        }
        for (int k = 0; k < of.colourChannels; ++k)
            top[k] = k < wf.colourChannels ? static_cast<int>(clamp01(p.colorSamples()[k]) * full) : 0;
        compositeOverInteger(o, of, top, static_cast<int>(clamp01(*p.alphaSample()) * full));
    };

    // Where no glass covers the pixel, every layer but the drop shadow and its glow is laid
    // with opacity 0 over a clear pixel and leaves it as it is, and the picture under the
    // glass never shows through it: those layers need not be computed. The map's layer
    // still divides the colours by the alpha it keeps, as it does everywhere.
    const int mapColours = renderer && !g.map->levels.empty()
                               ? std::min(wf.colourChannels, g.map->levels.front()->format.colourChannels)
                               : 0;
    // Zero coverage times an infinite or NaN strength is NaN, not 0, so with such a strength every
    // pixel takes the full path.
    const bool plainOutside = std::isfinite(g.reflectionStrength);
    const auto shadeOutside = [&](Pixel<float>& q, const IntPoint& at) {
        q.fill(0.0f);
        if (g.dropShadow > 0.0f) {
            const float dropValue = dropMap.bounds().contains(at) ? dropMap.at(at.x, at.y) : 0.0f;
            const float d = g.dropShadow * dropValue * (1.0f - 0.0f);
            layOverWithAlpha(q, shadow, d);
            if (g.shadowGlow > 0.0f)
                layOverWithAlpha(q, glass, g.shadowGlow * d * opacityTint);
        }
        // Multiplying by pa and dividing by it again can change the last bit of a colour, so the
        // step is kept to match the full path. It needs pa > 0 to avoid dividing by zero.
        const float pa = *q.alphaSample();
        if (renderer && pa > 0.0f && g.objectRect.contains(at)) {
            float* cs = q.colorSamples();
            for (int k = 0; k < mapColours; ++k)
                cs[k] = (0.0f + pa * cs[k]) / pa;
        }
    };
    for (std::int32_t y = tile.top; y < tile.bottom; ++y) {
        abortTester.checkAbort();
        for (std::int32_t x = tile.left; x < tile.right; ++x) {
            const IntPoint at{x, y};
            const float c = maskBounds.contains(at) ? float(mask.at(x, y)) / full : 0.0f;
            if (c == 0.0f && plainOutside) {
                if (!output.bounds().contains(at))
                    continue;
                shadeOutside(p, at);
                finish(output.pixelPtr(x, y), c);
                continue;
            }
            const float h = heights.valueAt(at);
            // Only the height is limited to 0 .. maxHeight; the slopes below come from the raw
            // map.
            const float height = h < 0.0f ? 0.0f : std::min(h, g.maxHeight);
            p.fill(0.0f);
            // Central differences: neighbours of 4 and 7 give a slope of 1.5. The height map is
            // therefore read one pixel beyond the tile on each side.
            const float sx =
                (heights.valueAt(IntPoint{x + 1, y}) - heights.valueAt(IntPoint{x - 1, y})) * 0.5f;
            const float sy =
                (heights.valueAt(IntPoint{x, y + 1}) - heights.valueAt(IntPoint{x, y - 1})) * 0.5f;
            const float q = sx * sx + sy * sy;
            float offset[2];
            refractionOffset(offset, a, height, sx, sy, q);
            sampleThroughGlass(im, at, offset, c, p);

            // Beyond the map the inner shadow is at full strength, the same value buildShadowMaps
            // gives points outside the mask.
            const float innerValue = innerMap.bounds().contains(at) ? innerMap.at(x, y) : 1.0f;
            layOverWithAlpha(p, shadow, g.innerShadow * innerValue * c);

            const float gn = g.maxHeight > 0.0f ? height / g.maxHeight : 0.0f;
            // e falls from 1 at height 0 to about 0.135 at maxHeight, so thicker glass tints more.
            // With tinting 1 at full height, a sample of 0.8 under a glass sample of 0.5 becomes
            // 0.4 + 0.4 × 0.135, about 0.454.
            const float e = stableExp(-2.0f * gn);
            const float amount = 1.0f - (1.0f - e) * g.tinting;
            for (int k = 0; k < wf.colourChannels; ++k) {
                float& cv = p.colorSamples()[k];
                const float o = glass.colorSamples()[k];
                cv = cv * o + (cv - cv * o) * amount;
            }

            // Weighted by 1 - c, so the drop shadow fades out under the glass and a partly covered
            // edge pixel gets a matching share.
            if (g.dropShadow > 0.0f) {
                const float dropValue = dropMap.bounds().contains(at) ? dropMap.at(x, y) : 0.0f;
                const float d = g.dropShadow * dropValue * (1.0f - c);
                layOverWithAlpha(p, shadow, d);
                if (g.shadowGlow > 0.0f)
                    layOverWithAlpha(p, glass, g.shadowGlow * d * opacityTint);
            }

            // Above an opacity of 0.6 the body is pulled towards solid, reaching 1 at opacity 1
            // whatever the height. At opacity 0.8 and full height, 0.692 moves halfway to 1,
            // giving about 0.846. The factor bodyCurve(gn) still makes it vanish at height 0.
            float body = (1.0f - e) * g.opacity;
            if (g.opacity > 0.6f)
                body = body + (1.0f - body) * (g.opacity - 0.6f) / 0.39999998f;
            layOverWithAlpha(p, glass, bodyCurve(gn) * body * c);

            if (renderer && g.objectRect.contains(at))
                renderer->shadeAtPosition(p, x, y, c);
            // Laid last, so no other layer dims the highlight; the coverage scales its opacity.
            addThresholdHighlightFloat(p, highlight, sx, sy, q, light, g.highlightSharpness, c);

            if (!output.bounds().contains(at))
                continue;
            finish(output.pixelPtr(x, y), c);
        }
        progress.rowDone();
    }
}

} // namespace

// Plain functions that the header's template can call while buildShadowMaps stays private to this
// source.
GlassShadowMaps buildGlassShadowMaps8(const SingleChannelImage<uchar>& mask, const LightSource<float>& light,
                                      float shadowDistance, float shadowBlur, const AbortTester& abortTester,
                                      ProgressUpdateSink* sink, double from, double to) {
    return buildShadowMaps(mask, light, shadowDistance, shadowBlur, abortTester, sink, from, to);
}

GlassShadowMaps buildGlassShadowMaps16(const SingleChannelImage<ushort>& mask,
                                       const LightSource<float>& light, float shadowDistance,
                                       float shadowBlur, const AbortTester& abortTester,
                                       ProgressUpdateSink* sink, double from, double to) {
    return buildShadowMaps(mask, light, shadowDistance, shadowBlur, abortTester, sink, from, to);
}

// source, mask, output, heights and light are dereferenced without a test and must be set; map and
// shadowMaps may be null.
template <class T>
void GlassShading<T>::render(const Rect& tile, const AbortTester& abortTester,
                             ProgressUpdateSink* sink) const {
    renderGlass(*this, GlassImages<T>{*source, *mask, *output}, tile, abortTester, sink);
}

// The header declares these two instantiations extern, so they have to be provided here for
// callers to link.
template struct GlassShading<uchar>;
template struct GlassShading<ushort>;

} // namespace lustrane
