#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace lustrane {

// Edge-preserving smoothing: each output pixel is the mean of a square window of the source,
// each neighbour weighted by a Gaussian of its distance (spatial) times a Gaussian of how far its
// brightness in a one-channel guide lies from the centre's (range, from a table indexed by the
// difference). Edges between differently bright areas stay sharp. The record serves one pass and
// is owned by one render task.
struct BilateralSmoother {
    double spatialSigma = 1.0;
    double rangeSigma = 25.0;
    int radius = 0;
    int window = 1;
    int taps = 1;
    bool useAlpha = false;
    std::shared_ptr<const std::vector<double>> rangeTable;
    double rangeFactor = 1.0 / (2.0 * 25.0 * 25.0);
    double spatialFactor = 0.5;
    // Pixels where this is not 0 are left as they are: a caller that will cover them
    // opaquely spares their windows. Only read inside its bounds; null for none.
    const SingleChannelImage<uchar>* keep = nullptr;

    // The record for a spatial and a range sigma: window ceil(3 σs), made odd by taking one off
    // an even one; the factors 1 / (2σ²). The table is left to makeGaussianTable8/16.
    static BilateralSmoother withSigmas(double spatialSigma, double rangeSigma);

    // A new range table of 256 (8-bit) or 32769 (16-bit) entries exp(-rangeFactor × i²); the
    // previous one is released.
    void makeGaussianTable8();
    void makeGaussianTable16();
    // makeGaussianTable8 or makeGaussianTable16 by sample type.
    template <class T> void makeGaussianTable() {
        static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value,
                      "8- or 16-bit samples");
        if constexpr (std::is_same<T, uchar>::value)
            makeGaussianTable8();
        else
            makeGaussianTable16();
    }

    // Smooths the pass rectangle of destination from source (same format; source bounds cover
    // the pass, and the window reads beyond them mirror at the source's edges). Pixels whose
    // alpha is 0 stay as they are and weigh nothing in their neighbours' windows. Columns are
    // shared out over the pool; progress runs from progressFrom to progressTo, and checkAbort
    // is polled once per column. A missing or mismatched range table is built first.
    void smooth8(Image<uchar>& destination, const Image<uchar>& source, const Rect& pass,
                 const AbortTester& abortTester, ProgressUpdateSink* sink, double progressFrom,
                 double progressTo);
    void smooth16(Image<ushort>& destination, const Image<ushort>& source, const Rect& pass,
                  const AbortTester& abortTester, ProgressUpdateSink* sink, double progressFrom,
                  double progressTo);
    // smooth8 or smooth16 by sample type, for code templated over it.
    template <class T>
    void smooth(Image<T>& destination, const Image<T>& source, const Rect& pass,
                const AbortTester& abortTester, ProgressUpdateSink* sink, double progressFrom,
                double progressTo) {
        static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value,
                      "8- or 16-bit samples");
        if constexpr (std::is_same<T, uchar>::value)
            smooth8(destination, source, pass, abortTester, sink, progressFrom, progressTo);
        else
            smooth16(destination, source, pass, abortTester, sink, progressFrom, progressTo);
    }

    // The taps range weights of the window centred on (x, y): the table entry of the guide
    // difference, 0 for neighbours of alpha 0 when useAlpha is set.
    void rangeWeights8(double* weights, const SingleChannelImage<uchar>& guide,
                       const Image<uchar>& alphaSource, std::int32_t x, std::int32_t y) const;
    void rangeWeights16(double* weights, const SingleChannelImage<ushort>& guide,
                        const Image<ushort>& alphaSource, std::int32_t x, std::int32_t y) const;
};

} // namespace lustrane
