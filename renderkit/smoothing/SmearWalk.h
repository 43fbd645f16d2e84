#pragma once

// The plain walk of a smear along a field, and what its vector lanes share with it: the lanes'
// files, compiled for their processors, and the dispatch in SmearAlongField.cpp all read it.

#include "renderkit/smoothing/SmearAlongField.h"

#include "image/SampleTraits.h"
#include "renderkit/reflection/MapSampling.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace lustrane {
namespace smearing {

inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return double(i) > v ? i - 1 : i;
}

// Beyond this a position is not a pixel any more (a broken field); the walk ends.
constexpr double kFarAway = 1e9;

template <class T> void sampleClamped(const Image<T>& image, double x, double y, T* out) {
    const Rect& b = image.bounds();
    x = std::clamp(x, double(b.left), b.right - 0.01);
    y = std::clamp(y, double(b.top), b.bottom - 0.01);
    const int x0 = floorInt(x), y0 = floorInt(y);
    const int x1 = std::min(x0 + 1, b.right - 1), y1 = std::min(y0 + 1, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, x - x0, y - y0, out);
}

template <class T> void sampleWrapped(const Rect& w, const Image<T>& image, double x, double y, T* out) {
    int x0 = floorInt(x), y0 = floorInt(y);
    const double fx = x - x0, fy = y - y0;
    int x1 = w.left + positiveModulo(x0 + 1 - w.left, w.width());
    int y1 = w.top + positiveModulo(y0 + 1 - w.top, w.height());
    // A source smaller than wrapRect is read at its edge rather than outside it.
    const Rect& b = image.bounds();
    x0 = std::clamp(x0, b.left, b.right - 1);
    x1 = std::clamp(x1, b.left, b.right - 1);
    y0 = std::clamp(y0, b.top, b.bottom - 1);
    y1 = std::clamp(y1, b.top, b.bottom - 1);
    blendNeighbours(image, x0, y0, x1, y1, fx, fy, out);
}

struct Walker {
    const SmearDirection& direction;
    const SingleChannelImage<Vector2<float>>* field; // null with a constant direction
    const Rect& bounds;
    bool wrap;
    const Rect& wrapRect;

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
        if (!(std::fabs(x) < kFarAway && std::fabs(y) < kFarAway))
            return false;
        px = static_cast<std::int32_t>(x);
        py = static_cast<std::int32_t>(y);
        return bounds.contains({px, py});
    }
};

// Everything one smear call reads, for the scalar walk and the side-by-side walks alike.
template <class T> struct SmearJob {
    const Image<T>& source;
    const SingleChannelImage<T>& mask;
    Image<T>& destination;
    Walker walker;
    T threshold;
    int halfLength;
    int c0, nc, ai;
    bool alpha;
    int dc0, dai, dnc;
};

// Writes the averaged pixel from the walks' sums; a zero divisor leaves the colours as they were.
template <class T>
void writeSmeared(const SmearJob<T>& job, std::int32_t x, std::int32_t y, const std::int64_t* sums,
                  std::int64_t alphaSum, std::int64_t count) {
    constexpr std::int64_t full = SampleTraits<T>::full;
    T* d = job.destination.pixelPtr(x, y);
    const std::int64_t divisor = job.alpha ? alphaSum : count;
    if (job.alpha)
        d[job.dai] = job.source.pixelPtr(x, y)[job.ai];
    if (divisor != 0) {
        for (int c = 0; c < job.dnc; ++c) {
            const double v = double(sums[c]) / double(divisor) + 0.5;
            d[job.dc0 + c] = static_cast<T>(std::clamp(v, 0.0, double(full)));
        }
    }
}

// Adds one source sample to a pixel's sums. Colours are weighted by alpha when there is alpha, so
// a semi-transparent pixel keeps its colour instead of being divided by its own alpha.
template <class T>
void addSample(const SmearJob<T>& job, const T* s, std::int64_t* sums, std::int64_t& alphaSum) {
    if (job.alpha) {
        const std::int64_t a = s[job.ai];
        alphaSum += a;
        for (int c = 0; c < job.nc; ++c)
            sums[c] += std::int64_t(s[job.c0 + c]) * a;
    } else {
        for (int c = 0; c < job.nc; ++c)
            sums[c] += s[job.c0 + c];
    }
}

