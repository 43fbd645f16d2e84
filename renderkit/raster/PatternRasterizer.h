#pragma once

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <list>
#include <type_traits>
#include <vector>

namespace lustrane {
namespace LustraneRasterize {

using Point = Vector2<double>;

// A signed amount added to a shape's inside distance at a pixel, and its bound.
class IPerturb {
public:
    virtual double perturbationAt(int x, int y) const = 0;
    virtual double maxPerturbation() const = 0;

protected:
    ~IPerturb() = default;
};

// A displacement of the sample point at a pixel, and its bound.
class IPerturb2D {
public:
    virtual Point displacementAt(int x, int y) const = 0;
    virtual double maxDisplacement() const = 0;

protected:
    ~IPerturb2D() = default;
};

// Receives every covered pixel with a coverage in 0..1.
class IDrawPixel {
public:
    virtual void draw(int x, int y, double coverage) = 0;

protected:
    ~IDrawPixel() = default;
};

class NullPerturber final : public IPerturb {
public:
    double perturbationAt(int, int) const override { return 0.0; }
    double maxPerturbation() const override { return 0.0; }
};

// One edge of a convex polygon: from origin, length along the unit direction. The inside is where
// (p.y − o.y)·d.x − (p.x − o.x)·d.y > 0 for every edge (clockwise on screen, y downwards).
struct PolygonEdge {
    Point origin;
    Point direction{1.0, 0.0};
    double length = 0.0;

    // The edge from a to b.
    static PolygonEdge between(const Point& a, const Point& b);
    Point end() const { return origin + direction * length; }
};
using Polygon = std::list<PolygonEdge>;

// One cross-section of a ribbon: left and right of the direction of travel, and a colour.
template <class T> struct RibbonSection {
    Point left;
    Point right;
    Pixel<T> colour{PixelFormat::singleChannel()};
};

// One point of a thick polyline.
struct StripePoint {
    double x = 0.0;
    double y = 0.0;
    double halfWidth = 0.0;
};

// In every primitive pixels are sampled at integer coordinates. Normal mode clips to clip; wrap mode
// maps each pixel into tile and draws it only where that lands inside clip, evaluating the shape at the
// unwrapped pixel.
void drawPerturbedDisc(IDrawPixel& drawer, const Rect& clip, const Point& centre, double radius,
                       const IPerturb& perturber, double edgeWidth, bool wrap, const Rect& tile);
void fillPerturbedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon,
                          const IPerturb& perturber, double edgeWidth, bool wrap, const Rect& tile);
void fillDisplacedPolygon(IDrawPixel& drawer, const Rect& clip, const Polygon& polygon,
                          const IPerturb2D& displacer, double edgeWidth, bool wrap, const Rect& tile);
void drawPerturbedQuads8(IDrawPixel& drawer, const Rect& clip,
                         const std::vector<RibbonSection<uchar>>& ribbon, double edgeWidth, bool wrap,
                         const Rect& tile);
void drawPerturbedQuads16(IDrawPixel& drawer, const Rect& clip,
                          const std::vector<RibbonSection<ushort>>& ribbon, double edgeWidth, bool wrap,
                          const Rect& tile);
void drawPerturbedPolyline(IDrawPixel& drawer, const Rect& clip, const std::vector<StripePoint>& polyline,
                           double edgeWidth, bool wrap, const Rect& tile);
void drawSegmentQuads8(Image<uchar>& destination, const std::vector<RibbonSection<uchar>>& ribbon,
                       double edgeWidth, bool wrap, const Rect& tile);
void drawSegmentQuads16(Image<ushort>& destination, const std::vector<RibbonSection<ushort>>& ribbon,
                        double edgeWidth, bool wrap, const Rect& tile);
// The two pairs above by sample type, for code templated over it.
template <class T>
void drawPerturbedQuads(IDrawPixel& drawer, const Rect& clip, const std::vector<RibbonSection<T>>& ribbon,
                        double edgeWidth, bool wrap, const Rect& tile) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        drawPerturbedQuads8(drawer, clip, ribbon, edgeWidth, wrap, tile);
    else
        drawPerturbedQuads16(drawer, clip, ribbon, edgeWidth, wrap, tile);
}
template <class T>
void drawSegmentQuads(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                      bool wrap, const Rect& tile) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        drawSegmentQuads8(destination, ribbon, edgeWidth, wrap, tile);
    else
        drawSegmentQuads16(destination, ribbon, edgeWidth, wrap, tile);
}

// Soft stamps that keep the maximum: a quadrilateral joining two discs, and a disc. Radii below one
// pixel draw at radius one with a strength equal to the radius.
void drawVeinSegment(SingleChannelImage<float>& canvas, const Point& start, double w0, const Point& end,
                     double w1, float intensity, bool wrap, const Rect& tile);
void drawVeinDisc(SingleChannelImage<float>& canvas, const Point& centre, double radius, float intensity,
                  bool wrap, const Rect& tile);
void drawSoftSegment(SingleChannelImage<double>& canvas, const Point& p0, double r0, const Point& p1,
                     double r1, double value);
// Both change samples of 0 or more nowhere outside their shape (a negative one in the box around
// it they need not raise to 0).
void drawSoftDisc(SingleChannelImage<double>& canvas, const Point& centre, double radius, double value);

} // namespace LustraneRasterize
} // namespace lustrane
