/*
 * Follows a reflection map from its file name to the finished set of blur levels. The path is
 * resolved inside a maps folder, the file is read and converted to the picture's format,
 * optionally extended by mirroring, wrapped onto a sphere and then halved level by level. Early
 * tests check these stages alone; later ones run setupReflectionMap and check what the cache
 * keeps, rebuilds or drops. Folders and the colour converter come from services set for the whole
 * process, so a test that sets them itself has to reset them.
 */
#include "ReflectionMapTestSupport.h"

#include "image/math/StableMath.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapCache.h"
#include "renderkit/reflection/ReflectionMapLoader.h"
#include "tests/support/FifoTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// The three channels follow different rules, so swapped channels or axes give wrong values. The
// remainder keeps them within a byte: x = 40 gives 280 % 256 = 24 in the first channel.
std::array<int, 3> ramp(int x, int y) {
    return {(x * 7) % 256, (y * 5) % 256, (x + y) % 256};
}

// The defaults matter to the tests that leave them out: blur 0 must not change the wrapped map,
// and strength 50 is the value a later test moves away from to force a rebuild.
ReflectionMapValue fromFile(const QString& name, bool factory, double blur = 0, double strength = 50) {
    ReflectionMapValue v;
    v.mode = ReflectionMapValue::kModeFromFile;
    v.factory = factory;
    v.fileName = name;
    v.blur = blur;
    v.strength = strength;
    return v;
}

const PixelFormat kRgb = PixelFormat::rgb();
const PixelFormat kRgba = PixelFormat::rgb(true);
const PixelFormat kGray = PixelFormat::make(PixelFormat::kModeGray, 1, false);

// Fails the running test as soon as progress goes backwards; the small slack allows for rounding
// in summed fractions.
class CountingSink : public ProgressUpdateSink {
public:
    void update(double v) override {
        EXPECT_GE(v, last - 1e-12);
        last = v;
        ++calls;
    }
    double last = 0;
    int calls = 0;
};

} // namespace

TEST(ReflectionMapPathTest, NamesStayInsideTheMapsFolder) {
    // A plain relative name keeps its subfolders and loses its "." parts. A name that is rooted,
    // has a drive or climbs with ".." is cut down to its last part, with backslashes counted as
    // separators. If no usable last part remains, as for "..", the path is empty.
    const QString f = QStringLiteral("/data/user");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"Sky.jpg", "/data/user/ReflectionMaps/Sky.jpg"},
        {"Outdoor/Sky.jpg", "/data/user/ReflectionMaps/Outdoor/Sky.jpg"},
        {"./a/./b.jpg", "/data/user/ReflectionMaps/a/b.jpg"},
        {"/etc/passwd", "/data/user/ReflectionMaps/passwd"},
        {"../../../etc/passwd", "/data/user/ReflectionMaps/passwd"},
        {"a/../../b.jpg", "/data/user/ReflectionMaps/b.jpg"},
        {"C:\\Maps\\Sky.jpg", "/data/user/ReflectionMaps/Sky.jpg"},
        {"\\\\server\\share\\x.jpg", "/data/user/ReflectionMaps/x.jpg"},
        {"", ""},
        {"..", ""},
        {"../..", ""},
        {"/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.path), reflectionMapFilePath(f, QString::fromLatin1(c.name))) << c.name;
    // Without a settings folder there is nothing to resolve against, so the result is empty rather
    // than a relative path.
    EXPECT_TRUE(reflectionMapFilePath(QString(), QStringLiteral("Sky.jpg")).isEmpty());
}

