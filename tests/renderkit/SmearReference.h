/*
 * Smears pixels along a direction field, one pixel and one step at a time, to give the expected
 * result for faster code. referenceSmear starts two walks at each selected pixel; Walker::step
 * moves a position and says whether it may go on, and sampleClamped or sampleWrapped reads the
 * source there. A walk carries a fractional position for sampling and a whole pixel for looking up
 * the mask and the field, and step keeps the two together.
 */
#pragma once

// The smear as it was before its walks ran side by side: one walk per pixel, one scalar bilinear
// sample per step. Kept verbatim as the reference that the faster smear must match pixel for pixel.

#include "image/Image.h"
#include "image/SampleTraits.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/smoothing/SmearAlongField.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrane::reference {

// The cast cuts towards zero, so a negative fraction needs one less: -2.3 becomes -2, which is
// greater, and gives -3. v has to fit an int.
inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return double(i) > v ? i - 1 : i;
}

// Beyond this a position is not a pixel any more (a broken field); the walk ends.
constexpr double kFarAway = 1e9;

template <class T> void sampleClamped(const Image<T>& image, double x, double y, T* out) {
    const Rect& b = image.bounds();
    // Stopping 0.01 short of the edge keeps x0 on the last column: with right = 40, x is at most
    // 39.99 and x0 is 39. The image must not be empty, or the limits would cross.
    x = std::clamp(x, double(b.left), b.right - 0.01);
    y = std::clamp(y, double(b.top), b.bottom - 0.01);
    const int x0 = floorInt(x), y0 = floorInt(y);
    const int x1 = std::min(x0 + 1, b.right - 1), y1 = std::min(y0 + 1, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, x - x0, y - y0, out);
}

template <class T> void sampleWrapped(const Rect& w, const Image<T>& image, double x, double y, T* out) {
    // Expects a position already folded into w, so just the second neighbour can pass the edge:
    // with w from 6 to 46, x = 45.5 blends column 45 with column 6.
    int x0 = floorInt(x), y0 = floorInt(y);
    const double fx = x - x0, fy = y - y0;
    int x1 = w.left + positiveModulo(x0 + 1 - w.left, w.width());
    int y1 = w.top + positiveModulo(y0 + 1 - w.top, w.height());
    // A source smaller than wrapRect is read at its edge rather than outside it.
    const Rect& b = image.bounds();
    // The weights were taken before this, so moving a neighbour to the edge does not change them.
    x0 = std::clamp(x0, b.left, b.right - 1);
    x1 = std::clamp(x1, b.left, b.right - 1);
    y0 = std::clamp(y0, b.top, b.bottom - 1);
    y1 = std::clamp(y1, b.top, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, fx, fy, out);
}

// Holds references to the caller's objects and must not outlive them.
struct Walker {
    const SmearDirection& direction;
    const SingleChannelImage<Vector2<float>>* field; // null with a constant direction
    const Rect& bounds;
    bool wrap;
    const Rect& wrapRect;

    // Reads the direction at the current pixel, then moves, folds, checks and converts, in that
    // order. The pixel must lie inside the field on entry; a true result guarantees that for the
    // next call when bounds are the field's.
    bool step(double& x, double& y, std::int32_t& px, std::int32_t& py, int sign) const {
        const Vector2<float> v = direction.useConstant ? direction.constant : field->at(px, py);
        if (sign > 0) {
            x += v.x;
            y += v.y;
        } else {
            x -= v.x;
            y -= v.y;
        }
        if (wrap) {
            x = wrapRect.left + wrapCoordinate(x - wrapRect.left, wrapRect.width());
            y = wrapRect.top + wrapCoordinate(y - wrapRect.top, wrapRect.height());
        }
        // Written as a negation so that NaN ends the walk too. It has to precede the casts, which
        // are undefined for values an int32 cannot hold.
        if (!(std::fabs(x) < kFarAway && std::fabs(y) < kFarAway))
            return false;
        // Truncates, unlike floorInt: at x = -2.3 the mask and field are read at -2, while the
        // sample blends columns -3 and -2.
        px = static_cast<std::int32_t>(x);
        py = static_cast<std::int32_t>(y);
        return bounds.contains({px, py});
    }
};

