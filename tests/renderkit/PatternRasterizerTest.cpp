#include "renderkit/raster/PatternRasterizer.h"

#include "renderkit/raster/Line2D.h"
#include "renderkit/raster/PixelOver.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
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
    fillDisplacedPolygon(r, kClip, polygonOf({{0, 0}, {300, 0}, {300, 300}, {0, 300}}),
                         ConstantDisplacement(), 400.0, false, Rect());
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

// Zero or NaN would divide the rail distance by nothing; like a negative width they give a hard edge.
TEST(PatternRasterizer, SegmentQuadsWithoutASoftEdgeAreHard) {
    for (double edgeWidth : {0.0, std::nan(""), -1.0}) {
        SCOPED_TRACE(edgeWidth);
        Image<uchar> image(PixelFormat::rgb(true), Rect(0, 0, 40, 40));
        image.fillRect(0, image.bounds());
        std::vector<RibbonSection<uchar>> ribbon(2);
        Pixel<uchar> grey(PixelFormat::rgb(true));
        grey.fill(90);
        *grey.alphaSample() = 200;
        ribbon[0] = {{30, 5}, {10, 5}, grey};
        ribbon[1] = {{30, 35}, {10, 35}, grey};
        drawSegmentQuads8(image, ribbon, edgeWidth, false, Rect());
        EXPECT_EQ(image.pixelPtr(29, 20)[3], 200);
        EXPECT_EQ(image.pixelPtr(11, 6)[3], 200);
        EXPECT_EQ(image.pixelPtr(30, 20)[3], 0);
    }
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

namespace {

// The segment quads pixel by pixel over each quad's whole box, the plain form of the rule the
// row-wise rasteriser must reproduce exactly.
template <class T>
void segmentQuadsByBox(Image<T>& destination, const std::vector<RibbonSection<T>>& ribbon, double edgeWidth,
                       bool wrap, const Rect& tile) {
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = destination.format;
    const Rect clip = destination.bounds();
    Line2D previousFar;
    for (std::size_t k = 1; k < ribbon.size(); ++k) {
        const Point L0 = ribbon[k - 1].left, R0 = ribbon[k - 1].right;
        const Point R1 = ribbon[k].right, L1 = ribbon[k].left;
        Line2D nearRung = Line2D::throughPoints(L0, R0);
        if (k > 1) {
            nearRung = previousFar;
            nearRung.reverse();
        }
        const Line2D rightRail = Line2D::throughPoints(R0, R1);
        const Line2D farRung = Line2D::throughPoints(R1, L1);
        const Line2D leftRail = Line2D::throughPoints(L1, L0);
        previousFar = farRung;
        // A NaN corner fails every test of its two lines: the quad draws nothing (and has no box).
        bool finite = true;
        for (const Point* q : {&L0, &R0, &R1, &L1})
            finite = finite && std::isfinite(q->x) && std::isfinite(q->y);
        if (!finite)
            continue;
        Rect box = boundingRectOfQuad(L0, R0, L1, R1);
        box.right += 1;
        box.bottom += 1;
        if (!wrap)
            box.intersect(clip);
        if (box.isEmpty() || (wrap && tile.isEmpty()))
            continue;
        const Pixel<T>& colour = ribbon[k - 1].colour;
        const double alpha = colour.format.hasAlpha ? double(*colour.alphaSample()) : full;
        T top[Pixel<T>::kMaxSamples] = {};
        for (int i = 0; i < std::min(f.colourChannels, colour.format.colourChannels); ++i)
            top[f.colourStart() + i] = colour.colorSamples()[i];
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                int X = x, Y = y;
                if (wrap) {
                    X = tile.left + positiveModulo(x - tile.left, tile.width());
                    Y = tile.top + positiveModulo(y - tile.top, tile.height());
                    if (X < clip.left || X >= clip.right || Y < clip.top || Y >= clip.bottom)
                        continue;
                }
                const Point p(x, y);
                if (!(nearRung.distanceAgainstNormal(p) >= 0.0) || !(farRung.distanceAgainstNormal(p) > 0.0))
                    continue;
                const double r =
                    std::min(leftRail.distanceAgainstNormal(p), rightRail.distanceAgainstNormal(p));
                if (!(r > 0.0))
                    continue;
                const double coverage = std::min(r, edgeWidth) / edgeWidth;
                const auto a = static_cast<std::int32_t>(std::clamp(alpha * coverage + 0.5, 0.0, full));
                compositePixelOver(top, a, destination.pixelPtr(X, Y), f);
            }
    }
}

// A wandering strand: steps of any length (zero too), sharp turns, widths under a pixel, and on
// request every point on the half-pixel grid so that pixels fall exactly on the lines.
template <class T>
std::vector<RibbonSection<T>> randomRibbon(std::mt19937& random, const Rect& area,
                                           const PixelFormat& colourFormat, bool onGrid) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 1 + int(unit(random) * 14);
    Point p(area.left + unit(random) * area.width(), area.top + unit(random) * area.height());
    double angle = unit(random) * 6.2832;
    std::vector<RibbonSection<T>> ribbon(std::size_t(n), RibbonSection<T>{{}, {}, Pixel<T>(colourFormat)});
    for (auto& section : ribbon) {
        double step = unit(random) < 0.1 ? 0.0 : unit(random) * 4.0;
        angle += unit(random) < 0.15 ? 3.0 * (unit(random) - 0.5) : 0.4 * (unit(random) - 0.5);
        double halfWidth = unit(random) < 0.2 ? unit(random) * 0.5 : unit(random) * 5.0;
        if (onGrid && unit(random) < 0.5) {
            // Square to the axes: rail distances on the half-pixel grid.
            angle = std::floor(unit(random) * 4.0) * 1.5707963267948966;
            step = std::floor(step);
            halfWidth = std::ceil(halfWidth * 2.0) / 2.0;
        }
        p = p + Point(std::cos(angle), std::sin(angle)) * step;
        const Point normal(std::sin(angle), -std::cos(angle));
        section.left = p + normal * halfWidth;
        section.right = p - normal * halfWidth;
        if (onGrid) {
            for (Point* q : {&section.left, &section.right})
                *q = Point(std::round(q->x * 2.0) / 2.0, std::round(q->y * 2.0) / 2.0);
        }
        for (int i = 0; i < colourFormat.totalChannels; ++i)
            section.colour[i] = static_cast<T>(unit(random) * (SampleTraits<T>::full + 1) * 0.9999);
        if (colourFormat.hasAlpha && unit(random) < 0.3)
            *section.colour.alphaSample() = static_cast<T>(SampleTraits<T>::full);
    }
    return ribbon;
}