// The bilinear sample of one walk step at (x, y), added and counted.
template <class T>
void addStepSample(const SmearJob<T>& job, double x, double y, std::int64_t* sums, std::int64_t& alphaSum,
                   std::int64_t& count) {
    T s[Pixel<T>::kMaxSamples];
    if (job.walker.wrap)
        sampleWrapped(job.walker.wrapRect, job.source, x, y, s);
    else
        sampleClamped(job.source, x, y, s);
    addSample(job, s, sums, alphaSum);
    ++count;
}

// One pixel's two walks, one bilinear sample per step.
template <class T> void smearPixel(const SmearJob<T>& job, std::int32_t x, std::int32_t y) {
    if (job.mask.valueAt({x, y}) == 0)
        return;
    std::int64_t sums[Pixel<T>::kMaxSamples] = {};
    std::int64_t alphaSum = 0;
    std::int64_t count = 1;
    addSample(job, job.source.pixelPtr(x, y), sums, alphaSum);
    for (int sign : {1, -1}) {
        double px = x, py = y;
        std::int32_t qx = x, qy = y;
        if (!job.walker.step(px, py, qx, qy, sign))
            continue;
        for (int n = 0; n < job.halfLength; ++n) {
            if (job.mask.valueAt({qx, qy}) > job.threshold)
                addStepSample(job, px, py, sums, alphaSum, count);
            if (!job.walker.step(px, py, qx, qy, sign))
                break;
        }
    }
    writeSmeared(job, x, y, sums, alphaSum, count);
}

// Four neighbouring pixels' walks side by side in the lanes of AVX2 registers. Every lane does the
// scalar walk's arithmetic in the same order, in doubles, so the pixels are the scalar walk's: the
// positions step by the same float vectors, wrap by the same rules, sample the same four
// neighbours with the same weights and truncate the same way; the sums are whole numbers, exact in
// doubles. A lane whose wrap or neighbours fall outside the simple cases is done by the scalar code.

// What the lanes read of a smear call, as plain values the kernel copies into its registers.
struct LaneSetup {
    std::int32_t walkLeft, walkTop, walkRight, walkBottom;
    double stepX, stepY; // the constant direction
    const uchar* field;
    std::int32_t fieldRowBytes, fieldLeft, fieldTop;
    std::int32_t wrapLeft, wrapTop, wrapWidth, wrapHeight;
    const uchar* data;
    std::int32_t rowBytes, pixelBytes, left, top, right, bottom, endOfLastPixel;
    int halfLength;
    bool allSelected;
    // The mask's samples where the walk lies inside its bounds and it is small enough for the
    // lanes' offsets; null otherwise (the mask is then read one lane at a time).
    const uchar* maskData;
    std::int32_t maskRowBytes, maskPixelBytes, maskLeft, maskTop, maskEnd;
    // SmearWalkData's words where the walk reads them; null otherwise.
    const std::uint64_t* records;
    std::int32_t recordWidth, recordWords; // pixels a row, words a pixel
};

template <class T> using Group = void (*)(const SmearJob<T>&, const LaneSetup&, std::int32_t, std::int32_t);
// A group's rows y … y + rows − 1, up to two.
template <class T>
using Rows = void (*)(const SmearJob<T>&, const LaneSetup&, std::int32_t, std::int32_t, std::int32_t);

// The lanes' kernels for a smear's layout (nc colours, alpha or not), from the files compiled for
// their processors: four lanes wide (AVX2) and eight (AVX-512), walking the field or the records.
template <class T> Group<T> fourLaneGroup(int nc, bool alpha, bool wrap, bool constant);
template <class T> Group<T> fourLaneRecordGroup(int nc);
template <class T> Group<T> eightLaneGroup(int nc, bool alpha, bool constant);
template <class T> Rows<T> eightLaneRecordRows(int nc);

} // namespace smearing
} // namespace lustrane
