/*
 * Turns the input and the mask into the lit, premultiplied colours that the sweep gathers from.
 * The stages share one image and run in a fixed order: colour and coverage are written, colours
 * are darkened, then lit by the slope of a height field made from the mask, and premultiplied
 * last. Darkening and lighting work on straight colours, and the lighting relies on the coverage
 * already stored in alpha to skip empty pixels.
 */
#include "effects/extrude/ExtrudeSideColors.h"

#include "effects/extrude/ExtrudeDistanceTransform.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"
#include "filter/values/VTColorPixels.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "image/SampleTraits.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/ShadingHelpers.h"
#include "renderkit/values/LayerFillValue.h"

#include <algorithm>

namespace lustrane {

namespace {

// Rows of rect in parallel, abort polled before each row.
template <class Row>
void forEachRow(const Rect& rect, const AbortTester& abortTester, RowProgress* progress, const Row& row) {
    // The rectangle is one pixel wide because only its rows are divided among the parts. row may
    // run at the same time for different y, so it must write nothing that another row uses.
    ParallelParts::forEachPart(Rect(0, rect.top, 1, rect.bottom), [&](const Rect& band) {
        for (std::int32_t y = band.top; y < band.bottom; ++y) {
            abortTester.checkAbort();
            row(y);
            if (progress)
                progress->rowDone();
        }
    });
}

// The shape's coverage of a point of the work area: the mask, within the
// input's alpha when it has one.
template <class T>
T coverage(const SingleChannelImage<T>& mask, const T* inputPixel, const PixelFormat& f, std::int32_t x,
           std::int32_t y) {
    if (!mask.bounds().contains(IntPoint{x, y}))
        return T(0);
    const T m = mask.at(x, y);
    return f.hasAlpha ? std::min(m, inputPixel[f.alphaIndex()]) : m;
}

// The fill or the input's colours, with the coverage as alpha.
template <class T>
void fillSideColours(const ExtrudeSettings& s, const Image<T>& input, const SingleChannelImage<T>& mask,
                     Image<T>& colours, const AbortTester& abortTester) {
    const Rect& area = colours.bounds();
    const PixelFormat& f = colours.format;
    Pixel<T> fill(f);
    fill.fill(T(0));
    fillPixel(s.sideColor, fill);
    const bool original = s.fillMode == LayerFillValue::kMode2;
    const int n = f.colourChannels;
    const int ic = input.format.colourStart();
    const int oc = f.colourStart();
    const int oa = f.alphaIndex();
    forEachRow(area, abortTester, nullptr, [&](std::int32_t y) {
        const T* in = input.pixelPtr(area.left, y);
        T* out = colours.pixelPtr(area.left, y);
        for (std::int32_t x = area.left; x < area.right;
             ++x, in += input.pixelStride, out += colours.pixelStride) {
            // Either pointer leads to the first colour sample, so one copy loop serves both cases.
            // The fill's own alpha is not used; the coverage takes its place.
            const T* colour = original ? in + ic : fill.colorSamples();
            for (int c = 0; c < n; ++c)
                out[oc + c] = colour[c];
            out[oa] = coverage(mask, in, input.format, x, y);
        }
    });
}

// Every colour sample times (1 − shadowing / 200).
template <class T> void darken(Image<T>& colours, double shadowing, const AbortTester& abortTester) {
    constexpr double full = SampleTraits<T>::full;
    // The factor falls from 1 at a shadowing of 0 to 0 at 200. A shadowing of 100 halves the
    // colours: 201 of 255 becomes 100.5, which the cast cuts to 100. Alpha is left out, so the
    // coverage stays as it was.
    const double factor = 1.0 - shadowing / 200.0;
    const Rect& area = colours.bounds();
    const int n = colours.format.colourChannels;
    const int oc = colours.format.colourStart();
    forEachRow(area, abortTester, nullptr, [&](std::int32_t y) {
        T* p = colours.pixelPtr(area.left, y);
        for (std::int32_t x = area.left; x < area.right; ++x, p += colours.pixelStride)
            for (int c = 0; c < n; ++c)
                p[oc + c] = static_cast<T>(std::min(std::max(p[oc + c] / full * factor, 0.0), 1.0) * full);
    });
}

// The side faces' light: black, so that only its highlight colours the sides.
LightSource<double> sideLight(const ExtrudeSettings& s, const PixelFormat& f) {
    LightingValue value;
    value.setBrightness(std::min(std::max(s.highlightBrightness, 0.0), 100.0));
    value.setHighlightSize(50);
    value.direction = s.lightDirection;
    value.inclination = 62;
    Pixel<double> black(PixelFormat::rgb());
    black.fill(0.0);
    value.setColor(black);
    return LightSource<double>(value, f);
}

// Shades every covered pixel by the slope of the height field.
template <class T>
void shade(const ExtrudeSettings& s, const SingleChannelImage<float>& height, Image<T>& colours,
           const AbortTester& abortTester) {
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = colours.format;
    const LightSource<double> light = sideLight(s, f);
    const Rect& area = colours.bounds();
    const int total = f.totalChannels;
    const int n = f.colourChannels;
    const int oc = f.colourStart();
    const int oa = f.alphaIndex();
    forEachRow(area, abortTester, nullptr, [&](std::int32_t y) {
        // These pixels are made per row because rows may run in parallel and colour is scratch
        // space for the current pixel.
        Pixel<double> highlight(f);
        fillPixelDouble(s.highlightColor, highlight);
        *highlight.alphaSample() = 1.0;
        Pixel<double> shadow(f);
        shadow.fill(0.0);
        Pixel<double> colour(f);
        const float* above = height.rowPtr(y - 1);
        const float* row = height.rowPtr(y);
        const float* below = height.rowPtr(y + 1);
        const std::int32_t h0 = height.bounds().left;
        T* p = colours.pixelPtr(area.left, y);
        for (std::int32_t x = area.left; x < area.right; ++x, p += colours.pixelStride) {
            // An uncovered pixel becomes 0 when premultiplied, so shading it would be lost work.
            if (p[oa] == 0)
                continue;
            const std::int32_t i = x - h0;
            // Half the difference of the two neighbours, steepened by 2.5. Neighbours of 0.4 and
            // 0.6 give a rise of 0.1 per pixel and a slope of 0.25; where the height is level both
            // slopes are 0.
            const double sx = (row[i + 1] - row[i - 1]) * 0.5 * 2.5;
            const double sy = (below[i] - above[i]) * 0.5 * 2.5;
            const double q = sx * sx + sy * sy;
            for (int c = 0; c < total; ++c)
                colour[c] = p[c] / full;
            applyShadowAndHighlight(colour, highlight, shadow, 1.0, sx, sy, &q, light, 1.0);
            // Alpha went into the shading, but only the colours are written back, so the lighting
            // cannot change the coverage.
            for (int c = 0; c < n; ++c)
                p[oc + c] = static_cast<T>(std::min(std::max(colour[oc + c], 0.0), 1.0) * full);
        }
    });
}

// Widens the bounds by the first and last sample of a row that is not 0. Right and bottom are
// exclusive: in a mask starting at column 10, samples at offsets 3 and 7 give a left of 13 and a
// right of 18.
template <class T> Rect nonZeroBounds(const SingleChannelImage<T>& mask) {
    const Rect& b = mask.bounds();
    std::int32_t left = b.right, right = b.left, top = b.bottom, bottom = b.top;
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        const T* row = mask.rowPtr(y);
        std::int32_t first = -1, last = -1;
        for (std::int32_t x = 0; x < b.width(); ++x)
            if (row[x] != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        left = std::min(left, b.left + first);
        right = std::max(right, b.left + last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    // When no sample was found, left is still the mask's right edge and right its left edge, so
    // the test fails and the default rectangle is returned.
    return left < right ? Rect(left, top, right, bottom) : Rect();
}

} // namespace

template <class T>
std::unique_ptr<SingleChannelImage<float>>
extrudeHeightField(const SingleChannelImage<T>& mask, const Rect& rect, double rampWidth,
                   const AbortTester& abortTester, ProgressUpdateSink* sink) {
    auto height = std::make_unique<SingleChannelImage<float>>(rect);
    ExtrudeDistanceTransform<T> transform(*height, rampWidth);
    // Dividing by 2.0 keeps the fraction: a full of 255 passes 127.5, which lies between two
    // sample values.
    transform.initialize(mask, rampWidth, rect, SampleTraits<T>::full / 2.0);
    // Every hook writes its own pixel.
    transform.setConcurrentHooks(true);
    ProgressRange progress(sink, 0.0, 1.0);
    transform.compute(abortTester, &progress);
    return height;
}

template <class T>
ExtrudeSideColors<T> makeExtrudeSideColors(const ExtrudeSettings& s, const Image<T>& input,
                                           const SingleChannelImage<T>* renderMask,
                                           const AbortTester& abortTester, ProgressUpdateSink* sink) {
    ExtrudeSideColors<T> side;
    side.shapeArea = s.shapeArea(input.bounds());
    side.workArea = s.workArea(input.bounds());
    side.mask = makeSelectionMask(renderMask, side.shapeArea);
    side.support = nonZeroBounds(*side.mask);
    // The side colours carry alpha even when the input has none, because the coverage is stored
    // there.
    const PixelFormat f = PixelFormat::make(input.format.mode, input.format.colourChannels, true);
    side.colours = std::make_shared<Image<T>>(f, side.workArea);
    // colours is already set here, so an empty work area still counts as ready and is not made
    // again for the same shape area.
    if (side.workArea.isEmpty())
        return side;

    fillSideColours(s, input, *side.mask, *side.colours, abortTester);
    if (s.shadowing > 0.0)
        darken(*side.colours, s.shadowing, abortTester);
    // The extra pixel on each side gives the border of the work area its neighbours; shade reads
    // the rows and columns around a pixel without a bounds test.
    const std::unique_ptr<SingleChannelImage<float>> height =
        extrudeHeightField(*side.mask, side.workArea.inflated(1), s.rampWidth, abortTester, sink);
    shade(s, *height, *side.colours, abortTester);
    // Premultiplying weighs a colour by its coverage, so bilinear samples across the shape's edge
    // do not pull in the colour of uncovered pixels.
    premultiply(*side.colours);
    return side;
}

template struct ExtrudeSideColors<uchar>;
template struct ExtrudeSideColors<ushort>;
template ExtrudeSideColors<uchar> makeExtrudeSideColors(const ExtrudeSettings&, const Image<uchar>&,
                                                        const SingleChannelImage<uchar>*, const AbortTester&,
                                                        ProgressUpdateSink*);
template ExtrudeSideColors<ushort> makeExtrudeSideColors(const ExtrudeSettings&, const Image<ushort>&,
                                                         const SingleChannelImage<ushort>*,
                                                         const AbortTester&, ProgressUpdateSink*);
template std::unique_ptr<SingleChannelImage<float>> extrudeHeightField(const SingleChannelImage<uchar>&,
                                                                       const Rect&, double,
                                                                       const AbortTester&,
                                                                       ProgressUpdateSink*);
template std::unique_ptr<SingleChannelImage<float>> extrudeHeightField(const SingleChannelImage<ushort>&,
                                                                       const Rect&, double,
                                                                       const AbortTester&,
                                                                       ProgressUpdateSink*);

} // namespace lustrane