template <class T> void randomFill(std::mt19937& random, Image<T>& image) {
    std::uniform_int_distribution<int> sample(0, SampleTraits<T>::full);
    for (int y = image.bounds().top; y < image.bounds().bottom; ++y)
        for (int x = image.bounds().left; x < image.bounds().right; ++x)
            for (int c = 0; c < image.format.totalChannels; ++c)
                image.pixelPtr(x, y)[c] =
                    static_cast<T>(sample(random) < SampleTraits<T>::full / 3 ? 0 : sample(random));
}

template <class T> bool patternRasterizerSameSamples(const Image<T>& a, const Image<T>& b) {
    const std::size_t bytes = std::size_t(a.width()) * a.pixelStride * sizeof(T);
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        if (std::memcmp(a.rowPtr(y), b.rowPtr(y), bytes) != 0)
            return false;
    return true;
}

// Draws with the lanes of a processor level at most, restoring the level afterwards.
struct LaneMode {
    simd::CpuLevel level;
    const char* name;
};
const LaneMode kLaneModes[] = {{simd::CpuLevel::Avx512, "vector lanes"},
                               {simd::CpuLevel::Avx2, "vector lanes, 16 registers"},
                               {simd::CpuLevel::Plain, "plain"}};

struct VectorLanes {
    explicit VectorLanes(const LaneMode& mode) : cap(mode.level) {}
    simd::CpuLevelCap cap;
};

PixelFormat alphaFirst(PixelFormat f) {
    f.alphaLast = 0;
    return f;
}

template <class T> void expectSegmentQuadsMatchTheBoxWalk(const LaneMode& mode) {
    const VectorLanes lanes(mode);
    std::mt19937 random(7);
    const PixelFormat cmykAlpha = PixelFormat::make(PixelFormat::kModeCMYK, 4, true);
    const PixelFormat grayAlpha = PixelFormat::make(PixelFormat::kModeGray, 1, true);
    const PixelFormat gray = PixelFormat::make(PixelFormat::kModeGray, 1, false);
    struct Case {
        PixelFormat destination;
        PixelFormat colour;
        bool wrap;
        Rect bounds;
        Rect tile;
    } cases[] = {
        {PixelFormat::rgb(true), PixelFormat::rgb(true), false, Rect(0, 0, 48, 36), Rect()},
        {PixelFormat::rgb(true), PixelFormat::rgb(true), false, Rect(-7, 5, 30, 29), Rect()},
        {alphaFirst(PixelFormat::rgb(true)), alphaFirst(PixelFormat::rgb(true)), false, Rect(0, 0, 40, 40),
         Rect()},
        {PixelFormat::rgb(true), PixelFormat::rgb(false), false, Rect(0, 0, 40, 40), Rect()},
        {PixelFormat::rgb(false), PixelFormat::rgb(true), false, Rect(0, 0, 40, 40), Rect()},
        {cmykAlpha, cmykAlpha, false, Rect(0, 0, 40, 40), Rect()},
        {grayAlpha, grayAlpha, false, Rect(0, 0, 40, 40), Rect()},
        {gray, grayAlpha, false, Rect(0, 0, 40, 40), Rect()},
        {PixelFormat::rgb(true), grayAlpha, false, Rect(0, 0, 40, 40), Rect()},
        {PixelFormat::rgb(true), PixelFormat::rgb(true), true, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30)},
        {PixelFormat::rgb(true), PixelFormat::rgb(true), true, Rect(10, 4, 30, 25), Rect(3, 2, 35, 29)},
        {cmykAlpha, cmykAlpha, true, Rect(0, 0, 13, 11), Rect(0, 0, 13, 11)},
        {PixelFormat::rgb(true), PixelFormat::rgb(true), true, Rect(0, 0, 20, 20), Rect()},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(testing::Message() << c.destination.mode << " " << c.destination.colourChannels
                                            << " " << c.wrap << " " << round);
            Image<T> fast(c.destination, c.bounds), oracle(c.destination, c.bounds);
            randomFill(random, fast);
            oracle.copyOverlapFrom(fast);
            const Rect area = c.bounds.inflated(6);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            for (int strand = 0; strand < 12; ++strand) {
                const auto ribbon = randomRibbon<T>(random, area, c.colour, round % 3 == 0);
                // Tenths make quotients whose reciprocal product rounds the other way.
                const double tenths[] = {0.3, 0.7, 1.1, 1.8, 2.2, 2.6, 3.0};
                double edgeWidth = unit(random) < 0.2 ? 1e-6 : 0.05 + unit(random) * 3.0;
                if (round % 3 == 0)
                    edgeWidth = tenths[int(unit(random) * 7) % 7];
                drawSegmentQuads(fast, ribbon, edgeWidth, c.wrap, c.tile);
                segmentQuadsByBox(oracle, ribbon, edgeWidth, c.wrap, c.tile);
            }
            ASSERT_TRUE(patternRasterizerSameSamples(fast, oracle));
        }
    }
}

} // namespace

