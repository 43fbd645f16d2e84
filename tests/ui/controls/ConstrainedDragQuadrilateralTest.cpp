/*
 * Feeds drags of a corner or side to the constraint policies and compares the four corners that
 * come back. Most of the work goes through a table whose rows pair a policy, wrapped as a plain
 * function, with a starting shape, a drag and the expected shape. Further tests check ids that are
 * no handle, degenerate shapes with extreme mouse points, and the stateful wrapper, which keeps
 * the result of the last drag. The policies themselves are called on a fresh object per drag, so
 * rows can be reordered or added freely.
 */
#include "ui/inpreview/ConstrainedDragQuadrilateral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace lustrane {

// Failure messages print shapes through this. It stands outside the unnamed namespace so that
// GoogleTest can find it by argument-dependent lookup when an EXPECT_EQ on two shapes fails.
std::ostream& operator<<(std::ostream& os, const Quadrilateral& q) {
    auto p = [&](QPointF x) { os << "(" << x.x() << ", " << x.y() << ")"; };
    os << "tl ";
    p(q.topLeft);
    os << " tr ";
    p(q.topRight);
    os << " bl ";
    p(q.bottomLeft);
    os << " br ";
    p(q.bottomRight);
    return os;
}

namespace {

// A 100 x 50 rectangle at (10, 20).
const Quadrilateral kRect{{10, 20}, {110, 20}, {10, 70}, {110, 70}};
// Braced shapes list top left, top right, bottom left, bottom right, so the last two do not follow
// the outline. The square's diagonals run at 45 degrees, which keeps the projections below in
// whole numbers.
const Quadrilateral kSquare{{0, 0}, {10, 0}, {0, 10}, {10, 10}};
// Corners named as the source rectangle's, lying upside down (a shadow falling forward).
const Quadrilateral kFlipped{{8, 372}, {113, 373}, {0, 200}, {100, 200}};

using Policy = std::function<Quadrilateral(const Quadrilateral&, const QuadrilateralDrag&)>;

// Erases the policy's type so that different classes fit in one array. A new C is made for each
// call, so C must be default constructible and can carry nothing from one drag to the next.
template <class C> Policy policy() {
    return [](const Quadrilateral& q, const QuadrilateralDrag& d) { return C().Constrain(q, d); };
}

bool near(const Quadrilateral& a, const Quadrilateral& b, double eps = 1e-9) {
    auto close = [&](QPointF p, QPointF q) {
        // A NaN coordinate makes the comparison false, so a broken result cannot pass as near. The
        // limit applies to x and y separately, not to the distance.
        return std::abs(p.x() - q.x()) <= eps && std::abs(p.y() - q.y()) <= eps;
    };
    return close(a.topLeft, b.topLeft) && close(a.topRight, b.topRight) &&
           close(a.bottomLeft, b.bottomLeft) && close(a.bottomRight, b.bottomRight);
}

bool finite(const Quadrilateral& q) {
    for (QPointF p : {q.topLeft, q.topRight, q.bottomLeft, q.bottomRight})
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    return true;
}

struct Case {
    const char* what;
    Policy constrain;
    Quadrilateral input;
    QuadrilateralDrag drag;
    Quadrilateral expected;
};

// A dragged side is placed by its midpoint: the right side of kRect has its midpoint at (110, 45),
// so a mouse at (130, 50) shifts both ends by (20, 5). Sliding instead reads one mouse coordinate
// and keeps the ends on the neighbouring edges: with the slanted edges, y = 5 is halfway up,
// giving x = -5 and x = 15. If the side is already level with its opposite, those edges give no
// direction and the shape stays put.
TEST(ConstrainedDragQuadrilateralTest, EachPolicyMovesWhatItsRuleNames) {
    // Scaling projects the mouse onto the diagonal from the fixed corner. For the square's top
    // left the diagonal is (-10, -10); a mouse at (-5, 5) lies (-15, -5) from the anchor, so the
    // factor is (150 + 50) / 200 = 1 and nothing moves. At (5, 15) the products cancel to 0 and
    // the shape collapses; past the anchor the factor turns negative and mirrors it. With both
    // ends, a move of -2 along the top puts the other end at 10 + 2 = 12.
    const Case cases[] = {
        // Free move: the corner is the mouse point, a side keeps length and direction.
        {"free corner",
         policy<NullConstrainer>(),
         kRect,
         {TopLeftCorner, {3.25, -7.5}},
         {{3.25, -7.5}, {110, 20}, {10, 70}, {110, 70}}},
        {"free right side",
         policy<NullConstrainer>(),
         kRect,
         {RightSide, {130, 50}},
         {{10, 20}, {130, 25}, {10, 70}, {130, 75}}},
        {"free top side of the flipped shape",
         policy<NullConstrainer>(),
         kFlipped,
         {TopSide, {60.5, 372.5}},
         {{8, 372}, {113, 373}, {0, 200}, {100, 200}}},
        // Side slide: only one coordinate of the mouse counts.
        {"slide right side",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         kRect,
         {RightSide, {60, 999}},
         {{10, 20}, {60, 20}, {10, 70}, {60, 70}}},
        {"slide left side",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         kRect,
         {LeftSide, {-90, 0}},
         {{-90, 20}, {110, 20}, {-90, 70}, {110, 70}}},
        {"slide bottom side",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         kRect,
         {BottomSide, {0, 120}},
         {{10, 20}, {110, 20}, {10, 120}, {110, 120}}},
        {"slide top side along slanted edges",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         {{0, 0}, {10, 0}, {-10, 10}, {20, 10}},
         {TopSide, {5, 5}},
         {{-5, 5}, {15, 5}, {-10, 10}, {20, 10}}},
        {"slide onto the opposite side collapses",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         kRect,
         {RightSide, {10, 40}},
         {{10, 20}, {10, 20}, {10, 70}, {10, 70}}},
        {"slide of a side level with its opposite",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         {{0, 0}, {0, 0}, {0, 10}, {0, 10}},
         {RightSide, {50, 5}},
         {{0, 0}, {0, 0}, {0, 10}, {0, 10}}},
        {"slide ignores corners",
         policy<SideDragNormalDirectionOnlyConstrainer>(),
         kRect,
         {TopLeftCorner, {0, 0}},
         kRect},
        // Uniform scaling about the opposite corner.
        {"scale bottom right by two",
         policy<AspectRatioConstrainerWithCorner>(),
         kRect,
         {BottomRightCorner, {210, 120}},
         {{10, 20}, {210, 20}, {10, 120}, {210, 120}}},
        {"scale with the mouse off the diagonal",
         policy<AspectRatioConstrainerWithCorner>(),
         kSquare,
         {TopLeftCorner, {-5, 5}},
         kSquare},
        {"scale with the mouse on the perpendicular collapses",
         policy<AspectRatioConstrainerWithCorner>(),
         kSquare,
         {TopLeftCorner, {5, 15}},
         {{10, 10}, {10, 10}, {10, 10}, {10, 10}}},
        {"scale mirrors through the anchor",
         policy<AspectRatioConstrainerWithCorner>(),
         kSquare,
         {TopRightCorner, {-10, 20}},
         {{0, 20}, {-10, 20}, {0, 10}, {-10, 10}}},
        {"scale a corner lying on its anchor",
         policy<AspectRatioConstrainerWithCorner>(),
         {{5, 5}, {10, 0}, {0, 10}, {5, 5}},
         {TopLeftCorner, {8, 3}},
         {{8, 5}, {10, 0}, {0, 10}, {5, 5}}},
        {"scale moves a side freely",
         policy<AspectRatioConstrainerWithCorner>(),
         kRect,
         {LeftSide, {0, 45}},
         {{0, 20}, {110, 20}, {0, 70}, {110, 70}}},
        // Predominant direction: along the edge the drag follows more; a tie takes the second.
        {"predominant along the top side",
         policy<PredominantDirectionConstrainer>(),
         kSquare,
         {TopLeftCorner, {4, 1}},
         {{4, 0}, {10, 0}, {0, 10}, {10, 10}}},
        {"predominant tie at top left goes down the left side",
         policy<PredominantDirectionConstrainer>(),
         kSquare,
         {TopLeftCorner, {3, 3}},
         {{0, 3}, {10, 0}, {0, 10}, {10, 10}}},
        {"predominant tie at top right goes down the right side",
         policy<PredominantDirectionConstrainer>(),
         kSquare,
         {TopRightCorner, {13, 3}},
         {{0, 0}, {10, 3}, {0, 10}, {10, 10}}},
        {"predominant tie at bottom left goes along the bottom",
         policy<PredominantDirectionConstrainer>(),
         kSquare,
         {BottomLeftCorner, {3, 7}},
         {{0, 0}, {10, 0}, {3, 10}, {10, 10}}},
        {"predominant tie at bottom right goes along the bottom",
         policy<PredominantDirectionConstrainer>(),
         kSquare,
         {BottomRightCorner, {7, 7}},
         {{0, 0}, {10, 0}, {0, 10}, {7, 10}}},
        {"predominant beside an edge of length zero",
         policy<PredominantDirectionConstrainer>(),
         {{0, 0}, {0, 0}, {0, 10}, {10, 10}},
         {TopLeftCorner, {5, 2}},
         {{0, 2}, {0, 0}, {0, 10}, {10, 10}}},
        // Both ends: the chosen edge keeps its midpoint.
        {"both ends longer along the top",
         policy<BothEndsGetLongerConstrainer>(),
         kSquare,
         {TopLeftCorner, {-2, 1}},
         {{-2, 0}, {12, 0}, {0, 10}, {10, 10}}},
        {"both ends shorter down the right",
         policy<BothEndsGetLongerConstrainer>(),
         kSquare,
         {BottomRightCorner, {10, 8}},
         {{0, 0}, {10, 2}, {0, 10}, {10, 8}}},
        {"both ends moves a side freely",
         policy<BothEndsGetLongerConstrainer>(),
         kSquare,
         {BottomSide, {5, 20}},
         {{0, 0}, {10, 0}, {0, 20}, {10, 20}}},
    };
    for (const Case& c : cases) {
        // The policy returns a new shape and the row's input stays as it was. The label is printed
        // on failure because the rows share one check.
        const Quadrilateral got = c.constrain(c.input, c.drag);
        EXPECT_TRUE(near(c.expected, got)) << c.what << "\n  got " << got << "\n  want " << c.expected;
    }
}

TEST(ConstrainedDragQuadrilateralTest, FreeCornerIsTheMousePointBitForBit) {
    const QPointF m(0.1 + 0.2, 1.0 / 3.0);
    EXPECT_EQ(m, NullConstrainer().Constrain(kRect, {BottomLeftCorner, m}).bottomLeft);
}

TEST(ConstrainedDragQuadrilateralTest, ScalingKeepsARectangleAndItsAspect) {
    // The mouse is off the diagonal on purpose. Its offset from the anchor (110, 70) is (-53,
    // -30), so the factor is (5300 + 1500) / 12500 = 0.544 and the sides become 54.4 and 27.2,
    // still 2 to 1.
    const Quadrilateral q = AspectRatioConstrainerWithCorner().Constrain(kRect, {TopLeftCorner, {57, 40}});
    EXPECT_DOUBLE_EQ(q.topLeft.y(), q.topRight.y());
    EXPECT_DOUBLE_EQ(q.topLeft.x(), q.bottomLeft.x());
    EXPECT_EQ(kRect.bottomRight, q.bottomRight);
    EXPECT_NEAR(2.0, (q.bottomRight.x() - q.topLeft.x()) / (q.bottomRight.y() - q.topLeft.y()), 1e-12);
}

TEST(ConstrainedDragQuadrilateralTest, IdsOutsideTheHandlesChangeNothing) {
    const Policy all[] = {policy<NullConstrainer>(), policy<SideDragNormalDirectionOnlyConstrainer>(),
                          policy<AspectRatioConstrainerWithCorner>(),
                          policy<PredominantDirectionConstrainer>(), policy<BothEndsGetLongerConstrainer>()};
    // The drag point lies far from kRect, so an id wrongly taken for a corner or side would
    // visibly change the shape.
    for (const Policy& p : all)
        for (int id : {0, 15, 24, -1})
            EXPECT_EQ(kRect, p(kRect, {id, {500, 500}})) << id;
}

// Degenerate shapes and wild drags: three corners on a line, a side of length zero, a
// drag onto another handle, all corners on one point, drags far outside the image.
TEST(ConstrainedDragQuadrilateralTest, NoPolicyLetsANonFinitePointOut) {
    const Policy all[] = {policy<NullConstrainer>(), policy<SideDragNormalDirectionOnlyConstrainer>(),
                          policy<AspectRatioConstrainerWithCorner>(),
                          policy<PredominantDirectionConstrainer>(), policy<BothEndsGetLongerConstrainer>()};
    const Quadrilateral shapes[] = {
        kRect,
        kFlipped,
        {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, // three corners on a line
        {{0, 0}, {0, 0}, {0, 10}, {10, 10}}, // top side of length zero
        {{3, 3}, {3, 3}, {3, 3}, {3, 3}},    // a point
        {{0, 0}, {10, 0}, {0, 0}, {10, 0}},  // flat
    };
    // Multiplying this by an edge of length 10 already overflows to infinity, and adding two such
    // products of opposite sign gives NaN. Large finite drags therefore test the arithmetic inside
    // a policy, not just its input.
    const double huge = std::numeric_limits<double>::max();
    // With these as mouse coordinates, even the free policy cannot simply copy the point into the
    // corner, since the result must still be finite.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QPointF drags[] = {{0, 0},        {10, 10}, {1e9, -1e9}, {-1e300, 1e300}, {huge, huge},
                             {-huge, huge}, {inf, 0}, {0, nan},    {3, 3},          {5, 0}};
    // Runs every policy with every shape, handle and drag. The ids are walked as integers, so a
    // handle numbered outside TopRightCorner to TopSide would be left out without any failure.
    for (const Policy& p : all)
        for (const Quadrilateral& shape : shapes)
            for (int id = TopRightCorner; id <= TopSide; ++id)
                for (QPointF m : drags) {
                    const Quadrilateral q = p(shape, {id, m});
                    EXPECT_TRUE(finite(q)) << "handle " << id << " to (" << m.x() << ", " << m.y() << ") on "
                                           << shape << " gave " << q;
                }
}

TEST(ConstrainedDragQuadrilateralTest, ASecondDragStartsFromTheFirst) {
    ConstrainedDragQuadrilateral<NullConstrainer> quad(kSquare);
    quad.DragHandle({RightSide, {20, 5}});
    // The side is 10 tall and centred on the mouse, so y = 15 puts its ends at 10 and 20. The
    // value returned by the drag must also be the one the object then reports as current.
    const Quadrilateral second = quad.DragHandle({RightSide, {20, 15}});
    EXPECT_EQ(QPointF(20, 10), second.topRight);
    EXPECT_EQ(second, quad.CurrentQuadrilateral());
    ConstrainedDragQuadrilateral<BothEndsGetLongerConstrainer> longer(kSquare);
    longer.DragHandle({TopLeftCorner, {-1, 0}});
    EXPECT_EQ(QPointF(-2, 0), longer.DragHandle({TopLeftCorner, {-2, 0}}).topLeft);
    EXPECT_EQ(QPointF(12, 0), longer.CurrentQuadrilateral().topRight);
    // The polygon goes round the outline, so bottom right comes before bottom left, unlike in
    // Quadrilateral. Keeping the struct's order would draw a crossed bow tie.
    EXPECT_EQ(QPolygonF({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), quadPolygon(kSquare));
}

} // namespace
} // namespace lustrane
