#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace lustrane {

// One connected piece of a mask.
struct MaskComponent {
    // The value that this piece's pixels hold in the label image; it stays with
    // the piece when the list is sorted.
    std::int32_t index = 0;
    Rect bounds;
    std::int32_t pixelCount = 0; // at full size
};

// A one-channel mask cut into its 8-connected pieces: every sample other than
// 0 belongs to a piece. Built once per render task and read while it draws.
struct MaskComponents {
    // The label of a pixel that belongs to no piece.
    static constexpr ushort kNoPiece = 0xFFFF;
    // Piece indices run from 0 to 0xFFFE; a mask with more pieces cannot be named
    // by the 16-bit label image and the split reports a failure instead.
    static constexpr std::int32_t kMaxPieces = 0xFFFF;

    // Sort orders.
    static constexpr std::int32_t kOrderTopAscending = 1;
    static constexpr std::int32_t kOrderBottomDescending = 2;
    static constexpr std::int32_t kOrderCountAscending = 3;
    static constexpr std::int32_t kOrderCountDescending = 4;

    std::int32_t componentCount = 0;
    std::vector<MaskComponent> components;
    // Over the mask's bounds grown by 1 (scaled down outward after a scale
    // above 1): the piece index of each pixel, or kNoPiece.
    std::shared_ptr<SingleChannelImage<ushort>> labels;
};

// Splits a mask into pieces sorted by order (1 top ascending, 2 bottom
// descending, 3 pixel count ascending, 4 pixel count descending, other: as
// found, topmost-then-leftmost first pixel first). With scale above 1 the
// labels and bounds are scaled down by it at the end. *result becomes 0 when
// pieces were found and -1 when there is none, or more than kMaxPieces.
// Abort leaves by RenderAbortException, memory by BadAllocation.
void splitMaskToComponents8(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
                            ProgressUpdateSink* sink, std::int32_t unused,
                            const SingleChannelImage<uchar>& mask, std::int32_t order, double scale);
void splitMaskToComponents16(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
                             ProgressUpdateSink* sink, std::int32_t unused,
                             const SingleChannelImage<ushort>& mask, std::int32_t order, double scale);

// The 8- and 16-bit forms above by sample type, for code templated over it.
template <class T>
void splitMaskToComponents(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
                           ProgressUpdateSink* sink, std::int32_t unused, const SingleChannelImage<T>& mask,
                           std::int32_t order, double scale) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        splitMaskToComponents8(record, result, abortTester, sink, unused, mask, order, scale);
    else
        splitMaskToComponents16(record, result, abortTester, sink, unused, mask, order, scale);
}

} // namespace lustrane
