/*
 * Checks the backlight effect by rendering small synthetic pictures and comparing samples, mostly
 * bit for bit. A test builds a picture, an optional mask and a parameter map, sends them through
 * finalRender with a chosen tile edge and threading, and compares the output with the input, with
 * another render or with referenceRender, which projects the light pixel by pixel. Further tests
 * skip the engine and build a BacklightLight or BacklightSettings directly to inspect the light
 * image and the derived sizes. The blur is a global function pointer that the filters read when
 * they are constructed, so a test sets it before making a filter and holds a RestoreBacklight to
 * put it back.
 */
#include "EffectRenderTestSupport.h"
#include "effects/backlight/BacklightDistanceTransform.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/backlight/BacklightLight.h"
#include "effects/backlight/BacklightSettings.h"
#include "effects/frame/PixelHelpers.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/PixelOperations.h"
#include "image/VTImageBuffer.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"
#include "tests/support/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace lustrane;

namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// Backlight with a chosen blur, in the umbrella's place.
BacklightLight::BlurFunction g_backlightBlur = &recursiveGaussianBlur16;
// Both pipelines receive the value that g_backlightBlur has at construction. A test that wants
// another blur therefore assigns the global first and calls backlightUmbrella() afterwards.
class BlurredBacklight : public BacklightFilter {
public:
    BlurredBacklight() : m_blurred8(this, g_backlightBlur), m_blurred16(this, g_backlightBlur) {}
    RenderPipeline<uchar>* renderPipeline8() override { return &m_blurred8; }
    RenderPipeline<ushort>* renderPipeline16() override { return &m_blurred16; }

private:
    BacklightRenderPipeline<uchar> m_blurred8;
    BacklightRenderPipeline<ushort> m_blurred16;
};
// A plain function, because umbrellaWith takes the address of a factory and not a finished filter.
std::shared_ptr<Filter> makeBlurred() {
    return std::make_shared<BlurredBacklight>();
}
struct RestoreBacklight : test::RestoreEffect<BacklightFilter> {
    // Being a destructor, this also runs when an ASSERT leaves the test early, so a failing blur
    // set by one test can't leak into the next.
    ~RestoreBacklight() { g_backlightBlur = &recursiveGaussianBlur16; }
};
std::shared_ptr<Filter> backlightUmbrella() {
    return test::umbrellaWith<BacklightFilter>(&makeBlurred);
}

// 97 by 83 is no multiple of the tile edges used below (23, 31, 40, 64), so partial tiles occur.
// The shape is 32 by 28 and keeps at least 24 pixels to each border, which leaves the light room
// to spread outside it.
const Rect kBacklightBounds(0, 0, 97, 83);
const Rect kBacklightRenderShape(30, 24, 62, 52);

// Maps 0..255 to the 16-bit range 0..32768, where 32768 is full. With T of two bytes, 255 gives
// (8355840 + 127) / 255 = 32768, 128 gives 16448 and 0 stays 0; with one byte the value passes
// unchanged.
template <class T> T backlightFromByte(int v8) {
    return static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
}

// Expects bounds that start at 0,0, since both loops and the row address start there. Colours
// follow a diagonal ramp that wraps at 256 and is shifted by 70 per channel, so swapped channels
// or misplaced rows show up. Alpha runs from 90 to 249 and so is neither empty nor full.
template <class T> BufferPtr backlightPicture(int channels, const Rect& bounds = kBacklightBounds) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    for (int y = 0; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(0, y));
        for (int x = 0; x < bounds.right; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] =
                    backlightFromByte<T>(c == 3 ? 90 + (x * 7 + y) % 160 : (x * 3 + y * 5 + c * 70) % 256);
    }
    return buffer;
}

// A soft-edged ellipse inside the shape's rectangle.
template <class T> BufferPtr backlightEllipseMask(const Rect& shape = kBacklightRenderShape) {
    auto mask = std::make_shared<VTImageBuffer>(shape, static_cast<int>(sizeof(T)), 1);
    // The centre is that of the pixel grid, hence the −1: for columns 30 to 61 it is 45.5, midway
    // between the two middle pixels.
    const double cx = (shape.left + shape.right - 1) * 0.5, cy = (shape.top + shape.bottom - 1) * 0.5;
    const double rx = shape.width() * 0.5, ry = shape.height() * 0.5;
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
            // d is 0 at the centre and 1 on the ellipse. The factor 6 keeps the mask full up to d
            // = 5/6 and lets it fall to 0 at d = 1; for example d = 0.9 gives 0.6 of full.
            const double m = std::min(std::max((1.0 - d) * 6.0, 0.0), 1.0);
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) = static_cast<T>(m * SampleTraits<T>::full);
        }
    return mask;
}

ParameterMap backlightParameters() {
    return test::effectDefaults<BacklightFilter>();
}

// Copies by rows, using each buffer's own row addresses, so the two need not agree on how rows are
// spaced in memory. The cast comes first so that the byte count is computed in size_t.
BufferPtr copyOf(const VTImageBuffer& b) {
    auto copy = std::make_shared<VTImageBuffer>(b.bounds, b.elementSize, b.channels);
    for (int y = b.bounds.top; y < b.bounds.bottom; ++y)
        std::memcpy(copy->pixelAddress(b.bounds.left, y), b.pixelAddress(b.bounds.left, y),
                    static_cast<std::size_t>(b.bounds.width()) * b.elementSize * b.channels);
    return copy;
}