// Rows are narrowed to the columns a quad can cover; every pixel must still come out as the
// whole-box walk gives it, on the lines and in every layout.
TEST(PatternRasterizer, SegmentQuadsMatchTheWholeBoxWalkOnRandomRibbons) {
    for (const LaneMode& mode : kLaneModes) {
        SCOPED_TRACE(mode.name);
        expectSegmentQuadsMatchTheBoxWalk<uchar>(mode);
        expectSegmentQuadsMatchTheBoxWalk<ushort>(mode);
    }
}

namespace {

// A hair as the fur paints it: traced with step 1 from a root, bending a little at every step,
// the ribbon's sections on the normal of the neighbouring points, fading in at the root.
template <class T>
std::vector<RibbonSection<T>> strandRibbon(std::mt19937& random, const Rect& area,
                                           const PixelFormat& colourFormat, double width, bool withNaN) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 2 + int(unit(random) * 40);
    Point p(area.left + unit(random) * area.width(), area.top + unit(random) * area.height());
    const double angle = unit(random) * 6.2832;
    Point d(std::cos(angle), std::sin(angle));
    // Now and then a tight curl, so that the rungs on its inner side cross.
    const double turn = unit(random) < 0.2 ? 0.6 * (unit(random) - 0.5) : 0.08 * (unit(random) - 0.5);
    std::vector<Point> points{p};
    for (int i = 1; i < n; ++i) {
        p = p + d;
        points.push_back(p);
        const double c = std::cos(turn), s = std::sin(turn);
        d = Point(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    Pixel<T> colour(colourFormat);
    for (int i = 0; i < colourFormat.totalChannels; ++i)
        colour[i] = static_cast<T>(unit(random) * (SampleTraits<T>::full + 1) * 0.9999);
    std::vector<RibbonSection<T>> ribbon(std::size_t(n), RibbonSection<T>{{}, {}, colour});
    for (int k = 0; k < n; ++k) {
        const Point& a = points[std::size_t(k == 0 ? 0 : k - 1)];
        const Point& b = points[std::size_t(k + 1 < n ? k + 1 : k)];
        const Point e = b - a;
        const double l = std::sqrt(e.x * e.x + e.y * e.y);
        const Point normal = Point(e.y, -e.x) / l;
        RibbonSection<T>& section = ribbon[std::size_t(k)];
        section.left = points[std::size_t(k)] + normal * (width * 0.5);
        section.right = points[std::size_t(k)] - normal * (width * 0.5);
        if (colourFormat.hasAlpha && k < 4)
            *section.colour.alphaSample() = static_cast<T>(SampleTraits<T>::full * (k + unit(random)) / 4.0);
    }
    if (withNaN) {
        RibbonSection<T>& broken = ribbon[std::size_t(unit(random) * n)];
        (unit(random) < 0.5 ? broken.left : broken.right).y = std::nan("");
    }
    return ribbon;
}

template <class T> void expectStrandsMatchTheBoxWalk(const LaneMode& mode) {
    const VectorLanes lanes(mode);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const PixelFormat cmykAlpha = PixelFormat::make(PixelFormat::kModeCMYK, 4, true);
    const PixelFormat grayAlpha = PixelFormat::make(PixelFormat::kModeGray, 1, true);
    struct Case {
        PixelFormat format;
        bool wrap;
        Rect bounds;
        Rect tile;
    } cases[] = {
        {PixelFormat::rgb(true), false, Rect(0, 0, 64, 48), Rect()},
        {PixelFormat::rgb(true), false, Rect(-20, 13, 25, 60), Rect()},
        {alphaFirst(PixelFormat::rgb(true)), false, Rect(0, 0, 64, 48), Rect()},
        {cmykAlpha, false, Rect(0, 0, 64, 48), Rect()},
        {grayAlpha, false, Rect(0, 0, 64, 48), Rect()},
        {PixelFormat::rgb(true), true, Rect(0, 0, 64, 48), Rect(0, 0, 64, 48)},
        {PixelFormat::rgb(true), true, Rect(8, 4, 40, 30), Rect(2, 1, 50, 41)},
        {cmykAlpha, true, Rect(0, 0, 30, 20), Rect(0, 0, 30, 20)},
        // Rows too long for the 8-bit layer's listed walk.
        {PixelFormat::rgb(true), false, Rect(0, 0, 8300, 24), Rect()},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message()
                         << c.format.colourChannels << " channels, wrap " << c.wrap << ", round " << round);
            Image<T> fast(c.format, c.bounds), oracle(c.format, c.bounds);
            // Half the rounds start from a clear layer, as the fur does.
            if (round % 2 == 0)
                fast.fillRect(T(0), c.bounds);
            else
                randomFill(random, fast);
            oracle.copyOverlapFrom(fast);
            for (int strand = 0; strand < 60; ++strand) {
                const double width = 1.0 + unit(random) * 7.0;
                const double softness = 0.5 + unit(random) * 2.5;
                // Roots up to a strand's length outside the layer: many strands cross its edges.
                const auto ribbon =
                    strandRibbon<T>(random, c.bounds.inflated(30), c.format, width, unit(random) < 0.05);
                drawSegmentQuads(fast, ribbon, softness, c.wrap, c.tile);
                segmentQuadsByBox(oracle, ribbon, softness, c.wrap, c.tile);
            }
            ASSERT_TRUE(patternRasterizerSameSamples(fast, oracle));
        }
    }
}

} // namespace

