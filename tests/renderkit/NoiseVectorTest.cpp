/*
 * Checks noise vectors, whose x is a field's value at a position and whose y is the same field's
 * value 30000 further along both axes. The first test ties the single-position calls to the field
 * itself. The second then uses those calls as the reference for the row and point-list forms,
 * repeated under each processor level cap. Both tests draw their fields from one shared set of
 * cases, and comparisons are exact, since the batch forms must reproduce the same doubles.
 */
#include "renderkit/fields/NoiseVector.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"
#include "renderkit/fields/TurbulenceField.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace lustrane;

namespace {

struct FieldCase {
    const char* name;
    // Held through the base type, so the functions under test get a NoiseField reference even when
    // the object is a fractal sum or turbulence.
    std::shared_ptr<NoiseField<double>> field;
};

// Plain noise, a fractal sum (seamless and not, at a reduced scale) and a subclass that
// changes the value, which the row forms must not take for a fractal sum.
std::vector<FieldCase> fields() {
    const TileSize tile{180, 120};
    // The braced list is copied into the vector; the shared pointers make those copies refer to
    // the same field objects.
    return {
        {"noise",
         std::make_shared<NoiseField<double>>(CellSize{13, 9}, 1.28, 5, 1.0, false, TileSize{}, false)},
        {"noise seamless",
         std::make_shared<NoiseField<double>>(CellSize{40, 30}, 0.7, 3, 2.0, true, tile, true)},
        {"fbm",
         std::make_shared<FBMField<double>>(CellSize{60, 60}, 3.5, 1, 0.5, 1.0, false, TileSize{}, true)},
        {"fbm seamless",
         std::make_shared<FBMField<double>>(CellSize{50, 25}, 2.0, 9, 0.8, 4.0, true, tile, true)},
        {"turbulence", std::make_shared<TurbulenceField<double>>(CellSize{30, 30}, 1.0, 2, 0.5, 1.0, false,
                                                                 TileSize{}, true)},
    };
}

} // namespace

TEST(NoiseVectorTest, ComponentsAreTheFieldAtThePointAndAtTheFarPoint) {
    for (const FieldCase& c : fields()) {
        SCOPED_TRACE(c.name);
        const NoiseField<double>& f = *c.field;
        for (const auto& p : {std::pair<int, int>{0, 0}, {17, -4}, {-250, 333}, {4095, 12}}) {
            const Vector2<double> v = noiseVectorAtPixel(f, p.first, p.second);
            EXPECT_EQ(v.x, f.valueAtPixel(p.first, p.second));
            // Pixel (17, -4), for example, takes its y component from pixel (30017, 29996).
            EXPECT_EQ(v.y, f.valueAtPixel(p.first + 30000, p.second + 30000));
            // Both fractions are exact in binary, so 17 gives 17.375 and -4 gives -4.625 without
            // rounding, and adding 30000 stays exact too.
            const double px = p.first + 0.375, py = p.second - 0.625;
            const Vector2<double> w = noiseVectorAtPoint(f, px, py);
            EXPECT_EQ(w.x, f.valueAtPoint(px, py));
            EXPECT_EQ(w.y, f.valueAtPoint(px + 30000, py + 30000));
        }
    }
    // The two components of a field are not one value twice.
    const FBMField<double> f({20, 20}, 1.0, 4, 0.5, 1.0, false, {0, 0}, true);
    int differ = 0;
    for (int x = 0; x < 50; ++x)
        differ += noiseVectorAtPixel(f, x, 7).x != noiseVectorAtPixel(f, x, 7).y;
    // Chance matches are tolerated: at least 46 of the 50 pixels must differ.
    EXPECT_GT(differ, 45);
}

TEST(NoiseVectorTest, RowAndPointFormsGiveThePixelValuesExactly) {
    for (simd::CpuLevel level : test::cpuLevels()) {
        // The cap has to stay a named local, so that it holds for the whole loop body.
        const simd::CpuLevelCap cap(level);
        for (const FieldCase& c : fields()) {
            SCOPED_TRACE(c.name);
            const NoiseField<double>& f = *c.field;
            for (const auto& run : {std::pair<int, int>{-37, 5}, {0, 0}, {250, -61}}) {
                // 131 is 16 × 8 + 3, so groups of two, four or eight leave a remainder.
                const int count = 131;
                std::vector<double> xs(count), ys(count), px(count), py(count), qx(count), qy(count);
                std::vector<double> values(count);
                noiseVectorsAlongRow(f, run.first, run.second, count, xs.data(), ys.data());
                noiseValuesAlongRow(f, run.first, run.second, count, values.data());
                for (int n = 0; n < count; ++n) {
                    const Vector2<double> v = noiseVectorAtPixel(f, run.first + n, run.second);
                    ASSERT_EQ(values[n], v.x) << n;
                    ASSERT_EQ(xs[n], v.x) << n;
                    ASSERT_EQ(ys[n], v.y) << n;
                    // Fractional steps move the points off the pixel grid: from (250, -61), n = 1
                    // gives (250.7, -61.3).
                    px[n] = run.first + n * 0.7;
                    py[n] = run.second - n * 0.3;
                }
                noiseVectorsAtPoints(f, px.data(), py.data(), count, qx.data(), qy.data());
                for (int n = 0; n < count; ++n) {
                    const Vector2<double> v = noiseVectorAtPoint(f, px[n], py[n]);
                    ASSERT_EQ(qx[n], v.x) << n;
                    ASSERT_EQ(qy[n], v.y) << n;
                }
                // Also fewer points than the lanes take at once, and a remainder after them.
                for (const int some : {count, 3, 6}) {
                    // The buffer holds 131 values, enough for each of these lengths.
                    noiseValuesAtPoints(f, px.data(), py.data(), some, values.data());
                    for (int n = 0; n < some; ++n)
                        ASSERT_EQ(values[n], f.valueAtPoint(px[n], py[n])) << some << " " << n;
                }
            }
        }
    }
    // An empty run must leave its outputs untouched, so the markers 1 and 2 survive.
    double x = 1, y = 2;
    // The temporary vector keeps the field alive until the call returns.
    noiseVectorsAlongRow(*fields()[0].field, 0, 0, 0, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}
