#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"

#include <type_traits>

namespace lustrane {

// The 5 × 5 kernel of the direct path of the Gaussian blur, for sigmas below
// 0.5 where 25 taps cover the whole bell.
struct SmallGaussianKernel {
    double sigma = 0.0;
    int radius = 2;
    int side = 5;
    int weightCount = 25;
    double inverseTwoSigmaSquared = 0.0;

    static SmallGaussianKernel forSigma(double sigma) {
        return SmallGaussianKernel{sigma, 2, 5, 25, 1.0 / (2.0 * sigma * sigma)};
    }
};

// Apply the kernel to the whole image in place. Outside the image is zero, or,
// with repeatEdges, mirrored. Integer results are truncated. The abort tester
// is polled before every column; an abort returns 1 and keeps the columns done.
// Multi-channel images keep alpha and leave fully transparent pixels alone.
// partCount as for the recursive blur.
VTResult smallGaussianBlur8(const SmallGaussianKernel& kernel, SingleChannelImage<uchar>& image,
                            const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                            double from, double to, int partCount = 0);
VTResult smallGaussianBlur16(const SmallGaussianKernel& kernel, SingleChannelImage<ushort>& image,
                             const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                             double from, double to, int partCount = 0);
VTResult smallGaussianBlurFloat(const SmallGaussianKernel& kernel, SingleChannelImage<float>& image,
                                const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                double from, double to, int partCount = 0);
VTResult smallGaussianBlurDouble(const SmallGaussianKernel& kernel, SingleChannelImage<double>& image,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount = 0);
VTResult smallGaussianBlurImage8(const SmallGaussianKernel& kernel, Image<uchar>& image,
                                 const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                 double from, double to, int partCount = 0);
VTResult smallGaussianBlurImage16(const SmallGaussianKernel& kernel, Image<ushort>& image,
                                  const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                  double from, double to, int partCount = 0);

// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
VTResult smallGaussianBlur(const SmallGaussianKernel& kernel, SingleChannelImage<T>& image,
                           const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                           double from, double to, int partCount = 0) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return smallGaussianBlur8(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
    else
        return smallGaussianBlur16(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}
template <class T>
VTResult smallGaussianBlurImage(const SmallGaussianKernel& kernel, Image<T>& image,
                                const AbortTester& abortTester, bool repeatEdges, ProgressUpdateSink* sink,
                                double from, double to, int partCount = 0) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        return smallGaussianBlurImage8(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
    else
        return smallGaussianBlurImage16(kernel, image, abortTester, repeatEdges, sink, from, to, partCount);
}

} // namespace lustrane