// Strands shaped like fur: long step-1 ribbons, gentle and tight bends, soft edges of a few pixels.
TEST(PatternRasterizer, SegmentQuadsMatchTheWholeBoxWalkOnStrands) {
    for (const LaneMode& mode : kLaneModes) {
        SCOPED_TRACE(mode.name);
        expectStrandsMatchTheBoxWalk<uchar>(mode);
        expectStrandsMatchTheBoxWalk<ushort>(mode);
    }
}

// Sections of alpha 0 (a strand's faded tip, gaps along it, a transparent source) paint nothing,
// and the quads beside them still come out as the whole-box walk gives them: a skipped quad's far
// rung is the near rung of the next.
template <class T> void expectTransparentSectionsMatchTheBoxWalk(const LaneMode& mode) {
    const VectorLanes lanes(mode);
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const PixelFormat cmykAlpha = PixelFormat::make(PixelFormat::kModeCMYK, 4, true);
    struct Case {
        PixelFormat format;
        bool wrap;
        Rect tile;
    } cases[] = {
        {PixelFormat::rgb(true), false, Rect()},
        {alphaFirst(PixelFormat::rgb(true)), false, Rect()},
        {cmykAlpha, false, Rect()},
        {PixelFormat::rgb(true), true, Rect(2, 1, 50, 41)},
    };
    enum Clear { kTip, kGaps, kAll };
    for (const Case& c : cases) {
        for (const Clear clear : {kTip, kGaps, kAll}) {
            SCOPED_TRACE(testing::Message() << c.format.colourChannels << " channels, wrap " << c.wrap
                                            << ", cleared " << int(clear));
            const Rect bounds(0, 0, 64, 48);
            Image<T> fast(c.format, bounds), oracle(c.format, bounds), before(c.format, bounds);
            randomFill(random, fast);
            oracle.copyOverlapFrom(fast);
            before.copyOverlapFrom(fast);
            for (int strand = 0; strand < 40; ++strand) {
                auto ribbon =
                    strandRibbon<T>(random, bounds.inflated(20), c.format, 1.0 + unit(random) * 6.0, false);
                const std::size_t n = ribbon.size();
                for (std::size_t k = 0; k < n; ++k) {
                    const bool cleared = clear == kAll || (clear == kTip && k + 2 >= n) ||
                                         (clear == kGaps && unit(random) < 0.3);
                    if (cleared)
                        *ribbon[k].colour.alphaSample() = T(0);
                }
                const double softness = 0.5 + unit(random) * 2.5;
                drawSegmentQuads(fast, ribbon, softness, c.wrap, c.tile);
                segmentQuadsByBox(oracle, ribbon, softness, c.wrap, c.tile);
            }
            ASSERT_TRUE(patternRasterizerSameSamples(fast, oracle));
            if (clear == kAll) {
                EXPECT_TRUE(patternRasterizerSameSamples(fast, before));
            }
        }
    }
}

TEST(PatternRasterizer, SegmentQuadsOfTransparentSectionsPaintNothing) {
    for (const LaneMode& mode : kLaneModes) {
        SCOPED_TRACE(mode.name);
        expectTransparentSectionsMatchTheBoxWalk<uchar>(mode);
        expectTransparentSectionsMatchTheBoxWalk<ushort>(mode);
    }
}

