#pragma once

#include <QPointF>
#include <QPolygonF>

namespace lustrane {

// Four corners named after the corners of the source rectangle they stand for, not after
// where they lie: a shadow falling forward has its top corners below its bottom ones.
struct Quadrilateral {
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomLeft;
    QPointF bottomRight;
};

bool operator==(const Quadrilateral& a, const Quadrilateral& b);
inline bool operator!=(const Quadrilateral& a, const Quadrilateral& b) {
    return !(a == b);
}

// Handle ids of a quadrilateral: corners, then the midpoints of the sides. The Shadow
// control's grab points carry the same numbers.
enum QuadrilateralHandle {
    TopRightCorner = 16,
    TopLeftCorner = 17,
    BottomLeftCorner = 18,
    BottomRightCorner = 19,
    RightSide = 20,
    LeftSide = 21,
    BottomSide = 22,
    TopSide = 23,
};

struct QuadrilateralDrag {
    int handle = 0;
    QPointF position;
};

// The outline: topLeft, topRight, bottomRight, bottomLeft.
QPolygonF quadPolygon(const Quadrilateral& quad);

// The five drag policies. Each starts from a copy of the input, changes only the corners
// its rule names and never lets a non-finite corner out: a drag that would produce one
// leaves the quadrilateral as it was.
struct NullConstrainer {
    static Quadrilateral Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag);
};
// A side slides along its two neighbouring edges; corners do not move.
struct SideDragNormalDirectionOnlyConstrainer {
    static Quadrilateral Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag);
};
// A corner scales the whole shape about the opposite corner.
struct AspectRatioConstrainerWithCorner {
    static Quadrilateral Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag);
};
// A corner moves along whichever of its two edges the drag follows more.
struct PredominantDirectionConstrainer {
    static Quadrilateral Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag);
};
// As the predominant direction, and the far end of the chosen edge moves the other way.
struct BothEndsGetLongerConstrainer {
    static Quadrilateral Constrain(const Quadrilateral& quad, const QuadrilateralDrag& drag);
};

struct ConstrainedDragQuadrilateralInterface {
    virtual Quadrilateral DragHandle(const QuadrilateralDrag& drag) = 0;
    virtual Quadrilateral CurrentQuadrilateral() const = 0;

protected:
    ~ConstrainedDragQuadrilateralInterface() = default;
};

template <class Constrainer>
class ConstrainedDragQuadrilateral final : public ConstrainedDragQuadrilateralInterface {
public:
    explicit ConstrainedDragQuadrilateral(const Quadrilateral& quad) : m_quad(quad) {}
    // A second drag starts from the result of the first.
    Quadrilateral DragHandle(const QuadrilateralDrag& drag) override {
        m_quad = Constrainer::Constrain(m_quad, drag);
        return m_quad;
    }
    Quadrilateral CurrentQuadrilateral() const override { return m_quad; }

private:
    Quadrilateral m_quad;
};

extern template class ConstrainedDragQuadrilateral<NullConstrainer>;
extern template class ConstrainedDragQuadrilateral<SideDragNormalDirectionOnlyConstrainer>;
extern template class ConstrainedDragQuadrilateral<AspectRatioConstrainerWithCorner>;
extern template class ConstrainedDragQuadrilateral<PredominantDirectionConstrainer>;
extern template class ConstrainedDragQuadrilateral<BothEndsGetLongerConstrainer>;

} // namespace lustrane
