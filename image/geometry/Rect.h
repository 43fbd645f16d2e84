#pragma once

#include <cstdint>
#include <vector>

namespace lustrane {

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const IntPoint& o) const { return !(*this == o); }
};

struct DoublePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const DoublePoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const DoublePoint& o) const { return !(*this == o); }
};

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct IntSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class Rect;
using RectList = std::vector<Rect>;

// Integer rectangle with exclusive right and bottom. Never normalised: an empty
// Rect keeps its coordinates unless an operation says otherwise.
class Rect {
public:
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    static Rect fromCorners(const IntPoint& topLeft, const IntPoint& bottomRight) {
        return Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }

    void set(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void setTopLeft(const IntPoint& p) {
        left = p.x;
        top = p.y;
    }
    void setBottomRight(const IntPoint& p) {
        right = p.x;
        bottom = p.y;
    }

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    IntPoint topLeft() const { return {left, top}; }
    IntPoint bottomRight() const { return {right, bottom}; }
    IntSize size() const { return {width(), height()}; }

    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    bool isEmpty() const { return !(left < right && top < bottom); }
    [[nodiscard]] Rect atOrigin() const { return Rect(0, 0, width(), height()); }
    bool sameSize(const Rect& o) const { return width() == o.width() && height() == o.height(); }

    // Growing and moving.
    void inflate(std::int32_t n) { inflateXY(n, n); }
    [[nodiscard]] Rect inflated(std::int32_t n) const { return inflatedXY(n, n); }
    void inflateXY(std::int32_t dx, std::int32_t dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    [[nodiscard]] Rect inflatedXY(std::int32_t dx, std::int32_t dy) const {
        Rect r = *this;
        r.inflateXY(dx, dy);
        return r;
    }
    void translate(const IntPoint& offset) {
        left += offset.x;
        right += offset.x;
        top += offset.y;
        bottom += offset.y;
    }
    [[nodiscard]] Rect translated(const IntPoint& offset) const {
        Rect r = *this;
        r.translate(offset);
        return r;
    }

    // Set operations. An empty intersection is the all-zero Rect.
    void intersect(const Rect& other);
    [[nodiscard]] Rect intersected(const Rect& other) const { return intersected(*this, other); }
    [[nodiscard]] static Rect intersected(const Rect& a, const Rect& b) {
        Rect r = a;
        r.intersect(b);
        return r;
    }
    [[nodiscard]] static Rect united(const Rect& a, const Rect& b);
    bool isInside(const Rect& other) const {
        return isEmpty() ||
               (other.left <= left && other.top <= top && right <= other.right && bottom <= other.bottom);
    }

    // Scaling.
    void scale(std::int32_t k) {
        left *= k;
        top *= k;
        right *= k;
        bottom *= k;
    }
    [[nodiscard]] Rect scaledRounded(double f) const;
    void divide(std::int32_t n) {
        left /= n;
        top /= n;
        right /= n;
        bottom /= n;
    }
    [[nodiscard]] Rect divideRoundUp(std::int32_t n) const {
        return Rect((left + n - 1) / n, (top + n - 1) / n, (right + n - 1) / n, (bottom + n - 1) / n);
    }
    void divideInward(std::int32_t n) {
        left = (left + n - 1) / n;
        top = (top + n - 1) / n;
        right /= n;
        bottom /= n;
    }
    [[nodiscard]] Rect scaleDownOutward(double f) const { return scaleDownOutwardXY(f, f); }
    [[nodiscard]] Rect scaleDownOutwardXY(double fx, double fy) const;
    // Scaled to fit size × (fx, fy), never collapsing to less than one pixel;
    // the scale used goes to *scaleOut when given.
    [[nodiscard]] Rect scaleToFit(const IntSize& size, double fx, double fy,
                                  double* scaleOut = nullptr) const;
    // In place: integer bounds of this Rect rotated by angle radians about centre.
    void rotatedBounds(double angle, const IntPoint& centre);

    // Points.
    bool contains(const IntPoint& p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    bool containsPoint(const DoublePoint& p) const {
        return left <= p.x && p.x <= right - 1.0 && top <= p.y && p.y <= bottom - 1.0;
    }
    bool containsPointF(const FloatPoint& p) const {
        return static_cast<float>(left) <= p.x && p.x <= static_cast<float>(right - 1) &&
               static_cast<float>(top) <= p.y && p.y <= static_cast<float>(bottom - 1);
    }
    bool containsPointFloat(float u, float v) const {
        return static_cast<float>(left) <= u && u < static_cast<float>(right) &&
               static_cast<float>(top) <= v && v < static_cast<float>(bottom);
    }
    IntPoint clampPoint(const IntPoint& p) const;
    DoublePoint mirrorPoint(const DoublePoint& p) const;
    IntPoint mirrorPointInt(const IntPoint& p) const;

    // Wrap-around: this Rect is one period of a repeating plane (must not be empty).
    IntPoint wrapPoint(const IntPoint& p) const;
    RectList wrappedPieces(const Rect& request) const;
    DoublePoint wrappedOffset(const DoublePoint& a, const DoublePoint& b) const;
    double wrappedDistanceSquared(const DoublePoint& a, const DoublePoint& b) const;
    DoublePoint nearestWrappedPoint(const DoublePoint& a, const DoublePoint& b) const;

    // Splitting. The order of each list is fixed.
    RectList splitIntoParts(std::int32_t n) const;
    // Empty when the width or height does not fit 31 bits.
    RectList splitIntoTiles(std::int32_t side) const;
    RectList splitIntoStrips(std::int32_t n) const;
};

// Floating-point rectangle, used as an accumulating bounding box.
class DoubleRect {
public:
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    constexpr DoubleRect() = default;
    constexpr DoubleRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    bool operator==(const DoubleRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }

    void inflate(double d) { inflateXY(d, d); }
    void inflateXY(double dx, double dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void include(const DoublePoint& p);
    void rotateAboutCenter(double angle);
    void rotateAbout(double angle, const DoublePoint& centre);
};

// a minus b as at most four non-overlapping Rects: top, right, bottom, left piece.
RectList subtractRect(const Rect& a, const Rect& b);

// x wrapped into [0, period - 1e-6].
double wrapCoordinate(double x, double period);

// a mod b with a non-negative result for b > 0.
inline std::int32_t positiveModulo(std::int32_t a, std::int32_t b) {
    const std::int32_t r = a % b;
    return r < 0 ? r + b : r;
}

// The step nearest to step that divides length into a whole count of at least minCount.
double nearestEvenStep(double length, double step, std::int32_t minCount);

// Real roots of a·x² + b·x + c = 0: returns the count (2, 1, 0, or -1 when degenerate).
int solveQuadratic(double a, double b, double c, double& x1, double& x2);

} // namespace lustrane