namespace {

// Hairpins whose way back runs over the way out, some quads later or hundreds later, with now and
// then a section so wide that its quads' boxes are hundreds of pixels across: a strand's quads are
// drawn in several batches, and wherever two of them share a pixel the later must come out on top.
template <class T> void expectHairpinsMatchTheBoxWalk(const LaneMode& mode) {
    const VectorLanes lanes(mode);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const PixelFormat& format : {PixelFormat::rgb(true), alphaFirst(PixelFormat::rgb(true))}) {
        const Rect bounds(-40, 10, 380, 330);
        Image<T> fast(format, bounds), oracle(format, bounds);
        fast.fillRect(T(0), bounds);
        oracle.copyOverlapFrom(fast);
        int ribbonCount = 0;
        for (const int leg : {20, 45, 100, 170, 20, 45, 100, 170}) {
            SCOPED_TRACE(testing::Message() << "leg " << leg);
            // Every other hairpin runs up or down, so that its wide sections reach far across rows.
            const bool steep = ribbonCount++ % 2 == 0;
            const double angle = steep ? 1.45 + 0.2 * unit(random) : unit(random) * 6.2832;
            // Some are fat enough that a batch fills up within a quad.
            const double gap = unit(random) * 3.0;
            const double width = ribbonCount % 3 == 0 ? 50.0 + unit(random) * 30.0 : 3.0 + unit(random) * 9.0;
            // across is the normal of the way out, as a strand's sections take it.
            const Point along(std::cos(angle), std::sin(angle)), across(along.y, -along.x);
            const Point start(bounds.left + 60 + unit(random) * 300, bounds.top + 60 + unit(random) * 200);
            std::vector<RibbonSection<T>> ribbon;
            Pixel<T> colour(format);
            for (int k = 0; k <= 2 * leg; ++k) {
                const bool back = k > leg;
                const Point p = start + along * double(back ? 2 * leg - k : k) + across * (back ? gap : 0.0);
                const double w = back && (k - leg) % 15 == 7 ? 300.0 : width;
                for (int i = 0; i < 4; ++i)
                    colour[i] = static_cast<T>(unit(random) * (SampleTraits<T>::full + 0.99));
                const Point normal = back ? across * -1.0 : across;
                ribbon.push_back({p + normal * (0.5 * w), p - normal * (0.5 * w), colour});
            }
            const double softness = 0.5 + unit(random) * 4.0;
            drawSegmentQuads(fast, ribbon, softness, false, Rect());
            segmentQuadsByBox(oracle, ribbon, softness, false, Rect());
            ASSERT_TRUE(patternRasterizerSameSamples(fast, oracle));
        }
    }
}

// A layer whose row y holds layer alpha alphas[y]; the colour samples run through many values along
// the row, up to the largest a sample can hold.
template <class T> void fillAlphaRows(Image<T>& layer, const std::vector<int>& alphas) {
    const int c0 = layer.format.colourStart(), ai = layer.format.alphaIndex();
    constexpr int full = SampleTraits<T>::full;
    for (int y = 0; y < int(alphas.size()); ++y)
        for (int x = 0; x < 64; ++x) {
            T* p = layer.pixelPtr(x, y);
            for (int i = 0; i < 3; ++i)
                p[c0 + i] = static_cast<T>((x * (6 * i + 5) * (full / 255 + 1) + y * i * 977) & (2 * full - 1));
            p[ai] = static_cast<T>(alphas[std::size_t(y)]);
        }
}

// A hard-edged square over such a layer in strand alpha a: every pixel must come out as the formula
// of "over" with straight alpha gives it.
template <class T> void expectSquareOverEveryRow(const Image<T>& layer, int a) {
    const PixelFormat& format = layer.format;
    const int c0 = format.colourStart(), ai = format.alphaIndex();
    constexpr int full = SampleTraits<T>::full;
    const Rect bounds = layer.bounds();
    const int rows = bounds.height();
    Image<T> drawn(format, bounds);
    drawn.copyOverlapFrom(layer);
    Pixel<T> colour(format);
    for (int i = 0; i < 3; ++i)
        colour.colorSamples()[i] = static_cast<T>((a * (37 + 64 * i) + 11) % (full + 1));
    *colour.alphaSample() = static_cast<T>(a);
    const std::vector<RibbonSection<T>> ribbon = {{{-1.0, -1.0}, {-1.0, 300.0}, colour},
                                                  {{300.0, -1.0}, {300.0, 300.0}, colour}};
    drawSegmentQuads(drawn, ribbon, -1.0, false, Rect());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 64; ++x) {
            const T* before = layer.pixelPtr(x, y);
            const T* after = drawn.pixelPtr(x, y);
            const std::int64_t keep = std::int64_t(before[ai]) * (full - a) / full, out = a + keep;
            ASSERT_EQ(after[ai], a == 0 ? before[ai] : out) << "alpha " << a << " over " << before[ai];
            for (int i = 0; i < 3; ++i) {
                const std::int64_t b = before[c0 + i], t = colour.colorSamples()[i];
                const std::int64_t want = a == 0 || out == 0 ? b : (keep * b + a * t) / out;
                ASSERT_EQ(after[c0 + i], want) << "alpha " << a << " over " << before[ai] << " at " << x;
            }
        }
}

} // namespace