// The output starts as a copy of the input: the engine writes only the output rectangle.
template <class T>
BufferPtr backlightRender(int tileEdge, const std::shared_ptr<Filter>& filter, const BufferPtr& input,
                          bool threads, const ParameterMap& parameters, const BufferPtr& mask = nullptr,
                          VTResult expected = kResultDone) {
    // A named object, so it lives until the function returns and covers finalRender; an unnamed
    // temporary would be destroyed at the end of this line.
    const RenderTuningScope tiles(tileEdge);
    BufferPtr output = copyOf(*input);
    const Rect& bounds = input->bounds;
    // Without a mask the selection is the whole picture, so the shape that casts the light is then
    // the full bounds.
    const Rect maskRect = mask ? mask->bounds : bounds;
    const RenderRequest request(nullptr, nullptr, filter, 1.0, threads, parameters, false, false,
                                PixelFormat::rgb(input->channels == 4), bounds, maskRect, bounds, 0, 0, input,
                                output, mask, mask);
    // EXPECT rather than ASSERT: the function returns a value, which ASSERT does not allow, and
    // callers get the output even after a mismatch. Tests of failing renders pass the result they
    // expect and ignore the picture.
    EXPECT_EQ(finalRender(request), expected);
    return output;
}

bool backlightSame(const VTImageBuffer& a, const VTImageBuffer& b) {
    return test::sameSamples(a, b);
}

// Compares the bytes of all channels, alpha included, so a difference of one step in one sample
// counts as a changed pixel.
bool backlightSamePixel(const VTImageBuffer& a, const VTImageBuffer& b, int x, int y) {
    return std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y),
                       static_cast<std::size_t>(a.elementSize) * a.channels) == 0;
}

// Up to three parameter changes on top of the defaults. A key of 0 marks an unused slot, so a
// parameter whose key is 0 could not be set this way.
struct Variant {
    const char* name;
    std::int32_t key1;
    QVariant value1;
    std::int32_t key2;
    QVariant value2;
    std::int32_t key3;
    QVariant value3;
};
ParameterMap withVariant(const Variant& v) {
    ParameterMap p = backlightParameters();
    // Slots are applied in order, so if two of them carried the same key, the later one would be
    // applied last.
    for (const auto& kv : {std::make_pair(v.key1, v.value1), std::make_pair(v.key2, v.value2),
                           std::make_pair(v.key3, v.value3)})
        if (kv.first)
            p.insert(kv.first, kv.second);
    return p;
}
// Outline and fill, continuous and stepped, moved and streaked.
const Variant kVariants[] = {
    {"defaults", 0, {}, 0, {}, 0, {}},
    {"fill, 7 slices, moved", BacklightFilter::kDrawingMode, BacklightFilter::kFill, BacklightFilter::kSlices,
     7, BacklightFilter::kInPreview, QStringLiteral("30|20 1179869540")},
    {"continuous, far and blurred", BacklightFilter::kInPreview, QStringLiteral("135|40 1179869540"),
     BacklightFilter::kBlur, QStringLiteral("3 1179870840"), BacklightFilter::kStreaks, 100},
    {"outline, no expansion, strong", BacklightFilter::kExpand, 0, BacklightFilter::kOpacity, 100,
     BacklightFilter::kInPreview, QStringLiteral("200|15 1179869540")},
};

// Empty on purpose: it exists so that the typed tests below run once with 8-bit and once with
// 16-bit samples.
template <class T> class BacklightRender : public ::testing::Test {};
using SampleTypes = ::testing::Types<uchar, ushort>;
TYPED_TEST_SUITE(BacklightRender, SampleTypes);

// ---------------------------------------------------------------------------
// A plain reference of the projection and the composite, pixel by pixel, over
// the render's own light image.

// The bilinear fixed-point sample of the render kit, written out plainly.
int bilinear(const SingleChannelImage<ushort>& L, std::int64_t x, std::int64_t y) {
    // Rounds 16.16 fixed point down to a whole pixel. Integer division truncates towards zero, so
    // negative positions need their own branch: −1 gives −((1 + 65535) / 65536) = −1, where plain
    // division would give 0. The fraction taken from it below thus stays within 0..65535.
    const std::int64_t ix = x >= 0 ? x / 65536 : -((-x + 65535) / 65536);
    const std::int64_t iy = y >= 0 ? y / 65536 : -((-y + 65535) / 65536);
    const auto at = [&](std::int64_t px, std::int64_t py) {
        return std::int64_t(L.valueAt({static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)}));
    };
    const std::int64_t p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
    // More than a shortcut. The four weights are each truncated, so their sum can fall short of
    // 65536: at a fraction of 32769 on both axes they are 16382, 16383, 16383 and 16385, together
    // 65533. A flat light of 32768 would come out as 32766 without this line.
    if (p00 == p10 && p00 == p01 && p00 == p11)
        return static_cast<int>(p00);
    // fx and fy are the weights of the right and lower neighbours, gx and gy those of the left and
    // upper ones. 64-bit arithmetic is needed, as gx * gy reaches 2^32 when both fractions are 0.
    const std::int64_t fx = x - ix * 65536, fy = y - iy * 65536, gx = 65536 - fx, gy = 65536 - fy;
    return static_cast<int>(((p00 * (gx * gy / 65536) + p01 * (gx * fy / 65536) + p10 * (fx * gy / 65536) +
                              p11 * (fx * fy / 65536)) /
                             65536) &
                            0xFFFF);
}

