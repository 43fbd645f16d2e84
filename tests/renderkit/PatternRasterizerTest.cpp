#include "renderkit/PatternRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace lustrane;
using namespace lustrane::LustraneRasterize;

namespace {

// Records every call; a pixel drawn twice shows up as a count of 2.
struct Recorder final : IDrawPixel {
    std::map<std::pair<int, int>, int> count;
    std::map<std::pair<int, int>, double> coverage;
    void draw(int x, int y, double c) override {
        ++count[{x, y}];
        coverage[{x, y}] += c;
    }
    int n(int x, int y) const {
        const auto it = count.find({x, y});
        return it == count.end() ? 0 : it->second;
    }
    double cov(int x, int y) const {
        const auto it = coverage.find({x, y});
        return it == coverage.end() ? 0.0 : it->second;
    }
    double total() const {
        double s = 0;
        for (const auto& kv : coverage)
            s += kv.second;
        return s;
    }
};

struct ConstantDisplacement final : IPerturb2D {
    Point displacementAt(int, int) const override { return {0.0, 0.0}; }
    double maxDisplacement() const override { return 0.0; }
};

// Clockwise on screen (y downwards): the inside is on the right of each edge.
Polygon polygonOf(const std::vector<Point>& points) {
    Polygon p;
    for (std::size_t i = 0; i < points.size(); ++i)
        p.push_back(PolygonEdge::between(points[i], points[(i + 1) % points.size()]));
    return p;
}

const Rect kClip(-1000, -1000, 1000, 1000);

} // namespace

TEST(PatternRasterizer, PolygonCoverageMatchesPointInPolygonAndArea) {
    const std::vector<Point> pts = {{10.3, 5.1}, {80.7, 20.2}, {70.1, 90.9}, {5.5, 60.25}};
    Recorder r;
    fillPerturbedPolygon(r, kClip, polygonOf(pts), NullPerturber(), 1e-9, false, Rect());
    double area = 0, perimeter = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    area = std::fabs(area) / 2;
    int inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            bool in = true;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Point& a = pts[i];
                const Point& b = pts[(i + 1) % pts.size()];
                in = in && (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) > 0;
            }
            inside += in;
            const auto it = r.count.find({x, y});
            ASSERT_EQ(it != r.count.end(), in) << x << "," << y;
        }
    EXPECT_NEAR(inside, area, perimeter / 2);
    EXPECT_NEAR(r.total(), area, perimeter / 2);

    // Fewer than three edges draw nothing.
    Recorder none;
    Polygon two = polygonOf(pts);
    two.resize(2);
    fillPerturbedPolygon(none, kClip, two, NullPerturber(), 1.0, false, Rect());
    EXPECT_TRUE(none.count.empty());
}

TEST(PatternRasterizer, DiscCoverageMatchesTheExactIntegral) {
    // With edge width 1 the coverage is clamp(r − d, 0, 1): its integral over the plane is
    // π(r − 1)² + 2π ∫ (r − ρ) ρ dρ over r − 1 … r.
    for (double r : {12.0, 40.5}) {
        Recorder rec;
        drawPerturbedDisc(rec, kClip, {100.37, 50.81}, r, NullPerturber(), 1.0, false, Rect());
        const double a = r - 1;
        auto primitive = [&](double rho) { return r * rho * rho / 2 - rho * rho * rho / 3; };
        const double exact = M_PI * a * a + 2 * M_PI * (primitive(r) - primitive(a));
        EXPECT_NEAR(rec.total(), exact, exact * 0.005) << r;
        for (const auto& kv : rec.count)
            ASSERT_EQ(kv.second, 1);
    }
    // Strict: a pixel exactly at the radius is not drawn.
    Recorder rim;
    drawPerturbedDisc(rim, kClip, {0, 0}, 5, NullPerturber(), 1.0, false, Rect());
    EXPECT_EQ(unsigned(rim.n(5, 0)), 0u);
    EXPECT_EQ(unsigned(rim.n(4, 0)), 1u);
}

TEST(PatternRasterizer, RibbonQuadsCoverAPixelOnASharedRungOnce) {
    // Travelling downwards, the left point lies at larger x. The middle rung is slanted through
    // lattice points (0, 14), (15, 12), (30, 10).
    std::vector<RibbonSection<uchar>> ribbon(3);
    ribbon[0].left = {30, 0};
    ribbon[0].right = {0, 0};
    ribbon[1].left = {30, 10};
    ribbon[1].right = {0, 14};
    ribbon[2].left = {30, 20};
    ribbon[2].right = {0, 20};
    Recorder r;
    drawPerturbedQuads8(r, kClip, ribbon, 1e-9, false, Rect());
    for (const auto& kv : r.count)
        ASSERT_EQ(kv.second, 1) << kv.first.first << "," << kv.first.second;
    for (int y = 0; y < 20; ++y)
        for (int x = 1; x < 30; ++x) {
            ASSERT_EQ(r.n(x, y), 1) << x << "," << y;
            ASSERT_EQ(r.cov(x, y), 1.0);
        }
    EXPECT_EQ(unsigned(r.n(15, 20)), 0u); // the last far rung is exclusive
    // Pixels between the rungs on a rail are drawn with coverage 0.
    EXPECT_EQ(r.n(0, 5), 1);
    EXPECT_EQ(r.cov(0, 5), 0.0);

    // One section draws nothing; a one-point polyline neither.
    Recorder none;
    drawPerturbedQuads8(none, kClip, {ribbon[0]}, 1.0, false, Rect());
    drawPerturbedPolyline(none, kClip, {StripePoint{5, 5, 3}}, 1.0, false, Rect());
    EXPECT_TRUE(none.count.empty());
}