TEST(PatternRasterizer, SegmentQuadsMatchTheWholeBoxWalkOnHairpins) {
    for (const LaneMode& mode : kLaneModes) {
        SCOPED_TRACE(mode.name);
        expectHairpinsMatchTheBoxWalk<uchar>(mode);
        expectHairpinsMatchTheBoxWalk<ushort>(mode);
    }
}

// Every layer alpha under every strand alpha at 8 bits, and at 16 bits the alphas around the ends,
// the middle and the powers of two, and others spread between: against the formula of "over" with
// straight alpha. The 16-bit samples reach beyond full scale, where the sums outgrow 32 bits.
TEST(PatternRasterizer, SegmentQuadsCompositeEveryAlphaPairExactly) {
    std::vector<int> every8(256), some16;
    for (int a = 0; a < 256; ++a)
        every8[std::size_t(a)] = a;
    for (int a : {0, 1, 2, 3, 127, 128, 129, 255, 256, 4095, 4096, 16383, 16384, 16385, 32766, 32767, 32768})
        some16.push_back(a);
    for (int a = 5; a < 32768; a += 1237)
        some16.push_back(a);
    for (const LaneMode& mode : kLaneModes) {
        SCOPED_TRACE(mode.name);
        const VectorLanes lanes(mode);
        for (const PixelFormat& format : {PixelFormat::rgb(true), alphaFirst(PixelFormat::rgb(true))}) {
            Image<uchar> layer8(format, Rect(0, 0, 64, int(every8.size())));
            fillAlphaRows(layer8, every8);
            for (const int a : every8)
                expectSquareOverEveryRow(layer8, a);
            Image<ushort> layer16(format, Rect(0, 0, 64, int(some16.size())));
            fillAlphaRows(layer16, some16);
            for (const int a : some16)
                expectSquareOverEveryRow(layer16, a);
        }
    }
}

namespace {

// A perturbation that often sits exactly on its bound (either sign), or on zero of either sign.
struct BoundHugging final : IPerturb {
    double bound;
    explicit BoundHugging(double b) : bound(b) {}
    double perturbationAt(int x, int y) const override {
        const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        const double values[] = {bound, -bound, 0.0, -0.0, 0.5 * bound, -0.3 * bound, bound, -bound};
        return values[(h >> 7) % 8];
    }
    double maxPerturbation() const override { return bound; }
};

// Every pixel of box as the plain per-pixel formulas give it: inside(x, y, p) is the signed reach
// of the mark at perturbation p (drawn where positive).
template <class Reach>
Recorder plainMark(const Rect& box, const Rect& clip, bool wrap, const Rect& tile, const IPerturb& perturber,
                   double edgeWidth, Reach reach) {
    Recorder r;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const int X = wrap ? tile.left + positiveModulo(x - tile.left, tile.width()) : x;
            const int Y = wrap ? tile.top + positiveModulo(y - tile.top, tile.height()) : y;
            if (!clip.contains({X, Y}))
                continue;
            const double t = reach(x, y, perturber.perturbationAt(x, y));
            if (t > 0.0)
                r.draw(X, Y, std::min(1.0, t / edgeWidth));
        }
    return r;
}

void expectSameDraws(const Recorder& expected, const Recorder& actual) {
    ASSERT_EQ(actual.count, expected.count);
    for (const auto& kv : expected.coverage) {
        const double a = actual.cov(kv.first.first, kv.first.second);
        ASSERT_EQ(std::memcmp(&a, &kv.second, sizeof a), 0) << kv.first.first << "," << kv.first.second;
    }
}

} // namespace