// Averages each selected pixel of area with the samples of its two walks and reports the outcome
// in result. An empty area counts as done, without asking the abort tester.
template <class T>
void referenceSmear(const SmearDirection& direction, VTResult& result, const Image<T>& source,
                    const SingleChannelImage<T>& mask, const SingleChannelImage<Vector2<float>>* field,
                    const Rect& walkBounds, Image<T>& destination, const Rect& area, std::int32_t length,
                    bool wrap, const Rect& wrapRect, const AbortTester& abortTester,
                    ProgressUpdateSink* progress, double from, double to) {
    result = kResultDone;
    if (area.isEmpty())
        return;
    try {
        constexpr std::int64_t full = SampleTraits<T>::full;
        const T threshold = full == 255 ? T(127) : T(16384);
        const int halfLength = std::max(1, length / 2);
        // An empty rectangle has no width to fold by, so wrapping is then off.
        const bool wrapping = wrap && !wrapRect.isEmpty();
        const Walker walker{direction, field, walkBounds, wrapping, wrapRect};
        const PixelFormat& sf = source.format;
        const int c0 = sf.colourStart();
        const int nc = sf.colourChannels;
        const int ai = sf.alphaIndex();
        const bool alpha = sf.hasAlpha && destination.format.hasAlpha;
        const int dc0 = destination.format.colourStart();
        const int dai = destination.format.alphaIndex();
        const double pixels = double(area.width()) * area.height();
        for (int y = area.top; y < area.bottom; ++y) {
            // Asked once a row, so an abort leaves whole rows finished.
            if (abortTester.isAborted()) {
                result = kResultAborted;
                return;
            }
            for (int x = area.left; x < area.right; ++x) {
                if (mask.valueAt({x, y}) == 0)
                    continue;
                // Colour sums weighted by alpha when there is alpha, so a semi-transparent pixel keeps
                // its colour instead of being divided by its own alpha.
                std::int64_t sums[Pixel<T>::kMaxSamples] = {};
                // 64 bits are needed: one 16 bit sample times alpha can reach 32768 × 32768 =
                // 2^30, and two of them overflow an int32.
                std::int64_t alphaSum = 0;
                std::int64_t count = 1;
                auto add = [&](const T* s) {
                    if (alpha) {
                        const std::int64_t a = s[ai];
                        alphaSum += a;
                        for (int c = 0; c < nc; ++c)
                            sums[c] += std::int64_t(s[c0 + c]) * a;
                    } else {
                        for (int c = 0; c < nc; ++c)
                            sums[c] += s[c0 + c];
                    }
                };
                // The pixel itself counts whatever its mask, as long as that is not 0; the
                // threshold applies to the walks.
                add(source.pixelPtr(x, y));
                T sample[Pixel<T>::kMaxSamples];
                for (int sign : {1, -1}) {
                    double px = x, py = y;
                    std::int32_t qx = x, qy = y;
                    // The first step comes before any sample, so the pixel is not counted twice.
                    // If it fails, the other direction is still walked.
                    if (!walker.step(px, py, qx, qy, sign))
                        continue;
                    // Counts steps, not samples: a position below the threshold uses up its turn.
                    for (int n = 0; n < halfLength; ++n) {
                        if (mask.valueAt({qx, qy}) > threshold) {
                            if (wrapping)
                                sampleWrapped(wrapRect, source, px, py, sample);
                            else
                                sampleClamped(source, px, py, sample);
                            add(sample);
                            ++count;
                        }
                        if (!walker.step(px, py, qx, qy, sign))
                            break;
                    }
                }
                T* d = destination.pixelPtr(x, y);
                const std::int64_t divisor = alpha ? alphaSum : count;
                if (alpha)
                    d[dai] = source.pixelPtr(x, y)[ai];
                // If the pixel and its samples are fully transparent there is nothing to divide
                // by, and the destination keeps its colours.
                if (divisor != 0) {
                    const int n = std::min(nc, destination.format.colourChannels);
                    for (int c = 0; c < n; ++c) {
                        // Adding 0.5 makes the cast round to nearest; the clamp brings 255.5 back
                        // to 255 before it.
                        const double v = double(sums[c]) / double(divisor) + 0.5;
                        d[dc0 + c] = static_cast<T>(std::clamp(v, 0.0, double(full)));
                    }
                }
            }
            if (progress)
                progress->update(from + (to - from) * (double(y + 1 - area.top) * area.width() / pixels));
        }
    } catch (const std::bad_alloc&) {
        // Rows written before the failure stay in the destination.
        result = kResultOutOfMemory;
    }
}

} // namespace lustrane::reference
