#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "effects/animalfur/StrandRoot.h"
#include "filter/ParameterMap.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

namespace lustrane {

// Strand width and edge softness before the task takes a tenth of them: at least 32 and 14
// rendered pixels, growing with the square root of the diagonal of basis.
double strandWidthBase(const ParameterMap& parameters, const Rect& basis, double scale);
double strandSoftnessBase(const ParameterMap& parameters, const Rect& basis, double scale);
// The share of selected pixels that grow a strand; not finite for a hair length of 0.
double strandRootProbability(const ParameterMap& parameters, const Rect& basis, double scale);

// The context's full-size pixels per rendered pixel, 1 when that is not a usable number.
double furScale(double inverseScale);
// How far beyond a part roots may lie whose strands still reach into it: four hair lengths
// (what the input is read for), and never less than one hair plus half a strand.
int workingMargin(double hairLength, double strandWidth);
// How many pixels beyond an area roots may lie whose strands still paint there: a strand ends
// within its length plus one step of its root and its ribbon reaches half a width beyond that.
// None when that distance is not a number below 10^6.
std::optional<int> strandReachPixels(double hairLength, double strandWidth);
// How far a coat must extend beyond the pixels read from it: its recursive blur carries the
// difference between an image edge and more coat well under one sample within this distance.
constexpr int kCoatBlurReach = 128;
// However short the hair, a coat reaches at least this far beyond the roots that read it, so
// that its blurred edge, which a whole render does not have, leaves their samples alone.
constexpr int kCoatBlurMargin = 24;
// How far beyond an area its coat is drawn, and so the input read for it: the working margin, or
// the strands' reach plus the blur's least margin when that is farther. None as for the reach.
std::optional<int> coatMargin(double hairLength, double strandWidth);

// Where roots grow and the coat is read: the shape's mask and the selection's rectangle.
template <class T> Rect furShapeBounds(const RenderContext<T>& context) {
    const Rect& selection = context.scaledMaskRect;
    return context.scaledMask ? Rect::united(context.scaledMask->bounds(), selection) : selection;
}

// What the fur of area (a part, or a whole tile) reads of the stage's input inputBounds, for
// strands of the given length and width growing inside shape. Seamless strands wrap into
// wrapTile (null: they do not wrap).
struct FurReach {
    Rect working; // the input around area
    // Where the roots lie whose strands can reach area: one rectangle, or with wrapping the
    // rectangles from which a strand wraps into area. Disjoint, none empty.
    RectList roots;
    Rect coat; // the coat image: every pixel read of it and the blur reach beyond; may be empty
};
FurReach furReach(const Rect& area, const Rect& inputBounds, const Rect& shape, double hairLength,
                  double strandWidth, const Rect* wrapTile);
// Whether point lies in one of rects.
bool anyContains(const RectList& rects, const IntPoint& point);

// The layout of a coat image for input of format: its colour channels plus premultiplied alpha.
PixelFormat coatFormat(const PixelFormat& format);

// Later strands cover earlier ones, so this seeded order decides which lie on top.
void shuffleStrandRoots(StrandRootList& roots, int seed);
// The same order as indices: the shuffled list's root i is root order[i] of the list as it was.
std::vector<std::uint32_t> shuffledStrandOrder(std::size_t count, int seed);

// out's colour = p's + (q − p) × f, rounded half up and clamped; q has no alpha, and out's
// alpha is left alone. out may be p.
void blendToward(double f, const Pixel<uchar>& p, const Pixel<uchar>& q, Pixel<uchar>& out);
void blendToward(double f, const Pixel<ushort>& p, const Pixel<ushort>& q, Pixel<ushort>& out);

// The grey (level, level, level) in the pixel's colour mode; alpha untouched. level is a
// sample of the pixel's depth (0..255 or 0..32768).
void setGray(Pixel<uchar>& pixel, int level);
void setGray(Pixel<ushort>& pixel, int level);

// The pattern (colour channels plus alpha) laid over target inside rect ∩ both bounds. With
// the context's transparency as the shape only the colour is copied and target's alpha is kept.
void applyPatternImage8(const RenderContext<uchar>& context, Image<uchar>& target,
                        const Image<uchar>& pattern, const Rect& rect);
void applyPatternImage16(const RenderContext<ushort>& context, Image<ushort>& target,
                         const Image<ushort>& pattern, const Rect& rect);
template <class T>
void applyPatternImage(const RenderContext<T>& context, Image<T>& target, const Image<T>& pattern,
                       const Rect& rect) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        applyPatternImage8(context, target, pattern, rect);
    else
        applyPatternImage16(context, target, pattern, rect);
}

// The alpha sample of every pixel of rect (inside the image) set to value; nothing without alpha.
template <class T> void setAlphaInRect(Image<T>& image, T value, const Rect& rect) {
    if (!image.format.hasAlpha)
        return;
    const Rect r = Rect::intersected(rect, image.bounds());
    const int a = image.format.alphaIndex();
    for (int y = r.top; y < r.bottom; ++y) {
        T* p = image.pixelPtr(r.left, y) + a;
        for (int x = r.left; x < r.right; ++x, p += image.pixelStride)
            *p = value;
    }
}

} // namespace lustrane
