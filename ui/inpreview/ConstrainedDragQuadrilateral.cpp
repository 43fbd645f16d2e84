#include "ui/inpreview/ConstrainedDragQuadrilateral.h"

#include <cmath>

namespace lustrane {

template class ConstrainedDragQuadrilateral<NullConstrainer>;
template class ConstrainedDragQuadrilateral<SideDragNormalDirectionOnlyConstrainer>;
template class ConstrainedDragQuadrilateral<AspectRatioConstrainerWithCorner>;
template class ConstrainedDragQuadrilateral<PredominantDirectionConstrainer>;
template class ConstrainedDragQuadrilateral<BothEndsGetLongerConstrainer>;

namespace {

QPointF mid(QPointF a, QPointF b) {
    return a + (b - a) * 0.5;
}

double dot(QPointF a, QPointF b) {
    return a.x() * b.x() + a.y() * b.y();
}

bool finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool finite(const Quadrilateral& q) {
    return finite(q.topLeft) && finite(q.topRight) && finite(q.bottomLeft) && finite(q.bottomRight);
}

bool isCorner(int handle) {
    return handle >= TopRightCorner && handle <= BottomRightCorner;
}

bool isSide(int handle) {
    return handle >= RightSide && handle <= TopSide;
}

QPointF& corner(Quadrilateral& q, int handle) {
    switch (handle) {
    case TopRightCorner:
        return q.topRight;
    case TopLeftCorner:
        return q.topLeft;
    case BottomLeftCorner:
        return q.bottomLeft;
    default:
        return q.bottomRight;
    }
}

// The two corners of a side handle, in the order the side names them.
void sideCorners(Quadrilateral& q, int handle, QPointF*& a, QPointF*& b) {
    switch (handle) {
    case RightSide:
        a = &q.topRight, b = &q.bottomRight;
        break;
    case LeftSide:
        a = &q.topLeft, b = &q.bottomLeft;
        break;
    case BottomSide:
        a = &q.bottomLeft, b = &q.bottomRight;
        break;
    default:
        a = &q.topLeft, b = &q.topRight;
        break;
    }
}

// A result with an overflowed or undefined corner is refused; the shape stays.
Quadrilateral finished(const Quadrilateral& input, const Quadrilateral& result) {
    return finite(result) ? result : input;
}

Quadrilateral freeSideMove(const Quadrilateral& quad, const QuadrilateralDrag& drag) {
    Quadrilateral q = quad;
    QPointF* a = nullptr;
    QPointF* b = nullptr;
    sideCorners(q, drag.handle, a, b);
    const QPointF delta = drag.position - mid(*a, *b);
    *a += delta;
    *b += delta;
    return finished(quad, q);
}

// The edges meeting at a corner, as vectors from it, and the corners at their far ends;
// on equal projections the second edge wins.
struct CornerEdges {
    QPointF e1, e2;
    QPointF* far1;
    QPointF* far2;
};

CornerEdges edgesAt(Quadrilateral& q, int handle) {
    switch (handle) {
    case TopLeftCorner:
        return {q.topRight - q.topLeft, q.bottomLeft - q.topLeft, &q.topRight, &q.bottomLeft};
    case TopRightCorner:
        return {q.topLeft - q.topRight, q.bottomRight - q.topRight, &q.topLeft, &q.bottomRight};
    case BottomLeftCorner:
        return {q.topLeft - q.bottomLeft, q.bottomRight - q.bottomLeft, &q.topLeft, &q.bottomRight};
    default:
        return {q.topRight - q.bottomRight, q.bottomLeft - q.bottomRight, &q.topRight, &q.bottomLeft};
    }
}

QPointF projectOnto(QPointF d, QPointF e) {
    const double ee = dot(e, e);
    // An edge of length zero has no direction to move along.
    if (!(ee > 0.0))
        return QPointF(0, 0);
    return e * (dot(d, e) / ee);
}

// The predominant move of a corner; far is set to the corner at the other end of the edge.
QPointF predominantMove(Quadrilateral& q, const QuadrilateralDrag& drag, QPointF*& far) {
    const CornerEdges edges = edgesAt(q, drag.handle);
    const QPointF d = drag.position - corner(q, drag.handle);
    const QPointF p1 = projectOnto(d, edges.e1);
    const QPointF p2 = projectOnto(d, edges.e2);
    if (dot(p1, p1) > dot(p2, p2)) {
        far = edges.far1;
        return p1;
    }
    far = edges.far2;
    return p2;
}

} // namespace

bool operator==(const Quadrilateral& a, const Quadrilateral& b) {
    return a.topLeft == b.topLeft && a.topRight == b.topRight && a.bottomLeft == b.bottomLeft &&
           a.bottomRight == b.bottomRight;
}

QPolygonF quadPolygon(const Quadrilateral& quad) {
    return QPolygonF({quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft});
}

Quadrilateral NullConstrainer::Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag) {
    if (isSide(drag.handle))
        return freeSideMove(quad, drag);
    Quadrilateral q = quad;
    if (isCorner(drag.handle))
        corner(q, drag.handle) = drag.position;
    return finished(quad, q);
}

