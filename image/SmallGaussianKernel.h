#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"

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

} // namespace lustrane