// The pixels a mark's perturbation bound decides without asking for it, and the columns cut off
// each row, must leave every draw as the plain formula gives it, to the bit.
TEST(PatternRasterizer, PerturbedMarksDrawWhatThePlainFormulaDraws) {
    const Rect tile(0, 0, 60, 50);
    struct Case {
        bool wrap;
        Rect clip;
        double bound, edgeWidth;
    };
    const Case cases[] = {
        {false, kClip, 0.0, 1.5},  {false, kClip, 3.0, 1.5},
        {false, kClip, 7.5, 0.25}, {false, Rect(5, 8, 40, 21), 3.0, 1.5},
        {true, tile, 3.0, 1.5},    {true, Rect(0, 10, 60, 30), 2.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << ", bound " << c.bound << ", edge "
                                        << c.edgeWidth << ", clip top " << c.clip.top);
        const BoundHugging perturber(c.bound);
        for (const Point& centre : {Point(20.37, 25.81), Point(-1.5, 3.0), Point(58.0, 49.25)})
            for (double radius : {0.6, 4.0, 11.3}) {
                SCOPED_TRACE(testing::Message() << "disc " << centre.x << "," << centre.y << " r " << radius);
                const double g = c.bound + radius;
                const Rect box(int(std::ceil(centre.x - g)), int(std::ceil(centre.y - g)),
                               int(std::ceil(centre.x + g)), int(std::ceil(centre.y + g)));
                Recorder actual;
                drawPerturbedDisc(actual, c.clip, centre, radius, perturber, c.edgeWidth, c.wrap, tile);
                expectSameDraws(plainMark(box, c.clip, c.wrap, tile, perturber, c.edgeWidth,
                                          [&](int x, int y, double p) {
                                              const double dx = x - centre.x, dy = y - centre.y;
                                              const double d = std::sqrt(dx * dx + dy * dy);
                                              const double r = radius + p;
                                              return d < r ? r - d : 0.0;
                                          }),
                                actual);
            }
        // A cell with a level edge, a steep one and slanted ones, clockwise.
        const std::vector<Point> points = {
            {10.25, 5.0}, {40.5, 5.0}, {52.0, 19.7}, {40.1, 44.0}, {12.6, 38.2}};
        const Polygon polygon = polygonOf(points);
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const PolygonEdge& e : polygon) {
            left = std::min(left, e.end().x);
            right = std::max(right, e.end().x);
            top = std::min(top, e.end().y);
            bottom = std::max(bottom, e.end().y);
        }
        const Rect box(int(std::ceil(left - c.bound)), int(std::ceil(top - c.bound)),
                       int(std::ceil(right + c.bound)), int(std::ceil(bottom + c.bound)));
        Recorder actual;
        fillPerturbedPolygon(actual, c.clip, polygon, perturber, c.edgeWidth, c.wrap, tile);
        expectSameDraws(plainMark(box, c.clip, c.wrap, tile, perturber, c.edgeWidth,
                                  [&](int x, int y, double p) {
                                      double m = 1e300;
                                      for (const PolygonEdge& e : polygon)
                                          m = std::min(m, (y - e.origin.y) * e.direction.x -
                                                              (x - e.origin.x) * e.direction.y);
                                      return m + p;
                                  }),
                        actual);
    }
}

// The rows cut to the columns between the rungs must leave every quad's draws as the whole box's
// per-pixel rung tests give them: level, steep and slanted rungs, shared or not, wrapped or not.
TEST(PatternRasterizer, PerturbedQuadsDrawWhatTheWholeBoxWalkDraws) {
    const Rect tile(0, 0, 70, 60);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coordinate(-10.0, 80.0), step(-6.0, 6.0), width(0.3, 9.0);
    for (int trial = 0; trial < 60; ++trial) {
        const bool wrap = trial % 3 == 2;
        const Rect clip = trial % 4 == 1 ? Rect(5, 8, 50, 41) : wrap ? tile : kClip;
        std::vector<RibbonSection<uchar>> ribbon(2 + trial % 7);
        Point centre(coordinate(random), coordinate(random));
        for (std::size_t i = 0; i < ribbon.size(); ++i) {
            Point across(width(random), trial % 5 == 0 ? 0.0 : step(random));
            if (trial % 5 == 3)
                across = Point(0.0, width(random)); // upright rungs
            if (trial % 2 == 0) {                   // on the lattice, so that pixels lie exactly on rungs
                centre = Point(std::round(centre.x), std::round(centre.y));
                across = Point(std::round(across.x), std::round(across.y));
            }
            ribbon[i].left = centre + across;
            ribbon[i].right = centre - across;
            if (i + 1 < ribbon.size() && trial % 6 == 4)
                ribbon[i + 1] = ribbon[i]; // a degenerate quad
            centre = centre + Point(step(random), std::abs(step(random)) + 0.5);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        Recorder expected;
        Line2D previousFar;
        Point previousL1, previousR1;
        for (std::size_t k = 1; k < ribbon.size(); ++k) {
            const Point L0 = ribbon[k - 1].left;
            Point R0 = ribbon[k - 1].right, R1 = ribbon[k].right, L1 = ribbon[k].left;
            if (wrap)
                for (Point* p : {&R0, &R1, &L1}) {
                    const DoublePoint q = tile.nearestWrappedPoint({L0.x, L0.y}, {p->x, p->y});
                    *p = Point(q.x, q.y);
                }
            // A rung shared with the previous quad is its far rung reversed, so that it goes to one quad.
            Line2D nearRung = Line2D::throughPoints(L0, R0);
            if (k > 1 && previousL1 == L0 && previousR1 == R0) {
                nearRung = previousFar;
                nearRung.reverse();
            }
            const Line2D farRung = Line2D::throughPoints(R1, L1);
            const Line2D rightRail = Line2D::throughPoints(R0, R1), leftRail = Line2D::throughPoints(L1, L0);
            previousFar = farRung;
            previousL1 = L1;
            previousR1 = R1;
            const Rect box = boundingRectOfQuad(L0, R0, L1, R1);
            for (int y = box.top; y <= box.bottom; ++y)
                for (int x = box.left; x <= box.right; ++x) {
                    const int X = wrap ? tile.left + positiveModulo(x - tile.left, tile.width()) : x;
                    const int Y = wrap ? tile.top + positiveModulo(y - tile.top, tile.height()) : y;
                    const Point p(x, y);
                    if (!clip.contains({X, Y}) || !(nearRung.distanceAgainstNormal(p) >= 0.0) ||
                        !(farRung.distanceAgainstNormal(p) > 0.0))
                        continue;
                    const double r =
                        std::min(leftRail.distanceAgainstNormal(p), rightRail.distanceAgainstNormal(p));
                    expected.draw(X, Y, std::clamp(r / 1.5, 0.0, 1.0));
                }
        }
        Recorder actual;
        drawPerturbedQuads8(actual, clip, ribbon, 1.5, wrap, tile);
        expectSameDraws(expected, actual);
    }
}

namespace {

// The soft segment's formula over the whole box of its quad, keeping the maximum.
void softSegmentByFormula(SingleChannelImage<double>& canvas, const Point& p0, double r0, const Point& p1,
                          double r1, double value) {
    const Point v = p1 - p0;
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    const Point u = l < 1e-10 ? Point(1.0, 0.0) : v / l;
    const Point n(-u.y, u.x);
    const double strength = std::clamp(std::min(r0, r1), 0.0, 1.0) * value;
    const double w0 = std::max(r0, 1.0), w1 = std::max(r1, 1.0);
    const Point q1 = p0 - n * w0, q2 = p0 + n * w0, q3 = p1 + n * w1, q4 = p1 - n * w1;
    const Line2D lines[4] = {Line2D{q1, n}, Line2D::throughPoints(q2, q3), Line2D{q3, -n},
                             Line2D::throughPoints(q4, q1)};
    const Rect box = boundingRectOfQuad(q1, q2, q3, q4).intersected(canvas.bounds());
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            double m = lines[0].distanceAgainstNormal(Point(x, y));
            for (int i = 1; i < 4; ++i)
                m = std::min(m, lines[i].distanceAgainstNormal(Point(x, y)));
            const double s = std::clamp(m, 0.0, 1.0) * strength;
            if (s > canvas.at(x, y))
                canvas.at(x, y) = s;
        }
}

} // namespace