template <class T>
BufferPtr referenceRender(const BufferPtr& input, const ParameterMap& parameters,
                          const BufferPtr& maskBuffer) {
    // The light, built as the render builds it.
    std::unique_ptr<SingleChannelImage<T>> mask;
    // The rectangles are the fixed test bounds and not those of the input, so this reference holds
    // only for pictures made with kBacklightBounds. All scaled rectangles equal the unscaled ones
    // because the renders compared with it run at scale 1.
    RenderContext<T> cx;
    cx.imageBounds = kBacklightBounds;
    cx.maskRect = maskBuffer ? maskBuffer->bounds : kBacklightBounds;
    cx.wholeImageBounds = kBacklightBounds;
    cx.scaledImageBounds = kBacklightBounds;
    cx.scaledMaskRect = cx.maskRect;
    if (maskBuffer) {
        // Works on a copy of the buffer. The context stores a raw pointer to this image, so the
        // unique_ptr is declared outside the block to keep it alive until the light has been
        // built.
        mask = std::make_unique<SingleChannelImage<T>>(VTImageBuffer(*maskBuffer));
        // Positions beyond the mask's rectangle must read as unselected, otherwise light would
        // start outside the shape.
        mask->outsideValue = 0;
        cx.scaledMask = mask.get();
    }
    cx.parameters = &parameters;
    DummyAbortTester never;
    cx.abortTester = &never;
    // Uses the real Gaussian directly and not g_backlightBlur, so a comparison makes sense only
    // while the global still has its default value.
    BacklightLight light(&recursiveGaussianBlur16);
    light.build(cx, nullptr);
    // Both references point into the local light, which therefore has to outlive the pixel loops
    // below.
    const BacklightSettings& b = light.settings();
    const SingleChannelImage<ushort>& L = light.image();

    const PixelFormat of = PixelFormat::rgb(input->channels == 4);
    const PixelFormat gf = PixelFormat::rgb(true);
    const Rect E = b.shape, X = b.lastSlice;
    const double J = b.sliceCount;
    // sliceCount may be fractional and is rounded up. At least two slices are needed, since the
    // step between them on the next line divides by n − 1.
    const int n = std::max(2, static_cast<int>(std::ceil(J)));
    const double m = 1.0 / (n - 1);
    const double u = getIntParameter(parameters, BacklightFilter::kExpand) / 100.0;
    const double cxs = (E.right - E.left - 1) * 0.5 + E.left, cys = (E.bottom - E.top - 1) * 0.5 + E.top;
    // Centres in 16.16 fixed point, rounded to nearest: a centre of 45.5 becomes 2981888. The
    // sampling below adds this value back after scaling, so it has to use the same rounding as the
    // render.
    const std::int64_t c16x = std::int64_t(std::floor(65536 * cxs + 0.5)),
                       c16y = std::int64_t(std::floor(65536 * cys + 0.5));
    ColorGradientRecord record;
    record.fromString(getStringParameter(parameters, BacklightFilter::kGradient));
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(gf);
    evaluator.assign(gradient);
    std::vector<Pixel<ushort>> colour(static_cast<std::size_t>(n), Pixel<ushort>(gf));
    std::vector<std::int64_t> inv(n), centreX(n), centreY(n);
    for (int i = 0; i < n; ++i) {
        const double t = i * m;
        // The gradient position runs from 0 for the first slice to 65536 for the last. With 7
        // slices, slice 3 gets (3 << 32) / (6 * 65536) = 32768, the middle. The widening to 64
        // bits comes before the shift, which would overflow an int.
        evaluator.pixel16(static_cast<std::int32_t>((std::int64_t(i) << 32) / (std::int64_t(n - 1) * 65536)),
                          colour[i]);
        // Stores the inverse of the slice's scale, because the loop maps output pixels back to the
        // light. With an expansion of 50 the last slice is 1.5 times as large, and its inverse is
        // 43691. Slice 0 has t = 0 and so keeps scale 1 and the unshifted centre.
        inv[i] = std::int64_t(std::floor((1 / (u * t + 1)) * 65536 + 0.5));
        centreX[i] = std::int64_t(std::floor((t * b.offset.x + cxs) * 65536 + 0.5));
        centreY[i] = std::int64_t(std::floor((t * b.offset.y + cys) * 65536 + 0.5));
    }
    const int slices = getIntParameter(parameters, BacklightFilter::kSlices);

    BufferPtr expected = copyOf(*input);
    Image<T> out(of, *expected);
    // Pixels outside this rectangle keep the copied input, just as the engine leaves them alone.
    const Rect glowRect = Rect::intersected(b.reach, kBacklightBounds);
    for (int y = glowRect.top; y < glowRect.bottom; ++y)
        for (int x = glowRect.left; x < glowRect.right; ++x) {
            // The accumulator starts with slice 0 at the pixel's own position, with no projection.
            // When first is 0 the loop below composites slice 0 again, so the order and the number
            // of compositing steps are part of the expected result.
            Pixel<ushort> acc(gf);
            copySamples(acc, colour[0]);
            const int w = L.valueAt({x, y});
            *acc.alphaSample() = static_cast<ushort>(std::min(32768, w * *colour[0].alphaSample() >> 15));
            int first = 0;
            // In continuous mode a pixel diagonally off the shape skips slices too small to reach
            // it. With E.left 30, X.left 10, J 20 and x 15, h is ceil(15 * 20 / 20) − 2 = 13; the
            // 2 is a margin. The smaller of h and v counts, so a pixel beyond the shape on one
            // axis only starts at slice 0. The comparison of X with E before each division also
            // rules out a zero divisor.
            if (slices >= 100) {
                int h = 0, v = 0;
                if (X.left < E.left && x < E.left)
                    h = int(std::ceil((E.left - x) * J / (E.left - X.left))) - 2;
                if (E.right < X.right && x > E.right)
                    h = int(std::ceil((x - E.right) * J / (X.right - E.right))) - 2;
                if (X.top < E.top && y < E.top)
                    v = int(std::ceil((E.top - y) * J / (E.top - X.top))) - 2;
                if (E.bottom < X.bottom && y > E.bottom)
                    v = int(std::ceil((y - E.bottom) * J / (X.bottom - E.bottom))) - 2;
                first = std::min(h, v) < 1 ? 0 : std::min(h, v);
            }
            for (int i = first; i < n; ++i) {
                // Inverse projection: take the distance to the slice's centre, shrink it by the
                // inverse scale and add the shape's centre. With centre 45.5, no offset and
                // inverse 43691, x = 47 lies 1.5 from the centre and samples the light at 46.5.
                // For slice 0 this returns x itself.
                const std::int64_t sx = (((std::int64_t(x) * 65536 - centreX[i]) * inv[i]) >> 16) + c16x;
                const std::int64_t sy = (((std::int64_t(y) * 65536 - centreY[i]) * inv[i]) >> 16) + c16y;
                const int v = bilinear(L, sx, sy);
                // Slices without light here are skipped altogether, so they add no rounding of
                // their own to the accumulator.
                if (v > 0) {
                    Pixel<ushort> tmp = colour[i];
                    *tmp.alphaSample() = static_cast<ushort>(std::min(32768, v * *tmp.alphaSample() >> 15));
                    compositeOver(acc, tmp, acc);
                }
            }
            if constexpr (sizeof(T) == 2) {
                // The pixel is attached to the output's memory, so compositing into it writes the
                // result in place.
                Pixel<ushort> o(of);
                o.attach(out.pixelPtr(x, y));
                compositeOver(o, acc, o);
            } else {
                // For 8-bit pictures the finished glow is first reduced to 8 bits and then
                // composited at that depth; the order matters for exact equality. The rounding
                // turns 32768 into 255 and 16384 into 128. The one-pixel image carries the real
                // coordinates so that it lines up with the output.
                Image<uchar> g(gf, Rect(x, y, x + 1, y + 1));
                for (int c = 0; c < 4; ++c)
                    g.pixelPtr(x, y)[c] = static_cast<uchar>((acc[c] * 255 + 16384) >> 15);
                compositeOver8(Rect(x, y, x + 1, y + 1), g, out, out);
            }
        }
    return expected;
}

