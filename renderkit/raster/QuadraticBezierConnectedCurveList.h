#pragma once

#include "renderkit/raster/QuadraticCurve.h"

#include <vector>

namespace lustrane {

// A closed outline as a chain of quadratic curves, each ending where the next begins and the
// last where the first begins. Built once, then queried per pixel from many tasks at once.
class QuadraticBezierConnectedCurveList {
public:
    // Which distance signedDistance returns: only the inside flag, the distance inside only, the
    // negated distance outside only, or both.
    enum DistanceMode { InsideFlagOnly = 0, InsideDistance = 1, OutsideDistance = 2, SignedDistance = 3 };

    virtual ~QuadraticBezierConnectedCurveList() = default;

    // Adds c at the end; when c ends within 1e-8 of the first curve's start, that start is moved
    // onto c's end so that the outline closes exactly.
    void append(const QuadraticCurve& c);
    // Adds every curve of other, snapping the first curve's start as append does but within 1.0.
    void appendAll(const QuadraticBezierConnectedCurveList& other);

    // Sets inside (odd crossings of the ray towards +x) and returns, by mode, +distance inside
    // and/or -distance outside, 0 for the side the mode leaves out. An empty list is outside,
    // at distance 1e11.
    double signedDistance(const Vector2<double>& p, int mode, bool& inside) const;

    const std::vector<QuadraticCurve>& curves() const { return m_curves; }
    bool empty() const { return m_curves.empty(); }

private:
    void appendSnapping(const QuadraticCurve& c, double snapDistance);
    bool contains(const Vector2<double>& p) const;
    double distance(const Vector2<double>& p) const;

    std::vector<QuadraticCurve> m_curves;
};

} // namespace lustrane
