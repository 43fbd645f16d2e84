#pragma once

#include "image/Image.h"
#include "image/geometry/Rect.h"

#include <vector>

namespace lustrane {

// Tabulated kernel: entry i holds the kernel at distance i * R / (size - 1),
// R = 2 for the four-tap pass and 4 for the eight-tap pass.
using KernelTable = std::vector<float>;

// Resampling passes. Each maps sourceRect onto destinationRect (centres aligned,
// per axis u = (x - cd) * S / D + cs in single precision) and writes every pixel
// of the destination image's own bounds, which may be a tile of destinationRect
// or reach beyond it. Source and destination share one pixel layout. The passes
// keep no state, only read the source and may run concurrently on disjoint
// destination views. All scratch is allocated before the first pixel is
// written; std::bad_alloc leaves the destination untouched. A rectangle of zero
// width or height writes nothing; one whose bottom lies above its top (or right
// left of its left) flips the mapping along that axis. Taps beyond the source
// image are folded back into it by repeated reflection, so tiny sources and
// far-off tiles read only the image's own samples.
// Instantiated for uchar and ushort (results clamped to [0, 255] / [0, 32768]).

// Nearest neighbour; source points clamped to sourceRect ∩ source bounds.
template <class T>
void resampleNearest(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                     const Rect& destinationRect);

// Nearest neighbour through row and column index tables, clamped to the source
// image. When both images have equal bounds it copies (copyFromInRect) instead.
template <class T>
void resampleNearestIndexed(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                            const Rect& destinationRect);

// Separable convolution, four taps per axis, table over [0, 2]; taps reflected
// at the source image's edges; weights normalised to sum 1.
template <class T>
void resampleSeparable(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                       const Rect& destinationRect, const KernelTable& table);

// As resampleSeparable with eight taps per axis and a table over [0, 4].
template <class T>
void resampleSeparableWide(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                           const Rect& destinationRect, const KernelTable& table);

// Kernel kinds and the driver that runs the pass of a kind, whole or by parts.
//   0 nearest neighbour            resampleNearest
//   1 triangle of half-width g     resampleSeparable
//   2 Keys cubic, a = -0.5         resampleSeparable
//   3 Lanczos-2 main lobe, width g resampleSeparableWide
//   4 as 3 with g = 1              resampleSeparableWide
//   5 nearest through index tables resampleNearestIndexed
// Any other kind writes nothing.
class ImageResampler {
public:
    static constexpr int kTableSize = 10000;
    static constexpr int kKindCount = 6;

    // g = 0.9 * max(sx, sy) clamped into [1, 2], sx = max(Sw - 1, 1) / max(Dw - 1, 1)
    // and sy likewise, in single precision.
    static float kernelWidth(const Rect& sourceRect, const Rect& destinationRect);

    // The table of a kind for this mapping (kTableSize entries); empty for the
    // kinds that take none (0, 5 and unknown kinds).
    static KernelTable kernelTable(int kind, const Rect& sourceRect, const Rect& destinationRect);

    // Builds the kind's table and runs its pass on the calling thread.
    template <class T>
    static void resample(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                         const Rect& destinationRect, int kind);

    // The pass of a kind with a table the caller built (ignored by kinds 0 and 5).
    template <class T>
    static void resampleWithTable(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                                  const Rect& destinationRect, int kind, const KernelTable& table);

    // Splits the destination's bounds into parts (Rect::splitIntoParts; partCount
    // <= 0: one per pool thread) and runs the kind's pass on a view of each part
    // on Qt's global thread pool; one table serves every part. Equal to resample
    // done whole. The first exception of a part (std::bad_alloc) is rethrown once
    // all parts have ended.
    template <class T>
    static void resampleInParts(Image<T>& destination, const Image<T>& source, const Rect& sourceRect,
                                const Rect& destinationRect, int kind, int partCount = 0);
};

} // namespace lustrane