Quadrilateral SideDragNormalDirectionOnlyConstrainer::Constrain(const Quadrilateral& quad,
                                                                const QuadrilateralDrag& drag) {
    Quadrilateral q = quad;
    const QPointF m = drag.position;
    // t stretches the two adjacent edges from the opposite side; a side level with its
    // opposite one gives t = 0 rather than a division by zero.
    auto factor = [](double num, double den) { return den == 0.0 ? 0.0 : num / den; };
    // The dragged side's corners slide along their edges from the opposite corners until
    // the side's middle is level with the pointer (in x for a left or right side).
    const auto stretch = [&](QPointF& a, QPointF& b, QPointF fromA, QPointF fromB, bool alongX) {
        const auto coord = [alongX](QPointF p) { return alongX ? p.x() : p.y(); };
        const double from = coord(mid(fromA, fromB));
        const double t = factor(coord(m) - from, coord(mid(a, b)) - from);
        a = fromA + (a - fromA) * t;
        b = fromB + (b - fromB) * t;
    };
    switch (drag.handle) {
    case RightSide:
        stretch(q.topRight, q.bottomRight, quad.topLeft, quad.bottomLeft, true);
        break;
    case LeftSide:
        stretch(q.topLeft, q.bottomLeft, quad.topRight, quad.bottomRight, true);
        break;
    case BottomSide:
        stretch(q.bottomLeft, q.bottomRight, quad.topLeft, quad.topRight, false);
        break;
    case TopSide:
        stretch(q.topLeft, q.topRight, quad.bottomLeft, quad.bottomRight, false);
        break;
    default:
        break;
    }
    return finished(quad, q);
}

Quadrilateral AspectRatioConstrainerWithCorner::Constrain(const Quadrilateral& quad,
                                                          const QuadrilateralDrag& drag) {
    if (isSide(drag.handle))
        return freeSideMove(quad, drag);
    if (!isCorner(drag.handle))
        return quad;
    Quadrilateral q = quad;
    QPointF* x = &corner(q, drag.handle);
    QPointF anchor;
    QPointF* others[2];
    switch (drag.handle) {
    case TopLeftCorner:
        anchor = q.bottomRight, others[0] = &q.topRight, others[1] = &q.bottomLeft;
        break;
    case BottomRightCorner:
        anchor = q.topLeft, others[0] = &q.topRight, others[1] = &q.bottomLeft;
        break;
    case TopRightCorner:
        anchor = q.bottomLeft, others[0] = &q.topLeft, others[1] = &q.bottomRight;
        break;
    default:
        anchor = q.topRight, others[0] = &q.topLeft, others[1] = &q.bottomRight;
        break;
    }
    const QPointF v = *x - anchor;
    const double length = std::sqrt(dot(v, v));
    const bool degenerate = !(length >= 1e-10);
    const QPointF n = degenerate ? QPointF(1, 0) : v / length;
    // The foot of the mouse on the diagonal, measured from the anchor.
    const double t = dot(drag.position - anchor, n);
    *x = anchor + n * t;
    // A corner sitting on its anchor gives no scale: the other two corners stay put.
    if (!degenerate) {
        const double k = t / length;
        for (QPointF* y : others)
            *y = anchor + (*y - anchor) * k;
    }
    return finished(quad, q);
}

Quadrilateral PredominantDirectionConstrainer::Constrain(const Quadrilateral& quad,
                                                         const QuadrilateralDrag& drag) {
    if (isSide(drag.handle))
        return freeSideMove(quad, drag);
    if (!isCorner(drag.handle))
        return quad;
    Quadrilateral q = quad;
    QPointF* far = nullptr;
    const QPointF p = predominantMove(q, drag, far);
    corner(q, drag.handle) += p;
    return finished(quad, q);
}

Quadrilateral BothEndsGetLongerConstrainer::Constrain(const Quadrilateral& quad,
                                                      const QuadrilateralDrag& drag) {
    if (isSide(drag.handle))
        return freeSideMove(quad, drag);
    if (!isCorner(drag.handle))
        return quad;
    Quadrilateral q = quad;
    QPointF* far = nullptr;
    const QPointF p = predominantMove(q, drag, far);
    corner(q, drag.handle) += p;
    *far -= p;
    return finished(quad, q);
}

} // namespace lustrane