TEST_F(ReflectionMapFolders, ReadsColourGrayAndAlphaLayouts) {
    // The first argument picks the factory folder, the same one that mapPath(true, ...) reads from
    // below.
    saveMap(true, QStringLiteral("ramp.png"), 6, 4, ramp);
    ReadImage8Result rgb = readImage8File(mapPath(true, QStringLiteral("ramp.png")));
    ASSERT_EQ(kResultDone, rgb.code) << rgb.message.toStdString();
    EXPECT_EQ(kRgb, rgb.image->format);
    EXPECT_EQ(Rect(0, 0, 6, 4), rgb.image->bounds());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ramp(x, y)[c], rgb.image->pixelPtr(x, y)[c]);

    QImage gray(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            gray.scanLine(y)[x] = static_cast<uchar>(40 * x + y);
    ASSERT_TRUE(gray.save(mapPath(true, QStringLiteral("gray.png"))));
    ReadImage8Result g = readImage8File(mapPath(true, QStringLiteral("gray.png")));
    ASSERT_EQ(kResultDone, g.code);
    EXPECT_EQ(kGray, g.image->format);
    // 40 * 3 + 2 = 122, read from the single channel of a gray image.
    EXPECT_EQ(40 * 3 + 2, *g.image->pixelPtr(3, 2));

    QImage alpha(2, 2, QImage::Format_ARGB32);
    // At alpha 128, premultiplied colour would come back as about 5, 10, 15. The checks below
    // expect 10 and 30, so colour must be stored unmultiplied.
    alpha.fill(qRgba(10, 20, 30, 128));
    ASSERT_TRUE(alpha.save(mapPath(true, QStringLiteral("alpha.png"))));
    ReadImage8Result a = readImage8File(mapPath(true, QStringLiteral("alpha.png")));
    ASSERT_EQ(kResultDone, a.code);
    EXPECT_EQ(kRgba, a.image->format);
    const uchar* p = a.image->pixelPtr(1, 1);
    EXPECT_EQ(10, p[0]);
    EXPECT_EQ(30, p[2]);
    EXPECT_EQ(128, p[3]);
}