// Demands bit equality with the reference for four variants, with and without alpha, with and
// without a mask. The engine renders in tiles and with threads on, while the reference walks one
// pixel at a time, so the test covers the light's use in the tiles as well as the arithmetic.
TYPED_TEST(BacklightRender, MatchesAPlainPixelByPixelProjection) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr masks[] = {nullptr, backlightEllipseMask<T>()};
    for (const Variant& v : kVariants)
        for (int channels : {3, 4})
            for (const BufferPtr& mask : masks) {
                SCOPED_TRACE(testing::Message()
                             << v.name << ", " << channels << " channels, mask " << bool(mask));
                const ParameterMap p = withVariant(v);
                const BufferPtr input = backlightPicture<T>(channels);
                const BufferPtr out = backlightRender<T>(40, backlightUmbrella(), input, true, p, mask);
                const BufferPtr expected = referenceRender<T>(input, p, mask);
                // Without this, a render and a reference that both did nothing would pass.
                EXPECT_FALSE(backlightSame(*out, *input));
                // Counts first and checks once, so a failure reports how many pixels differ
                // instead of printing a message for each.
                int differ = 0;
                for (int y = 0; y < kBacklightBounds.bottom; ++y)
                    for (int x = 0; x < kBacklightBounds.right; ++x)
                        differ += !backlightSamePixel(*out, *expected, x, y);
                EXPECT_EQ(differ, 0);
            }
}

TYPED_TEST(BacklightRender, SameSeedSamePixelsForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreBacklight restore;
    for (const Variant& v : kVariants)
        for (int channels : {3, 4}) {
            SCOPED_TRACE(testing::Message() << v.name << ", " << channels << " channels");
            const BufferPtr input = backlightPicture<T>(channels);
            ParameterMap p = withVariant(v);
            // A tile edge far larger than the picture, with threads off, gives the plain baseline.
            // The two tiled renders then test for independence from tiling and for repeatability.
            const BufferPtr whole =
                backlightRender<T>(100000, backlightUmbrella(), input, false, p, backlightEllipseMask<T>());
            const BufferPtr tiled =
                backlightRender<T>(23, backlightUmbrella(), input, true, p, backlightEllipseMask<T>());
            const BufferPtr again =
                backlightRender<T>(23, backlightUmbrella(), input, true, p, backlightEllipseMask<T>());
            EXPECT_TRUE(backlightSame(*whole, *tiled));
            EXPECT_TRUE(backlightSame(*tiled, *again));
            // A new seed has to change the picture. Otherwise the equalities above would hold even
            // if the seed had no effect at all.
            p.insert(BacklightFilter::kSeed, 7);
            EXPECT_FALSE(backlightSame(*whole, *backlightRender<T>(23, backlightUmbrella(), input, true, p,
                                                                   backlightEllipseMask<T>())));
        }
}

