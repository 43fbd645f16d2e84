#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ParallelProgress.h"
#include "image/ProgressUpdateSink.h"

#include <memory>
#include <vector>

namespace lustrane {

// A wide Gaussian blur done at a reduced scale: low-pass and decimate by a power
// of two, blur the small image with what remains of sigma, and interpolate back
// with a Gaussian kernel. The cost hardly grows with sigma, and the variances of
// the three steps add up to sigma². Each direction has its own factor.
// Use: construct, setUp, blur any number of images that cover the rect.
class ResamplingGaussian {
public:
    struct Direction {
        int factor = 0;        // power of two; 1: no decimation
        float preSigma = 0.0f; // full-resolution pixels; 0 when factor is 1
        std::vector<float> preKernel;
        float residualSigma = 0.0f; // small-scale pixels
        std::vector<float> residualKernel;
        float upSigma = 0.0f; // small-scale pixels; 0 when factor is 1
        // One row per phase (factor rows) of 2h interpolation weights.
        std::shared_ptr<SingleChannelImage<float>> upTable;

        int preRadius() const { return static_cast<int>(preKernel.size()) / 2; }
        int residualRadius() const { return static_cast<int>(residualKernel.size()) / 2; }
        int upHalfWidth() const { return upTable ? upTable->width() / 2 : 0; }
        int upTableWidth() const { return upTable ? upTable->width() : 0; }
    };

    Direction horizontal;
    Direction vertical;
    Rect rect;        // what the blur produces
    int edgeMode = 0; // 1: beyond an edge the edge sample repeats; else zero

    ResamplingGaussian() = default;
    ~ResamplingGaussian();
    ResamplingGaussian(const ResamplingGaussian&) = delete;
    ResamplingGaussian& operator=(const ResamplingGaussian&) = delete;

    void setUp(float sigmaX, float sigmaY, const Rect& rect, int edgeMode);

    // Factor, sigmas, kernels and table of one direction.
    static Direction directionFor(float sigma);
    // Normalised Gaussian of radius ceil(3s); the single tap 1 below s = 0.01.
    static std::vector<float> gaussianKernel(float s);
    // {0, 0, 2h, factor} with h = ceil(3.5 × upSigma) + 1; null for factor 1.
    static std::shared_ptr<SingleChannelImage<float>> buildUpsamplingTable(int factor, float upSigma);

    // The steps of a run, generic in the sample type of the blurred image
    // (float, ushort or double); the small image is float in every case.
    // A whole-image copy is made in spare when it has the image's bounds.
    template <class T>
    std::shared_ptr<SingleChannelImage<float>>
    downsample(const SingleChannelImage<T>& image, const AbortTester& abortTester,
               const ProgressSpan& progress, int partCount,
               std::shared_ptr<SingleChannelImage<float>> spare = nullptr) const;
    template <class T>
    void upsample(const SingleChannelImage<float>& small, SingleChannelImage<T>& image,
                  const AbortTester& abortTester, const ProgressSpan& progress, int partCount) const;

    // The run over a source that exists a band of rows at a time, whole at full resolution nowhere:
    // rect is the source's bounds and the horizontal factor 2 or more. bandRows is the decimated rows
    // of rect, decimateBand fills those of one band (full width; bands may run in parallel), and
    // blurBandRows makes of them the small image upsample takes: the samples downsample and the
    // residual blur give for the whole source.
    std::shared_ptr<SingleChannelImage<float>> bandRows() const;
    template <class T>
    void decimateBand(const SingleChannelImage<T>& band, SingleChannelImage<float>& rows) const;
    std::shared_ptr<SingleChannelImage<float>> blurBandRows(std::shared_ptr<SingleChannelImage<float>> rows,
                                                            const AbortTester& abortTester,
                                                            const ProgressSpan& progress,
                                                            int partCount) const;
};

// Blurs image in place over blur.rect (the whole image when neither direction
// is decimated). Abort surfaces as RenderAbortException between passes.
// partCount as for the recursive blur: 1 runs on the calling thread alone.
void resamplingGaussianBlur(const ResamplingGaussian& blur, SingleChannelImage<float>& image,
                            const AbortTester& abortTester, ProgressUpdateSink* sink, double from, double to,
                            int partCount = 0);
// 16-bit samples enter unscaled and come back rounded, clamped to 0 … 32768.
void resamplingGaussianBlur16(const ResamplingGaussian& blur, SingleChannelImage<ushort>& image,
                              const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                              double to, int partCount = 0);
// The float images of a 16-bit run, kept by its caller for the next run, so
// that a run of the same size faults in no fresh pages. A run takes the ones
// of its sizes and leaves its own; one run at a time.
struct ResamplingGaussianScratch {
    std::shared_ptr<SingleChannelImage<float>> small, blurred;
};
void resamplingGaussianBlur16(const ResamplingGaussian& blur, SingleChannelImage<ushort>& image,
                              const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                              double to, int partCount, ResamplingGaussianScratch& scratch);
// Doubles enter as floats and come back unrounded and unclamped.
void resamplingGaussianBlurDouble(const ResamplingGaussian& blur, SingleChannelImage<double>& image,
                                  const AbortTester& abortTester, ProgressUpdateSink* sink, double from,
                                  double to, int partCount = 0);

// Set up, run and release in one call; nothing happens when both sigmas are below 0.01.
void resamplingGaussianBlurXY(SingleChannelImage<float>& image, const Rect& rect, float sigmaX, float sigmaY,
                              int edgeMode, const AbortTester& abortTester, ProgressUpdateSink* sink,
                              double from, double to, int partCount = 0);

// How far beyond a rect the blur reads.
int resamplingGaussianMargin(float sigma);

} // namespace lustrane