TEST(PatternRasterizer, SoftSegmentDrawsWhatItsFormulaDraws) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Rect bounds(-3, -2, 61, 45);
    for (int trial = 0; trial < 400; ++trial) {
        const Point p0(-8.0 + 76.0 * unit(random), -8.0 + 60.0 * unit(random));
        // Short wide quads at every slant, long thin ones, coincident ends, axis-parallel ones.
        const double angle = trial % 5 == 0 ? 0.5 * M_PI * (trial % 4) : 2.0 * M_PI * unit(random);
        const double length = trial % 7 == 0 ? 0.0 : (trial % 2 ? 3.0 : 40.0) * unit(random);
        const Point p1 = p0 + Point(std::cos(angle), std::sin(angle)) * length;
        const double r0 = trial % 3 == 0 ? 1.4 * unit(random) : 0.5 + 25.0 * unit(random);
        const double r1 = trial % 4 == 0 ? r0 : 0.5 + 25.0 * unit(random);
        const double value = trial % 2 ? 255.0 : 32768.0 * unit(random);
        SingleChannelImage<double> drawn(bounds), expected(bounds);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                drawn.at(x, y) = expected.at(x, y) = trial % 4 == 1 ? 0.0 : 300.0 * unit(random);
        drawSoftSegment(drawn, p0, r0, p1, r1, value);
        softSegmentByFormula(expected, p0, r0, p1, r1, value);
        int differing = 0;
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                differing += std::memcmp(&drawn.at(x, y), &expected.at(x, y), sizeof(double)) != 0;
        ASSERT_EQ(differing, 0) << "trial " << trial;
    }
}

// The soft disc against its formula over the whole square around it, on canvases of samples 0 or
// more: every sample the same to the last bit, the rim, the interior and radii below a pixel alike.
TEST(PatternRasterizer, SoftDiscDrawsWhatItsFormulaDraws) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Rect bounds(-3, -2, 61, 45);
    for (int trial = 0; trial < 300; ++trial) {
        const Point c(-8.0 + 76.0 * unit(random), -8.0 + 60.0 * unit(random));
        const double radius = trial % 3 == 0 ? 1.4 * unit(random) : 0.5 + 30.0 * unit(random);
        const double value = trial % 2 ? 255.0 : 32768.0 * unit(random);
        SingleChannelImage<double> drawn(bounds), expected(bounds);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                drawn.at(x, y) = expected.at(x, y) = trial % 4 == 1 ? 0.0 : 300.0 * unit(random);
        drawSoftDisc(drawn, c, radius, value);
        const double d = std::max(radius, 1.0), strength = std::clamp(radius, 0.0, 1.0) * value;
        const Rect box = Rect(static_cast<int>(std::floor(c.x - d)), static_cast<int>(std::floor(c.y - d)),
                              static_cast<int>(std::ceil(c.x + d)), static_cast<int>(std::ceil(c.y + d)))
                             .intersected(bounds);
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const double dx = x - c.x, dy = y - c.y;
                const double s = std::clamp(d - std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * strength;
                if (s > expected.at(x, y))
                    expected.at(x, y) = s;
            }
        int differing = 0;
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                differing += std::memcmp(&drawn.at(x, y), &expected.at(x, y), sizeof(double)) != 0;
        ASSERT_EQ(differing, 0) << "trial " << trial << " at " << c.x << "," << c.y << " radius " << radius;
    }
}