// Large enough for several bands of the outline's transform, several tasks
// per tile and long runs of glow pixels in every vector path.
TYPED_TEST(BacklightRender, LargeRenderIsTheSameForAnyTilingAndThreads) {
    using T = TypeParam;
    RestoreBacklight restore;
    const Rect bounds(0, 0, 420, 760);
    const BufferPtr input = backlightPicture<T>(3, bounds);
    const BufferPtr mask = backlightEllipseMask<T>(Rect(60, 90, 360, 690));
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const ParameterMap p = withVariant(v);
        // One large tile without threads is the baseline. The first comparison turns on threads
        // alone and the second also cuts tiles of 150, so the failing line tells which of the two
        // matters.
        const BufferPtr whole = backlightRender<T>(100000, backlightUmbrella(), input, false, p, mask);
        EXPECT_FALSE(backlightSame(*whole, *input));
        EXPECT_TRUE(
            backlightSame(*whole, *backlightRender<T>(100000, backlightUmbrella(), input, true, p, mask)));
        EXPECT_TRUE(
            backlightSame(*whole, *backlightRender<T>(150, backlightUmbrella(), input, true, p, mask)));
    }
}

// A filter renders its light anew every time, also in the image of the last
// render: a filled light must not show through the outline rendered next.
TYPED_TEST(BacklightRender, EachRenderOfOneFilterBuildsItsOwnLight) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr input = backlightPicture<T>(3);
    ParameterMap filled = backlightParameters();
    filled.insert(BacklightFilter::kDrawingMode, BacklightFilter::kFill);
    const ParameterMap outline = backlightParameters();
    // The same filter object is used for both renders, and each result is then compared with that
    // of a fresh filter. The closing check that the two differ matters too: if fill and outline
    // looked alike, a leftover light would go unnoticed.
    const std::shared_ptr<Filter> filter = backlightUmbrella();
    const BufferPtr first = backlightRender<T>(40, filter, input, true, filled, backlightEllipseMask<T>());
    const BufferPtr second = backlightRender<T>(40, filter, input, true, outline, backlightEllipseMask<T>());
    EXPECT_TRUE(backlightSame(*first, *backlightRender<T>(40, backlightUmbrella(), input, true, filled,
                                                          backlightEllipseMask<T>())));
    EXPECT_TRUE(backlightSame(*second, *backlightRender<T>(40, backlightUmbrella(), input, true, outline,
                                                           backlightEllipseMask<T>())));
    EXPECT_FALSE(backlightSame(*first, *second));
}

// The light leaves the selection (no limit to it) but never the output rectangle.
TYPED_TEST(BacklightRender, ChangesReachBeyondTheShapeButStayInTheOutputRectangle) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr input = backlightPicture<T>(3);
    const BufferPtr mask = backlightEllipseMask<T>();
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const ParameterMap p = withVariant(v);
        BacklightFilter filter;
        // The rectangle the filter announces for this shape. It has to contain the shape, and it
        // is the limit against which changed pixels are judged below.
        const Rect reach = filter.outputRectForInput(kBacklightRenderShape, kBacklightBounds, 1.0, p);
        EXPECT_TRUE(kBacklightRenderShape.isInside(reach));
        const BufferPtr out = backlightRender<T>(31, backlightUmbrella(), input, true, p, mask);
        int outsideShape = 0;
        for (int y = 0; y < kBacklightBounds.bottom; ++y)
            for (int x = 0; x < kBacklightBounds.right; ++x) {
                const bool changed = !backlightSamePixel(*out, *input, x, y);
                // Beyond the announced rectangle one changed sample fails the test at once. Inside
                // it, changes are counted only where they lie outside the shape, which shows that
                // the mask does not clip the light.
                if (!reach.contains(IntPoint{x, y}))
                    ASSERT_FALSE(changed) << x << "," << y;
                else if (!kBacklightRenderShape.contains(IntPoint{x, y}))
                    outsideShape += changed;
            }
        EXPECT_GT(outsideShape, 50);
    }
}

// Values the panel never offers, from a preset or a host: the render reads
// them as the nearest value it offers.
TYPED_TEST(BacklightRender, OutOfRangeValuesRenderAsTheNearestAllowedOnes) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr input = backlightPicture<T>(3);
    // One parameter with an out-of-range value and the value it should act as. The optional second
    // parameter goes into both maps, so the pair differs in the tested key alone; a key2 of 0
    // means there is none.
    struct Case {
        std::int32_t key;
        QVariant wild;
        QVariant tame;
        std::int32_t key2;
        QVariant value2;
    };
    // Covers both ends of the ranges: 0, −40 and 1 slices act as 2, and 5000 as 100. In the
    // strings with a bar, the second number is held to 5000, and a first number that is not a
    // number reads as 0.
    const Case cases[] = {
        {BacklightFilter::kSlices, 0, 2, 0, {}},
        {BacklightFilter::kSlices, -40, 2, BacklightFilter::kDrawingMode, BacklightFilter::kFill},
        {BacklightFilter::kSlices, 1, 2, BacklightFilter::kInPreview, QStringLiteral("0|0 1179869540")},
        {BacklightFilter::kSlices, 5000, 100, 0, {}},
        {BacklightFilter::kExpand, -100, 0, BacklightFilter::kSlices, 10},
        {BacklightFilter::kExpand, 100000, 200, 0, {}},
        {BacklightFilter::kOpacity, 900, 100, 0, {}},
        {BacklightFilter::kStreaks, -30, 0, 0, {}},
        {BacklightFilter::kStreakSize, QStringLiteral("0 1179870840"), QStringLiteral("1 1179870840"), 0, {}},
        {BacklightFilter::kBlur, QStringLiteral("-8 1179869540"), QStringLiteral("0 1179869540"),
         BacklightFilter::kSlices, 20},
        {BacklightFilter::kInPreview,
         QStringLiteral("90|1e9 1179870840"),
         QStringLiteral("90|5000 1179870840"),
         0,
         {}},
        {BacklightFilter::kInPreview,
         QStringLiteral("nan|3 1179869540"),
         QStringLiteral("0|3 1179869540"),
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.wild.toString().toStdString());
        ParameterMap wild = backlightParameters(), tame = backlightParameters();
        if (c.key2) {
            wild.insert(c.key2, c.value2);
            tame.insert(c.key2, c.value2);
        }
        wild.insert(c.key, c.wild);
        tame.insert(c.key, c.tame);
        EXPECT_TRUE(backlightSame(
            *backlightRender<T>(40, backlightUmbrella(), input, true, wild, backlightEllipseMask<T>()),
            *backlightRender<T>(40, backlightUmbrella(), input, true, tame, backlightEllipseMask<T>())));
    }
}

