#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"

#include <type_traits>

namespace lustrane {

// Coefficients of the third-order recursive Gaussian (Young and van Vliet) in
// the working precision W.
template <class W> struct RecursiveGaussianCoefficients {
    W q;
    W b0;
    W b1;
    W b2;
    W b3;
    W B;
};

// q is always found in double precision; the polynomial constants are taken in
// single precision when singlePrecisionConstants, else in double.
template <class W>
RecursiveGaussianCoefficients<W> recursiveGaussianCoefficients(double sigma, bool singlePrecisionConstants);

// Padding samples put before and after every line.
int recursiveGaussianMargin(double sigma, bool repeatEdges);

// Blur the whole image in place with a Gaussian of standard deviation sigma.
// Below 0.01 nothing happens; below 0.5 the 5 × 5 direct path runs (result 1
// when aborted); otherwise the recursive filter, whose cost per sample does not
// depend on sigma and which ends an abort with RenderAbortException.
// repeatEdges extends the image by its edge samples instead of zeros.
// Lines are processed in parallel on the global thread pool; partCount 1 runs
// on the calling thread alone, 0 takes the pool's size.
VTResult recursiveGaussianBlur8(SingleChannelImage<uchar>& image, double sigma,
                                const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                double from, double to, int partCount = 0);
VTResult recursiveGaussianBlur16(SingleChannelImage<ushort>& image, double sigma,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount = 0);
VTResult recursiveGaussianBlurFloat(SingleChannelImage<float>& image, double sigma,
                                    const AbortTester& abortTester, bool repeatEdges,
                                    ProgressUpdateSink* sink, double from, double to, int partCount = 0);
VTResult recursiveGaussianBlurDouble(SingleChannelImage<double>& image, double sigma,
                                     const AbortTester& abortTester, bool repeatEdges,
                                     ProgressUpdateSink* sink, double from, double to, int partCount = 0);
// Every channel, alpha included, is blurred by itself.
VTResult recursiveGaussianBlurImage8(Image<uchar>& image, double sigma, const AbortTester& abortTester,
                                     bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                                     int partCount = 0);
VTResult recursiveGaussianBlurImage16(Image<ushort>& image, double sigma, const AbortTester& abortTester,
                                      bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                                      int partCount = 0);

// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
VTResult recursiveGaussianBlur(SingleChannelImage<T>& image, double sigma, const AbortTester& abortTester,
                               bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                               int partCount = 0) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return recursiveGaussianBlur8(image, sigma, abortTester, repeatEdges, sink, from, to, partCount);
    else
        return recursiveGaussianBlur16(image, sigma, abortTester, repeatEdges, sink, from, to, partCount);
}
template <class T>
VTResult recursiveGaussianBlurImage(Image<T>& image, double sigma, const AbortTester& abortTester,
                                    bool repeatEdges, ProgressUpdateSink* sink, double from, double to,
                                    int partCount = 0) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return recursiveGaussianBlurImage8(image, sigma, abortTester, repeatEdges, sink, from, to, partCount);
    else
        return recursiveGaussianBlurImage16(image, sigma, abortTester, repeatEdges, sink, from, to,
                                            partCount);
}

} // namespace lustrane