TEST_F(ReflectionMapFolders, UnreadableFilesFailWithAMessageNamingTheFile) {
    QFile junk(mapPath(true, QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image at all");
    junk.close();
    // Special files are refused without being opened: a FIFO would block the render for ever.
    test::UnwrittenFifo fifo(QFile::encodeName(mapPath(true, QStringLiteral("fifo.jpg"))).toStdString());
    ASSERT_TRUE(fifo.made());
    // A folder with an image's name exists on disk, so a test for existence alone would let it
    // through.
    ASSERT_TRUE(QDir().mkpath(mapPath(true, QStringLiteral("folder.jpg"))));
    for (const QString& name : {QStringLiteral("missing.jpg"), QStringLiteral("junk.jpg"),
                                QStringLiteral("fifo.jpg"), QStringLiteral("folder.jpg")}) {
        const ReadImage8Result r = readImage8File(mapPath(true, name));
        EXPECT_EQ(kResultFailed, r.code);
        // A failed read must not hand back a partly filled image along with its error code.
        EXPECT_FALSE(r.image);
        EXPECT_TRUE(r.message.contains(name)) << r.message.toStdString();
    }
    // Checked after the loop, so it covers the whole read attempt and not just the returned code.
    EXPECT_FALSE(fifo.wasOpened());
}

TEST_F(ReflectionMapFolders, MissingMapGivesZerosAndTheReason) {
    QString error;
    DummyAbortTester never;
    const auto map =
        loadReflectionMapImage(fromFile(QStringLiteral("nowhere.jpg"), false), kRgba, false, never, nullptr, &error);
    // A missing file still yields a usable map, so rendering can go on while the reason travels in
    // the error string.
    ASSERT_TRUE(map);
    EXPECT_EQ(Rect(0, 0, 100, 100), map->bounds());
    EXPECT_EQ(kRgb, map->format); // target's mode and colour channels, no alpha
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(0, map->pixelPtr(x, y)[c]);
    EXPECT_TRUE(error.contains(QStringLiteral("nowhere.jpg"))) << error.toStdString();

    // Extended: d = ceil(141.42) = 142.
    const auto grown =
        loadReflectionMapImage(fromFile(QStringLiteral("nowhere.jpg"), false), kRgb, true, never, nullptr, &error);
    // The margin is 142 - 100 = 42 on all four sides, so the left and top edges move to -42 and
    // the right and bottom edges to 142.
    EXPECT_EQ(Rect(-42, -42, 142, 142), grown->bounds());
}

TEST_F(ReflectionMapFolders, FactoryFlagChoosesTheFolder) {
    saveMap(false, QStringLiteral("mine.png"), 8, 8, ramp);
    DummyAbortTester never;
    QString error;
    const auto user = loadReflectionMapImage(fromFile(QStringLiteral("mine.png"), false), kRgb, false, never,
                                             nullptr, &error);
    EXPECT_EQ(Rect(0, 0, 8, 8), user->bounds());
    EXPECT_TRUE(error.isEmpty());
    // The same name is now looked up in the factory folder, where it was not saved, so the 100 by
    // 100 zero map and an error come back.
    const auto factory =
        loadReflectionMapImage(fromFile(QStringLiteral("mine.png"), true), kRgb, false, never, nullptr, &error);
    EXPECT_EQ(Rect(0, 0, 100, 100), factory->bounds());
    EXPECT_FALSE(error.isEmpty());
    // An absolute path is reduced to its name inside the folder.
    const auto absolute = loadReflectionMapImage(fromFile(mapPath(true, QStringLiteral("../../user/ReflectionMaps/mine.png")), false),
                                                 kRgb, false, never, nullptr, &error);
    EXPECT_EQ(Rect(0, 0, 8, 8), absolute->bounds());
}

TEST_F(ReflectionMapFolders, MapsAreConvertedToThePictureMode) {
    saveMap(true, QStringLiteral("ramp.png"), 6, 4, ramp);
    DummyAbortTester never;
    QString error;
    const auto gray =
        loadReflectionMapImage(fromFile(QStringLiteral("ramp.png"), true), kGray, false, never, nullptr, &error);
    // One call to the converter handles the map, and the count would show any repeated conversion.
    EXPECT_EQ(1, m_conversions.load());
    ASSERT_EQ(kGray, gray->format);
    EXPECT_EQ(Rect(0, 0, 6, 4), gray->bounds());
    const auto c = ramp(5, 3);
    // ramp(5, 3) is 35, 15, 8, whose sum of 58 divided by 3 gives 19 in whole numbers.
    EXPECT_EQ((c[0] + c[1] + c[2]) / 3, *gray->pixelPtr(5, 3));

    // No converter (or a failing one): the zero map in the picture's layout.
    install(false);
    const auto none =
        loadReflectionMapImage(fromFile(QStringLiteral("ramp.png"), true), kGray, false, never, nullptr, &error);
    EXPECT_EQ(Rect(0, 0, 100, 100), none->bounds());
    EXPECT_EQ(kGray, none->format);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReflectionMapExtendTest, MirrorsAtTheEdges) {
    Image<uchar> map(PixelFormat::rgb(), Rect(0, 0, 300, 200));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            for (int c = 0; c < 3; ++c)
                map.pixelPtr(x, y)[c] = static_cast<uchar>(ramp(x, y)[c]);
    DummyAbortTester never;
    CountingSink sink;
    const auto grown = extendReflectionMap(map, never, &sink);
    // The diagonal of 300 by 200 is about 360.6, rounded up to 361. That leaves margins of 361 -
    // 300 = 61 across and 361 - 200 = 161 down.
    EXPECT_EQ(Rect(-61, -161, 361, 361), grown->bounds());
    EXPECT_NEAR(1.0, sink.last, 1e-12);
    // The edge pixel itself is not repeated: -1 maps to 1, and 300 maps to 2 * 299 - 300 = 298.
    // The final clamp matters only when a margin is wider than the map; here even -161 lands on
    // 161, within range.
    auto mirror = [](int v, int lo, int hi) {
        if (v < lo)
            v = 2 * lo - v;
        else if (v > hi)
            v = 2 * hi - v;
        return std::min(std::max(v, lo), hi);
    };
    // Steps of 3 and 2 keep the run short while still reaching all four margins.
    for (int y = -161; y < 361; y += 3)
        for (int x = -61; x < 361; x += 2) {
            const int sx = mirror(x, 0, 299), sy = mirror(y, 0, 199);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(map.pixelPtr(sx, sy)[c], grown->pixelPtr(x, y)[c]) << x << "," << y;
        }
}

TEST(ReflectionMapWrapTest, CentreAndCornersFollowTheSphere) {
    Image<uchar> map(PixelFormat::make(PixelFormat::kModeGray, 1, false), Rect(0, 0, 9, 9));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            *map.pixelPtr(x, y) = static_cast<uchar>(x * 25 + y);
    DummyAbortTester never;
    const auto out = wrapMapOntoSphere(map, nullptr, never);
    ASSERT_EQ(map.bounds(), out->bounds());
    // d = 0: the source at (cx + r, cy) = (8.5, 4), clamped into the last column.
    EXPECT_EQ(*map.pixelPtr(8, 4), *out->pixelPtr(4, 4));
    // Outside the circle: the edge circle in the pixel's direction.
    const double r = 4.5, a = std::acos(-1 / std::sqrt(2.0));
    float s[1];
    sampleBilinearSamples<float>(map, float(4 + r * std::cos(a)), float(4 - r * std::sin(a)), s);
    EXPECT_NEAR(s[0], *out->pixelPtr(0, 0), 1.0);
    // A uniform map stays uniform up to the truncation of the float weights.
    map.fillRect(77, map.bounds());
    const auto flat = wrapMapOntoSphere(map, nullptr, never);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_NEAR(77, *flat->pixelPtr(x, y), 1);
}

// The wrap pixel by pixel from its formula: rows below the centre take the angles of their mirror
// above, which must not move a sample, for odd and even heights and an extended map's origin.
TEST(ReflectionMapWrapTest, EveryPixelAsTheFormulaGivesIt) {
    // The heights are 31, 30, 1 and 301. An odd height has a middle row that is its own mirror, an
    // even one has none, and a single row has no partner at all.
    const Rect maps[] = {Rect(0, 0, 40, 31), Rect(-7, -12, 33, 18), Rect(3, 2, 12, 3),
                         Rect(-50, -40, 350, 261)};
    for (const Rect& bounds : maps) {
        SCOPED_TRACE(bounds.height());
        Image<uchar> map(PixelFormat::rgb(), bounds);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                for (int c = 0; c < 3; ++c)
                    map.pixelPtr(x, y)[c] = static_cast<uchar>(ramp(x + 20, y + 20)[c]);
        const auto out = wrapMapOntoSphere(map, nullptr, DummyAbortTester());
        const float w = float(bounds.width()), h = float(bounds.height());
        // The centre is the middle of the pixel grid, shifted by the map's origin, so extended
        // maps with negative edges work the same way.
        const float cx = (w - 1.0f) * 0.5f + float(bounds.left), cy = (h - 1.0f) * 0.5f + float(bounds.top);
        const float r = std::min(w, h) * 0.5f;
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x) {
                const float dx = float(x) - cx, dy = float(y) - cy;
                const float d2 = dx * dx + dy * dy, d = std::sqrt(d2);
                // Outside the circle the height is held at 0, which makes the elevation 0 and rho
                // equal to r, so those pixels sample the edge circle.
                const float z = r * r - d2 < 0.0f ? 0.0f : std::sqrt(r * r - d2);
                // Both angles fall back to 0 at the exact centre, where dx / d is undefined. That
                // pixel therefore samples the edge circle at angle 0, unlike its neighbours, which
                // sample close to the centre.
                float a = d != 0.0f ? stableAcos(dx / d) : 0.0f;
                float e = d != 0.0f ? stableAtan(z / d) : 0.0f;
                // The arc cosine covers only 0 to pi, so rows below the centre take the other half
                // of the turn.
                if (float(y) > cy)
                    a = 6.2831855f - a;
                a = std::min(std::max(a, 0.0f), 6.2831855f);
                e = std::min(std::max(e, 0.0f), 1.5707964f);
                // An elevation of 90 degrees gives rho = 0 and one of 0 gives rho = r; 45 degrees
                // lands halfway. The mix of float and double must stay as it is, because the
                // comparison below allows no difference.
                const double rho = (1.0 - double(e) / 1.570796327) * double(r);
                float s[3];
                sampleBilinearSamples<float>(map, float(double(cx) + rho * double(stableCos(a))),
                                             float(double(cy) - rho * double(stableSin(a))), s);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(static_cast<uchar>(s[c]), out->pixelPtr(x, y)[c]) << x << "," << y;
            }
    }
}

TEST(ReflectionMapPyramidTest, BlurCurveLevelCountsAndHalving) {
    struct BlurCase {
        // The curve is far from linear: half the slider gives 15 percent. At 0 the result is tiny
        // but not quite zero.
        double blur, percent, tolerance;
    } blurs[] = {{0, 0.0000015, 1e-5}, {25, 5.56, 0.01}, {50, 15, 1e-4}, {75, 34.6, 0.05}, {100, 100, 1e-4}};
    for (const BlurCase& b : blurs)
        EXPECT_NEAR(b.percent, reflectionBlurPercent(b.blur), b.tolerance) << b.blur;
    EXPECT_EQ(1, reflectionLevelCount(7));
    // The counts fit the whole powers of two in the side, less one, and at least 1: 100 lies
    // between 64 and 128, so 6 - 1 = 5, while 422 gives 8 - 1 = 7.
    EXPECT_EQ(5, reflectionLevelCount(100));
    EXPECT_EQ(7, reflectionLevelCount(422));
    EXPECT_EQ(1, reflectionLevelCount(1));
    EXPECT_EQ(4, reflectionLevelCount(64));

    Image<uchar> level(PixelFormat::rgb(), Rect(-61, -161, 361, 361));
    for (int y = -161; y < 361; ++y)
        for (int x = -61; x < 361; ++x)
            for (int c = 0; c < 3; ++c)
                level.pixelPtr(x, y)[c] = static_cast<uchar>((x * 3 + y * 7 + c * 11) & 255);
    const auto half = halveReflectionLevel(level);
    // Negative edges round towards zero, so -61 becomes -30. Rounding down to -31 would read
    // column -62, which lies outside the source.
    EXPECT_EQ(Rect(-30, -80, 180, 180), half->bounds());
    for (int y = -80; y < 180; y += 7)
        for (int x = -30; x < 180; x += 5)
            for (int c = 0; c < 3; ++c) {
                const int sum = level.pixelPtr(2 * x, 2 * y)[c] + level.pixelPtr(2 * x + 1, 2 * y)[c] +
                                level.pixelPtr(2 * x, 2 * y + 1)[c] + level.pixelPtr(2 * x + 1, 2 * y + 1)[c];
                // Four source pixels are summed first and divided once, with the remainder
                // dropped, so a sum of 7 gives 1.
                ASSERT_EQ(sum >> 2, half->pixelPtr(x, y)[c]);
            }
    // Odd halves lose their last column and row: 7 × 5 → 3 × 2 → 2 × 2.
    Image<uchar> odd(PixelFormat::rgb(), Rect(0, 0, 7, 5));
    odd.fillRect(9, odd.bounds());
    EXPECT_EQ(Rect(0, 0, 2, 2), halveReflectionLevel(odd)->bounds());
}

TEST_F(ReflectionMapFolders, PreparationSizesLevelsAndCaching) {
    saveMap(true, QStringLiteral("Sky.png"), 300, 200, ramp);
    ReflectionMapCache cache;
    DummyAbortTester never;
    CountingSink sink;
    ReflectionMapValue value = fromFile(QStringLiteral("Sky.png"), true, 10);
    setupReflectionMap(cache, value, kRgb, true, never, &sink);
    // The extended map measures 422 by 522, and the shorter side decides the count.
    ASSERT_EQ(7, cache.levelCount);
    // One more entry than levelCount, because index 0 holds the full-size map ahead of the halved
    // ones.
    ASSERT_EQ(8u, cache.levels.size());
    EXPECT_EQ(Rect(-61, -161, 361, 361), cache.levels[0]->bounds());
    EXPECT_EQ(Rect(-30, -80, 180, 180), cache.levels[1]->bounds());
    EXPECT_TRUE(cache.loadError.isEmpty());
    // Progress has to arrive in many small steps over the preparation, not in one jump at the end.
    EXPECT_GT(sink.calls, 10);
    const auto level0 = cache.levels[0];

    // Same value and format: nothing is rebuilt; the display name does not count.
    value.displayName = QStringLiteral("Other");
    setupReflectionMap(cache, value, kRgb, true, never, nullptr);
    // Comparing the stored handles, not the pixels, tells a kept level from one rebuilt with the
    // same content.
    EXPECT_EQ(level0, cache.levels[0]);
    // Strength, format or extension change: rebuilt.
    value.strength = 60;
    // Strength counts as part of the cached value, so changing it alone replaces the levels.
    setupReflectionMap(cache, value, kRgb, true, never, nullptr);
    EXPECT_NE(level0, cache.levels[0]);
    // Taken after the rebuild, so the next check sees the format change alone and not the earlier
    // strength change.
    const auto rebuilt = cache.levels[0];
    setupReflectionMap(cache, value, kRgba, true, never, nullptr);
    EXPECT_NE(rebuilt, cache.levels[0]);
    setupReflectionMap(cache, value, kRgba, false, never, nullptr);
    EXPECT_EQ(Rect(0, 0, 300, 200), cache.levels[0]->bounds());
    EXPECT_EQ(6, cache.levelCount); // shorter side 200

    // None: nothing loaded, levelCount 0 after every call.
    ReflectionMapValue none;
    // A default value selects no map. The second identical call checks that an unchanged request
    // does not bring the old count back.
    setupReflectionMap(cache, none, kRgba, false, never, nullptr);
    EXPECT_EQ(0, cache.levelCount);
    setupReflectionMap(cache, none, kRgba, false, never, nullptr);
    EXPECT_EQ(0, cache.levelCount);
}

TEST_F(ReflectionMapFolders, MissingFileStillPreparesAndAbortLeavesTheCacheInvalid) {
    ReflectionMapCache cache;
    DummyAbortTester never;
    setupReflectionMap(cache, fromFile(QStringLiteral("gone.jpg"), true), kRgb, false, never, nullptr);
    EXPECT_EQ(5, cache.levelCount);
    EXPECT_EQ(Rect(0, 0, 100, 100), cache.levels[0]->bounds());
    EXPECT_TRUE(cache.loadError.contains(QStringLiteral("gone.jpg")));

    saveMap(true, QStringLiteral("Sky.png"), 64, 64, ramp);
    // The abort strikes partway through the preparation, when the cache may already have been
    // changed.
    AbortAfter abort(3);
    EXPECT_THROW(setupReflectionMap(cache, fromFile(QStringLiteral("Sky.png"), true), kRgb, false, abort, nullptr),
                 RenderAbortException);
    // A zero count marks the cache as unusable. The next call passes an equal value, so without
    // this it could be taken for up to date and keep half-built levels.
    EXPECT_EQ(0, cache.levelCount);
    setupReflectionMap(cache, fromFile(QStringLiteral("Sky.png"), true), kRgb, false, never, nullptr);
    EXPECT_EQ(4, cache.levelCount); // ln 64 ÷ 0.6931472 falls just short of 6
    EXPECT_EQ(Rect(0, 0, 64, 64), cache.levels[0]->bounds());
}

TEST_F(ReflectionMapFolders, BlurZeroLeavesTheWrappedMap) {
    saveMap(true, QStringLiteral("Sky.png"), 40, 30, ramp);
    ReflectionMapCache cache;
    DummyAbortTester never;
    // The blur percentage at 0 is slightly above zero, yet the pixels of level 0 must stay exactly
    // as the wrap left them.
    setupReflectionMap(cache, fromFile(QStringLiteral("Sky.png"), true, 0), kRgb, false, never, nullptr);
    QString error;
    const auto map = loadReflectionMapImage(fromFile(QStringLiteral("Sky.png"), true), kRgb, false, never, nullptr, &error);
    // Repeats the load and the wrap by hand, without extension, to get the reference for level 0.
    const auto wrapped = wrapMapOntoSphere(*map, nullptr, never);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(wrapped->pixelPtr(x, y)[c], cache.levels[0]->pixelPtr(x, y)[c]);
}

TEST(ShippedReflectionMapsTest, FactoryMapsLoadAsJpeg) {
    ReflectionMapServices services;
    // Only the factory folder is set, with no converter, so these files have to load as RGB
    // without a conversion. The folder is the source tree's resources directory, fixed at build
    // time.
    services.factorySettingsFolder = [] { return QStringLiteral(LUSTRANE_SOURCE_DIR "/resources"); };
    setReflectionMapServices(services);
    DummyAbortTester never;
    for (const char* name : {"Nature - Outdoor.jpg", "Nature - Beach.jpg", "Indoor - Office Space.jpg"}) {
        QString error;
        const auto map = loadReflectionMapImage(fromFile(QString::fromLatin1(name), true), kRgb, false, never,
                                                nullptr, &error);
        EXPECT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        EXPECT_EQ(Rect(0, 0, 512, 256), map->bounds()) << name;
    }
    // The services are shared by the whole process and this test has no fixture to restore them.
    // The checks above do not end the test when they fail, so the reset still runs.
    setReflectionMapServices(ReflectionMapServices());
}