// At zero opacity the output must equal the input bit for bit, in the alpha channel too. That
// holds for the outline with a mask and for the fill over the whole picture.
TYPED_TEST(BacklightRender, NoOpacityLeavesThePicture) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr input = backlightPicture<T>(4);
    ParameterMap p = backlightParameters();
    p.insert(BacklightFilter::kOpacity, 0);
    EXPECT_TRUE(backlightSame(
        *backlightRender<T>(40, backlightUmbrella(), input, true, p, backlightEllipseMask<T>()), *input));
    p.insert(BacklightFilter::kDrawingMode, BacklightFilter::kFill);
    EXPECT_TRUE(backlightSame(*backlightRender<T>(40, backlightUmbrella(), input, true, p), *input));
}

// Stands in for the Gaussian and reports failure without touching the image. Its signature has to
// match BacklightLight::BlurFunction, hence the unused parameters.
VTResult backlightFailingBlur(SingleChannelImage<ushort>&, double, const AbortTester&, bool,
                              ProgressUpdateSink*, double, double, int) {
    return kResultFailed;
}
VTResult backlightAbortedBlur(SingleChannelImage<ushort>&, double, const AbortTester&, bool,
                              ProgressUpdateSink*, double, double, int) {
    return kResultAborted;
}

TYPED_TEST(BacklightRender, AFailedBlurFailsTheRender) {
    using T = TypeParam;
    RestoreBacklight restore;
    const BufferPtr input = backlightPicture<T>(3);
    // Assigned before the umbrella is made on the next line, since the pipelines pick up the blur
    // when they are constructed.
    g_backlightBlur = &backlightFailingBlur;
    backlightRender<T>(40, backlightUmbrella(), input, true, backlightParameters(), backlightEllipseMask<T>(),
                       kResultFailed);
    // An abort must come back as an abort and not be folded into a general failure.
    g_backlightBlur = &backlightAbortedBlur;
    backlightRender<T>(40, backlightUmbrella(), input, true, backlightParameters(), backlightEllipseMask<T>(),
                       kResultAborted);
    // No blur asked for: nothing to fail.
    ParameterMap p = backlightParameters();
    p.insert(BacklightFilter::kSlices, 30);
    // The failing blur is still in place, so a finished render shows that it was not called at 30
    // slices.
    g_backlightBlur = &backlightFailingBlur;
    backlightRender<T>(40, backlightUmbrella(), input, true, p, backlightEllipseMask<T>(), kResultDone);
}

TEST(BacklightRenderDepths, SixteenBitsReducedStayNearEightBits) {
    RestoreBacklight restore;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const ParameterMap p = withVariant(v);
        const BufferPtr out8 = backlightRender<uchar>(64, backlightUmbrella(), backlightPicture<uchar>(3),
                                                      true, p, backlightEllipseMask<uchar>());
        const BufferPtr out16 = backlightRender<ushort>(64, backlightUmbrella(), backlightPicture<ushort>(3),
                                                        true, p, backlightEllipseMask<ushort>());
        // Exact equality can't be expected: the 8-bit path rounds the glow to 8 bits before
        // compositing, while the 16-bit path rounds only here. The largest difference over all
        // samples may be two 8-bit steps.
        int worst = 0;
        for (int y = 0; y < kBacklightBounds.bottom; ++y)
            for (int x = 0; x < kBacklightBounds.right; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int a = out8->pixelAddress(x, y)[c];
                    const int b16 = reinterpret_cast<const ushort*>(out16->pixelAddress(x, y))[c];
                    // Rounds to nearest on the way down: 32768 gives 255 and 16384 gives 128.
                    worst = std::max(worst, std::abs((b16 * 255 + 16384) / 32768 - a));
                }
        EXPECT_LE(worst, 2);
    }
}

// ---------------------------------------------------------------------------
// The light image itself.

RenderContext<uchar> boxContext(const ParameterMap& p, const SingleChannelImage<uchar>* mask,
                                const Rect& rect, const Rect& basis = kBacklightBounds) {
    // The context keeps pointers to the parameters and the mask, not copies. Both arguments must
    // therefore outlive it, so callers pass named objects and not temporaries.
    RenderContext<uchar> cx;
    cx.imageBounds = cx.scaledImageBounds = kBacklightBounds;
    // The image itself stays at the test bounds; only the reference size for derived lengths
    // changes, which is how the outline tests get a wide band in a small picture.
    cx.wholeImageBounds = basis;
    cx.maskRect = cx.scaledMaskRect = rect;
    cx.scaledMask = mask;
    cx.parameters = &p;
    return cx;
}