TEST(PatternRasterizer, WrapModeDrawsAcrossTheTileAndOnlyInsideTheClip) {
    const Rect tile(0, 0, 100, 50);
    Recorder r;
    drawPerturbedDisc(r, tile, {0.0, 25.0}, 5, NullPerturber(), 1.0, true, tile);
    EXPECT_EQ(unsigned(r.n(2, 25)), 1u);
    EXPECT_EQ(unsigned(r.n(98, 25)), 1u);
    for (const auto& kv : r.count)
        ASSERT_TRUE(tile.contains({kv.first.first, kv.first.second}));
    // A clip smaller than the tile drops the wrapped pixels outside it.
    Recorder clipped;
    drawPerturbedDisc(clipped, Rect(0, 0, 50, 50), {0.0, 25.0}, 5, NullPerturber(), 1.0, true, tile);
    EXPECT_EQ(unsigned(clipped.n(98, 25)), 0u);
    EXPECT_EQ(unsigned(clipped.n(2, 25)), 1u);

    // A polyline crossing the tile's right edge is drawn whole on both sides.
    Recorder line;
    drawPerturbedPolyline(line, tile, {{90, 10, 2}, {110, 10, 2}}, 1.0, true, tile);
    EXPECT_GT(line.cov(95, 10), 0.99);
    EXPECT_GT(line.cov(5, 10), 0.99);
}

TEST(PatternRasterizer, DisplacedPolygonCapsTheDistance) {
    Recorder r;
    fillDisplacedPolygon(r, kClip, polygonOf({{0, 0}, {300, 0}, {300, 300}, {0, 300}}), ConstantDisplacement(),
                         400.0, false, Rect());
    EXPECT_DOUBLE_EQ(r.cov(150, 150), 0.25);
    EXPECT_NEAR(r.cov(50, 150), 50.0 / 400, 1e-12);
}

TEST(PatternRasterizer, SegmentQuadsCompositeTheSectionColour) {
    Image<uchar> image(PixelFormat::rgb(true), Rect(0, 0, 40, 40));
    image.fillRect(0, image.bounds());
    std::vector<RibbonSection<uchar>> ribbon(2);
    Pixel<uchar> red(PixelFormat::rgb(true));
    red[0] = 200;
    red[1] = 10;
    red[2] = 20;
    red[3] = 255;
    ribbon[0] = {{30, 5}, {10, 5}, red};
    ribbon[1] = {{30, 35}, {10, 35}, red};
    drawSegmentQuads8(image, ribbon, 2.0, false, Rect());
    const uchar* centre = image.pixelPtr(20, 20);
    EXPECT_EQ(centre[0], 200);
    EXPECT_EQ(centre[3], 255);
    // One pixel inside the rail: half coverage, so alpha 128 over transparent.
    EXPECT_EQ(image.pixelPtr(29, 20)[3], 128);
    EXPECT_EQ(image.pixelPtr(29, 20)[0], 200);
    // On the rail (r = 0) and outside the quad nothing is touched.
    EXPECT_EQ(image.pixelPtr(30, 20)[3], 0);
    EXPECT_EQ(image.pixelPtr(20, 35)[3], 0);
}

TEST(PatternRasterizer, VeinStampsKeepTheMaximum) {
    SingleChannelImage<float> canvas(Rect(0, 0, 30, 30));
    canvas.fill(0.0f);
    drawVeinDisc(canvas, {10, 10}, 0.5, 1.0f, false, Rect());
    EXPECT_FLOAT_EQ(canvas.at(10, 10), 0.5f);
    drawVeinSegment(canvas, {5, 20}, 3, {25, 20}, 3, 0.8f, false, Rect());
    EXPECT_FLOAT_EQ(canvas.at(15, 20), 0.8f);
    EXPECT_FLOAT_EQ(canvas.at(15, 23), 0.0f); // on the soft edge
    drawVeinSegment(canvas, {5, 20}, 3, {25, 20}, 3, 0.3f, false, Rect());
    EXPECT_FLOAT_EQ(canvas.at(15, 20), 0.8f);
}
