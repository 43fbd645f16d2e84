// The segment quads walked a row at a time in plain code, and the choice among all the walks.
#include "renderkit/raster/PatternRasterizer.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/raster/PatternRasterizerPrivate.h"

#include <algorithm>
#include <atomic>

namespace lustrane {
namespace LustraneRasterize {
namespace detail {

namespace {

// The pixel tests of the ribbon quads, one row at a time: every row of a quad's box is narrowed to
// the columns between its two rungs and trimmed to the run that passes their exact tests; the rails
// are tested at each pixel of that run.
template <class T, int N, bool wrap>
void segmentQuadsRows(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                      const Rect& tile) {
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    if (wrap && tile.isEmpty())
        return;
    const int c0 = f.colourStart(), ai = f.hasAlpha ? f.alphaIndex() : 0;
    const int tw = tile.width(), th = tile.height();
    const std::ptrdiff_t stride = destination.pixelStride;
    const EdgeCoverage edge(edgeWidth);
    RibbonQuadWalk<wrap, T> quads(ribbon, clip);
    QuadPrefetch<T> prefetch(destination, ribbon);
    if (!wrap)
        prefetch.start();
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        if (!wrap)
            prefetch.ahead(k);
        Rect box;
        double spare;
        QuadLines lines;
        // The walk builds the lines of a quad that paints nothing too: the next quad's near rung is
        // its far rung.
        if (!quads.quad(k, box, spare, lines) || !sectionPaints(ribbon[k - 1]))
            continue;
        const QuadLine &nearRung = lines.nearRung, &rightRail = lines.rightRail, &farRung = lines.farRung,
                       &leftRail = lines.leftRail;
        const SectionPaint<T> paint(ribbon[k - 1].colour, f);

        for (int y = box.top; y < box.bottom; ++y) {
            int Y = y;
            if (wrap) {
                Y = tile.top + positiveModulo(y - tile.top, th);
                if (Y < clip.top || Y >= clip.bottom)
                    continue;
            }
            const double py = y;
            const double nearRow = nearRung.rowTerm(py), farRow = farRung.rowTerm(py);
            const double leftRow = leftRail.rowTerm(py), rightRow = rightRail.rowTerm(py);
            double lo = box.left, hi = box.right - 1;
            nearRung.narrow(nearRow, spare, lo, hi);
            farRung.narrow(farRow, spare, lo, hi);
            if (!(lo <= hi))
                continue;
            // lo and hi lie within the box: truncation and one step give ceil and floor.
            int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
            xs += xs < lo;
            xe -= xe > hi;
            ++xe;
            // Each computed distance is monotonic in x (every rounding step is), so the pixels on the
            // inner side of both rungs form one run: trim the narrowed range to it from both ends. The
            // rails are tested pixel by pixel, where their distances are needed anyway.
            auto betweenRungs = [&](int x) {
                const double px = x;
                return nearRung.at(px, nearRow) >= 0.0 && farRung.at(px, farRow) > 0.0;
            };
            while (xs < xe && !betweenRungs(xs))
                ++xs;
            while (xe > xs && !betweenRungs(xe - 1))
                --xe;
            int X = wrap ? tile.left + positiveModulo(xs - tile.left, tw) : xs;
            T* row = destination.rowPtr(Y);
            for (int x = xs; x < xe; ++x, ++X) {
                if (wrap && X == tile.right)
                    X = tile.left;
                if (wrap && (X < clip.left || X >= clip.right))
                    continue;
                const double px = x;
                const double left = leftRail.at(px, leftRow), right = rightRail.at(px, rightRow);
                if (!(left > 0.0) || !(right > 0.0))
                    continue;
                const std::int32_t a = edge.alphaAt<T>(std::min(left, right), paint.alpha, paint.solidAlpha);
                compositeOne<T, N>(paint, a, row + std::ptrdiff_t(X - clip.left) * stride, f, c0, ai);
            }
        }
    }
}

// The wrap test is lifted out of the pixel loop; the vector forms run where the processor has them.
template <class T, int N>
void segmentQuadsRowsOf(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                        bool wrap, const Rect& tile) {
    // The general compositor's layouts (no alpha, other channel counts) are never a strand layer:
    // they keep the plain form alone.
    if constexpr (N > 0) {
        const bool avx2 = simd::allows(simd::CpuLevel::Avx2);
        if (avx2) {
            if (wrap) {
                segmentQuadsRowsAvx2<T, N, true>(destination, ribbon, edgeWidth, tile);
            } else if constexpr (N == 3) {
                // The alpha sample first or after the three colours.
                if (destination.format.alphaIndex() == 0)
                    segmentQuadsListedAvx2<T, 0>(destination, ribbon, edgeWidth);
                else
                    segmentQuadsListedAvx2<T, 3>(destination, ribbon, edgeWidth);
            } else {
                segmentQuadsRowBlocksAvx2<T, N>(destination, ribbon, edgeWidth);
            }
            return;
        }
    }
    if (wrap)
        segmentQuadsRows<T, N, true>(destination, ribbon, edgeWidth, tile);
    else
        segmentQuadsRows<T, N, false>(destination, ribbon, edgeWidth, tile);
}

template <class T>
void segmentQuads(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                  bool wrap, const Rect& tile) {
    if (ribbon.size() < 2)
        return;
    const PixelFormat& f = destination.format;
    // The fur layers are RGB or CMYK with alpha; everything else takes the general compositor.
    if (f.hasAlpha && f.colourChannels == 3)
        segmentQuadsRowsOf<T, 3>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 4)
        segmentQuadsRowsOf<T, 4>(destination, ribbon, edgeWidth, wrap, tile);
    else if (f.hasAlpha && f.colourChannels == 1)
        segmentQuadsRowsOf<T, 1>(destination, ribbon, edgeWidth, wrap, tile);
    else
        segmentQuadsRowsOf<T, 0>(destination, ribbon, edgeWidth, wrap, tile);
}

} // namespace

} // namespace detail

void drawSegmentQuads8(Image<uchar>& destination, const std::vector<RibbonSection<uchar>>& ribbon,
                       double edgeWidth, bool wrap, const Rect& tile) {
    detail::segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

void drawSegmentQuads16(Image<ushort>& destination, const std::vector<RibbonSection<ushort>>& ribbon,
                        double edgeWidth, bool wrap, const Rect& tile) {
    detail::segmentQuads(destination, ribbon, edgeWidth, wrap, tile);
}

} // namespace LustraneRasterize
} // namespace lustrane