TEST(BacklightLightTest, OutlineIsABandAlongTheEdge) {
    // A hard-edged box, no blur, no streaks: the band runs from w − 1.5
    // inside to 0.5 outside at full strength. Sizes refer to a larger
    // document, so that the band is several pixels wide.
    const Rect box(20, 20, 70, 60);
    SingleChannelImage<uchar> mask(box);
    mask.fill(255);
    mask.outsideValue = 0;
    ParameterMap p = backlightParameters();
    p.insert(BacklightFilter::kSlices, 10);
    p.insert(BacklightFilter::kStreaks, 0);
    p.insert(BacklightFilter::kOpacity, 100);
    const RenderContext<uchar> cx = boxContext(p, &mask, box, Rect(0, 0, 2000, 1500));
    BacklightLight light(&recursiveGaussianBlur16);
    light.build(cx, nullptr);
    const BacklightSettings& b = light.settings();
    ASSERT_EQ(b.lightRect, box.inflated(3));
    ASSERT_EQ(b.opacity16, 32768);
    const double w = b.step;
    // The full-strength part checked below spans from 1.5 − w to 0.5, a width of w − 1. A narrow
    // band would leave that check few or no pixels.
    ASSERT_GT(w, 6.0);
    for (int y = b.lightRect.top; y < b.lightRect.bottom; ++y)
        for (int x = b.lightRect.left; x < b.lightRect.right; ++x) {
            // Signed distance to the contour half a pixel outside the box's pixels, negative inside.
            const double dx = std::max(box.left - 0.5 - x, x - (box.right - 0.5));
            const double dy = std::max(box.top - 0.5 - y, y - (box.bottom - 0.5));
            // Diagonally off a corner the nearest contour point is the corner itself, so the
            // distance is Euclidean. Elsewhere the nearest edge decides, which is the larger of
            // the two signed values.
            const double d = dx > 0 && dy > 0 ? std::hypot(dx, dy) : std::max(dx, dy);
            const int v = light.image().at(x, y);
            // Two transitions go unchecked: from 0.5 to 1.5 outside, and from −0.5 − w to 1.5 − w
            // inside. There the band fades, and its exact values are not part of this test.
            if (d > 1.5 || d < 0.5 - w - 1.0) {
                ASSERT_EQ(v, 0) << x << "," << y << " d " << d;
            } else if (d <= 0.5 && d >= 1.5 - w) {
                ASSERT_EQ(v, 32768) << x << "," << y << " d " << d;
            }
        }
}

// The outline's bands run on several threads; a shape tall enough for
// several bands must give the light of one plain sequential transform.
TEST(BacklightLightTest, OutlineOfATallShapeEqualsASequentialTransform) {
    const Rect box(10, 10, 150, 910);
    SingleChannelImage<uchar> mask(box);
    const double cx = (box.left + box.right - 1) * 0.5, cy = (box.top + box.bottom - 1) * 0.5;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const double d = std::hypot((x - cx) / (box.width() * 0.5), (y - cy) / (box.height() * 0.5));
            mask.at(x, y) = static_cast<uchar>(std::min(std::max((1.0 - d) * 20.0, 0.0), 1.0) * 255.0);
        }
    mask.outsideValue = 0;
    ParameterMap p = backlightParameters();
    p.insert(BacklightFilter::kSlices, 10);
    p.insert(BacklightFilter::kStreaks, 0);
    const Rect basis(0, 0, 2000, 1500);
    const RenderContext<uchar> cx8 = boxContext(p, &mask, box, basis);
    BacklightLight light(&recursiveGaussianBlur16);
    light.build(cx8, nullptr);
    const BacklightSettings& b = light.settings();
    // The expected image below gets no blur, so the comparison is valid only if the light's own
    // blur is negligible.
    ASSERT_LE(b.blur, 0.1);

    SingleChannelImage<ushort> expected(b.lightRect);
    // The transform writes into this image, so it is cleared first; samples the transform leaves
    // alone must read as dark.
    expected.fill(0);
    BacklightDistanceTransform<uchar> transform(expected, b.step, static_cast<float>(b.strength));
    // Has to precede compute. The threshold 127.5 is half of the 8-bit maximum 255, so the contour
    // runs where the soft mask is half selected.
    transform.initialize(mask, BacklightDistanceTransform<uchar>::kMaxDistance, b.lightRect, 127.5);
    // With only one or two bands the threaded path would hardly be exercised, and equality would
    // prove little.
    ASSERT_GT(transform.bands().size(), 2u);
    // Swallows the progress reports, since compute is given a sink and this test has no use for
    // the values.
    struct : ProgressUpdateSink {
        void update(double) override {}
    } quiet;
    DummyAbortTester never;
    transform.compute(never, &quiet);
    int lit = 0;
    for (int y = b.lightRect.top; y < b.lightRect.bottom; ++y)
        for (int x = b.lightRect.left; x < b.lightRect.right; ++x) {
            ASSERT_EQ(light.image().at(x, y), expected.at(x, y)) << x << "," << y;
            lit += expected.at(x, y) > 0;
        }
    // Two black images would be equal as well; this makes sure that there is an outline to
    // compare.
    EXPECT_GT(lit, 1000);
}

// A light takes the image that the last light of its pipeline left, never
// one that a light still alive (a render still running) holds.
TEST(BacklightLightTest, TakesTheImageOnlyOfALightThatIsGone) {
    const Rect box(20, 20, 70, 60);
    SingleChannelImage<uchar> mask(box);
    mask.fill(255);
    mask.outsideValue = 0;
    const ParameterMap p = backlightParameters();
    const RenderContext<uchar> cx = boxContext(p, &mask, box);
    auto spare = std::make_shared<BacklightLight::Spare>();
    // Held by unique_ptr so that the light can be destroyed in the middle of the test.
    auto first = std::make_unique<BacklightLight>(&recursiveGaussianBlur16, spare);
    first->build(cx, nullptr);
    // Used purely as an address to compare. The light behind it is destroyed below, so it must not
    // be read through afterwards.
    const SingleChannelImage<ushort>* image = &first->padded();
    BacklightLight second(&recursiveGaussianBlur16, spare);
    second.build(cx, nullptr);
    EXPECT_NE(&second.padded(), image);
    // Destroying the first light is what hands its image to the spare, so this has to come before
    // the third light builds.
    first.reset();
    BacklightLight third(&recursiveGaussianBlur16, spare);
    third.build(cx, nullptr);
    EXPECT_EQ(&third.padded(), image);
    // Runs one pixel beyond the light's rectangle on every side, because the padded image has a
    // border. The second light drew into an image of its own, so equality shows that reuse changes
    // neither the light nor the border.
    for (int y = third.settings().lightRect.top - 1; y <= third.settings().lightRect.bottom; ++y)
        for (int x = third.settings().lightRect.left - 1; x <= third.settings().lightRect.right; ++x)
            ASSERT_EQ(third.padded().at(x, y), second.padded().at(x, y)) << x << "," << y;
}

TEST(BacklightLightTest, FillIsTheMaskWeightedAndStreaksOnlyThinIt) {
    ParameterMap p = backlightParameters();
    p.insert(BacklightFilter::kDrawingMode, BacklightFilter::kFill);
    p.insert(BacklightFilter::kSlices, 10);
    p.insert(BacklightFilter::kStreaks, 0);
    SingleChannelImage<uchar> mask(kBacklightRenderShape);
    for (int y = kBacklightRenderShape.top; y < kBacklightRenderShape.bottom; ++y)
        for (int x = kBacklightRenderShape.left; x < kBacklightRenderShape.right; ++x)
            mask.at(x, y) = static_cast<uchar>((x * 13 + y * 7) % 256);
    mask.outsideValue = 0;
    const RenderContext<uchar> cx = boxContext(p, &mask, kBacklightRenderShape);
    BacklightLight clean(&recursiveGaussianBlur16);
    clean.build(cx, nullptr);
    const int a = clean.settings().opacity16;
    ASSERT_GT(a, 0);
    // The first context points at p, so the streaks go into a separate map and leave the
    // parameters of the plain light as they were.
    ParameterMap streaked = p;
    streaked.insert(BacklightFilter::kStreaks, 100);
    const RenderContext<uchar> cs = boxContext(streaked, &mask, kBacklightRenderShape);
    BacklightLight thin(&recursiveGaussianBlur16);
    thin.build(cs, nullptr);
    int thinner = 0;
    for (int y = clean.settings().lightRect.top; y < clean.settings().lightRect.bottom; ++y)
        for (int x = clean.settings().lightRect.left; x < clean.settings().lightRect.right; ++x) {
            // Expected light: the mask value scaled to 0..32768 with rounding, then multiplied by
            // the opacity. A mask value of 128 becomes 16448, and with an opacity of 16384 the
            // light is 8224. Outside the shape it is 0.
            const int m =
                kBacklightRenderShape.contains(IntPoint{x, y}) ? (mask.at(x, y) * 32768 + 128) / 255 : 0;
            ASSERT_EQ(clean.image().at(x, y), m * a >> 15);
            // Streaks may remove light but not add any, at no pixel. The count afterwards makes
            // sure that they removed some.
            ASSERT_LE(thin.image().at(x, y), clean.image().at(x, y));
            thinner += thin.image().at(x, y) < clean.image().at(x, y);
        }
    EXPECT_GT(thinner, 100);
}

// Streaks are sized at full resolution, so a reduced preview shows the same streaks, smaller.
TEST(BacklightSettingsTest, StreakSizeIsInFullSizePixelsAtAnyScale) {
    const ParameterMap p = backlightParameters();
    const Rect basis(0, 0, 1000, 800);
    const BacklightSettings full = BacklightSettings::read(p, basis, basis, 1.0);
    // A preview at a quarter of the size: the picture shrinks to 250 by 200 while the basis stays
    // at full size and the scale is 4.
    const BacklightSettings quarter = BacklightSettings::read(p, Rect(0, 0, 250, 200), basis, 4.0);
    EXPECT_FLOAT_EQ(full.streakSize, quarter.streakSize);
    // The basis diagonal is about 1280.6, so 10 * 0.05 percent of it is about 6.4 pixels, the same
    // at both scales.
    EXPECT_NEAR(full.streakSize, 10 * 0.05 * std::hypot(1000.0, 800.0) / 100.0, 1e-3);
    // Render-pixel sizes do shrink with the scale.
    EXPECT_NEAR(quarter.offset.y * 4.0, full.offset.y, 1e-3);
}

} // namespace
