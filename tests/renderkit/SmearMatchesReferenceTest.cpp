/*
 * Compares the fast smear with the scalar reference walk, byte for byte, over many scenes. A Case
 * and a ReferenceScene describe a scene; expectSameAsReferenceAtLevel builds it, runs the
 * reference once and then the fast entry points that apply, each into its own destination.
 * expectSameAsReference repeats this for each level of lanes, and the tests at the end vary the
 * field, mask, layout and row width. The random generator is seeded anew for each comparison, so
 * the levels see the same pixels.
 */
#include "SmearReference.h"
#include "image/RandomGenerator.h"
#include "renderkit/smoothing/SmearAlongField.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace lustrane;

namespace {

// Constant directions still come with a swirling field, so a smear that read the field by mistake
// would give other pixels.
enum class FieldKind { Swirl, Constant, Broken };
// View: a soft mask that is a view into a wider image, so its rows lie further apart than its width.
enum class MaskKind { Full, Holes, Smaller, Soft, View };

// The cases fill this by position, so a new member belongs at the end with a default, or the
// existing rows shift their meaning.
struct Case {
    const char* name;
    FieldKind field;
    Vector2<float> constant;
    bool wrap;
    MaskKind mask;
    bool alpha;
    int length;
    // When several of the area options are set, partWidth wins over smallerSource, and
    // smallerSource over partOnly.
    bool smallerSource = false;
    bool partOnly = false;
    int partWidth = 0; // when set, the area: that many columns from the third, every row
};

// Where the scene lies and what its pixels hold, beyond what a case varies.
struct ReferenceScene {
    bool grey = false; // one colour sample a pixel
    IntPoint shift{};  // every rectangle of the scene moved by this
};

// The fast smear against the reference walk on one scene, every sample of the destination; a field
// walk also with its walk data made, as a render's parts share it.
template <class T> void expectSameAsReferenceAtLevel(const Case& c, const ReferenceScene& scene) {
    // Moves a rectangle by the scene's shift. Each one has to go through it, or the parts of the
    // scene would no longer lie over each other.
    auto at = [&](const Rect& r) { return r.translated(scene.shift); };
    const Rect bounds = at(Rect(5, 3, 48, 33));
    const Rect sourceBounds = c.smallerSource ? at(Rect(9, 6, 40, 30)) : bounds;
    const PixelFormat format =
        scene.grey ? PixelFormat::make(PixelFormat::kModeGray, 1, c.alpha) : PixelFormat::rgb(c.alpha);
    const int full = SampleTraits<T>::full;
    // The source is drawn first and a soft mask after it from the same sequence, so changing the
    // source's size or format changes the soft mask too.
    RandomGenerator rng(7);
    Image<T> source(format, sourceBounds);
    for (int y = sourceBounds.top; y < sourceBounds.bottom; ++y)
        for (int x = sourceBounds.left; x < sourceBounds.right; ++x)
            for (int ch = 0; ch < format.totalChannels; ++ch)
                source.pixelPtr(x, y)[ch] = static_cast<T>(rng.below(full + 1));
    const Rect maskBounds = c.mask == MaskKind::Smaller ? at(Rect(12, 8, 40, 27)) : bounds;
    // For View the painted image has rows of 61 samples, of which the mask shows 43; code that
    // stepped by the mask's width would read the wrong rows. For the other kinds both rectangles
    // are the same.
    SingleChannelImage<T> wholeMask(c.mask == MaskKind::View ? at(Rect(0, 0, 61, 40)) : maskBounds);
    const Rect& painted = wholeMask.bounds();
    for (int y = painted.top; y < painted.bottom; ++y)
        for (int x = painted.left; x < painted.right; ++x) {
            T v = static_cast<T>(full);
            // Clears blocks of four by three pixels, about one in three: the block from (8, 3) has
            // 2 + 1 = 3 and is cleared, the one from (4, 3) has 1 + 1 = 2 and stays.
            if (c.mask == MaskKind::Holes && ((x / 4 + y / 3) % 3 == 0))
                v = 0;
            if (c.mask == MaskKind::Soft || c.mask == MaskKind::View)
                v = static_cast<T>(rng.below(full + 1));
            wholeMask.at(x, y) = v;
        }
    // Refers to wholeMask's samples in the View case, so wholeMask has to stay alive as long as
    // mask is used.
    const SingleChannelImage<T> mask(wholeMask, maskBounds);
    SingleChannelImage<Vector2<float>> field(bounds);
    const float cx = 26.3f + scene.shift.x, cy = 17.7f + scene.shift.y;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const float dx = x - cx, dy = y - cy;
            // The added 1 keeps the divisor away from 0 at the centre and the steps shorter than a
            // pixel: for an offset of (3, 4) r is 6 and the step about (-0.67, 0.5).
            const float r = std::sqrt(dx * dx + dy * dy) + 1.0f;
            Vector2<float> v(-dy / r, dx / r);
            if (c.field == FieldKind::Broken) {
                // Long steps, a still spot, and values no walk can follow.
                v = Vector2<float>(v.x * 3.5f, v.y * 2.5f);
                if ((x + y) % 17 == 0)
                    v = Vector2<float>(0.0f, 0.0f);
                // NaN fails each comparison, so a walk that adds it must end rather than turn it
                // into a pixel index.
                if ((x * 7 + y) % 41 == 0)
                    v = Vector2<float>(std::numeric_limits<float>::quiet_NaN(), 1.0f);
                // 3e9 does not fit a 32 bit integer; the position has to be rejected, or folded
                // back by wrapping, before it is converted.
                if ((x * 3 + y * 5) % 53 == 0)
                    v = Vector2<float>(3e9f, 0.0f);
            }
            field.at(x, y) = v;
        }
    const SmearDirection direction{c.field == FieldKind::Constant, c.constant};
    // The smeared pixels themselves lie in the source; its walks may leave it and read its edge.
    const Rect area = c.partWidth > 0
                          ? Rect(bounds.left + 2, bounds.top, bounds.left + 2 + c.partWidth, bounds.bottom)
                      : c.smallerSource ? sourceBounds
                      : c.partOnly      ? at(Rect(7, 4, 31, 29))
                                        : bounds;
    // One or two pixels smaller than the bounds on each side, so some walks start outside it and
    // are folded in by their first step.
    const Rect wrapRect = at(Rect(6, 4, 46, 31));
    const DummyAbortTester never;
    Image<T> want(format, bounds), got(format, bounds), viaVector(format, bounds), viaWalk(format, bounds);
    // 3 marks untouched samples. As the whole bounds are compared later, a write outside the area
    // or where the mask is 0 shows up as well.
    for (Image<T>* image : {&want, &got, &viaVector, &viaWalk})
        image->fillRect(T(3), bounds);
    VTResult wantResult = -1, gotResult = -1;
    // The walks of the reference end at the field's bounds, which is also the limit expected of
    // the calls below.
    reference::referenceSmear(direction, wantResult, source, mask, &field, field.bounds(), want, area,
                              c.length, c.wrap, wrapRect, never, nullptr, 0, 1);
    if constexpr (sizeof(T) == 1)
        smearAlongField8(direction, gotResult, source, mask, field, got, area, c.length, c.wrap, wrapRect,
                         never, nullptr, 0, 1);
    else
        smearAlongField16(direction, gotResult, source, mask, field, got, area, c.length, c.wrap, wrapRect,
                          never, nullptr, 0, 1);
    ASSERT_EQ(wantResult, kResultDone);
    ASSERT_EQ(gotResult, kResultDone);
    int differing = 0, changed = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            // Compares the raw samples, alpha included, with no tolerance.
            const bool same =
                std::memcmp(want.pixelPtr(x, y), got.pixelPtr(x, y), sizeof(T) * format.totalChannels) == 0;
            differing += !same;
            changed += want.pixelPtr(x, y)[0] != T(3);
            // differing already counts this pixel, so the first three are reported one by one and
            // the rest just in the total.
            if (!same && differing < 4)
                ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(differing, 0);
    // Guards against a scene where nothing is smeared and equality proves nothing. With the
    // smaller mask 28 × 19 = 532 pixels are selected, above the 1290 / 3 = 430 asked for.
    EXPECT_GT(changed, area.width() * area.height() / 3);
    if (c.field != FieldKind::Constant) {
        // Built from the same source, mask and field that are passed to the call; the result must
        // not depend on whether the smear gets it.
        const SmearWalkData walk(source, mask, field);
        VTResult walkResult = -1;
        smearAlongField(direction, walkResult, source, mask, field, viaWalk, area, c.length, c.wrap, wrapRect,
                        never, nullptr, 0, 1, &walk);
        ASSERT_EQ(walkResult, kResultDone);
        // 43 is the width of bounds, 48 - 5, and has to follow if that rectangle changes.
        for (int y = bounds.top; y < bounds.bottom; ++y)
            ASSERT_EQ(std::memcmp(want.rowPtr(y), viaWalk.rowPtr(y), sizeof(T) * format.totalChannels * 43),
                      0)
                << "row " << y << " with the walk data";
    }
    // A constant direction walks within the mask's bounds without a field.
    if (c.field == FieldKind::Constant && c.mask != MaskKind::Smaller) {
        // The reference walked within the field's bounds, so the two can be compared just when the
        // mask covers that same rectangle.
        VTResult vectorResult = -1;
        if constexpr (sizeof(T) == 1)
            smearAlongVector8(vectorResult, source, mask, c.constant, viaVector, area, c.length, c.wrap,
                              wrapRect, never, nullptr, 0, 1);
        else
            smearAlongVector16(vectorResult, source, mask, c.constant, viaVector, area, c.length, c.wrap,
                               wrapRect, never, nullptr, 0, 1);
        ASSERT_EQ(vectorResult, kResultDone);
        for (int y = bounds.top; y < bounds.bottom; ++y)
            ASSERT_EQ(std::memcmp(want.rowPtr(y), viaVector.rowPtr(y), sizeof(T) * format.totalChannels * 43),
                      0)
                << "row " << y;
    }
}

// At every level of lanes the machine has: eight lanes, four and the plain walk.
template <class T> void expectSameAsReference(const Case& c, const ReferenceScene& scene = {}) {
    for (simd::CpuLevel level : test::cpuLevels()) {
        SCOPED_TRACE(simd::levelName(level));
        // A named local, so that the cap lasts through the comparison below; a temporary would be
        // gone before it began.
        const simd::CpuLevelCap cap(level);
        expectSameAsReferenceAtLevel<T>(c, scene);
    }
}

TEST(SmearMatchesReference, EveryCaseGivesTheReferencePixels) {
    // -1.91986 radians are -110 degrees, which gives a unit step of about (-0.342, -0.940); the
    // case across the weave uses the vector at right angles to it.
    const Vector2<float> weave(std::cos(-1.91986f), std::sin(-1.91986f)); // a weave turned by 20 degrees
    // The lengths cover both ends: 0 still walks one step each way, while 50 walks 25, enough to
    // leave the field from many of its pixels.
    const Case cases[] = {
        {"swirl", FieldKind::Swirl, {}, false, MaskKind::Full, false, 9},
        {"swirl, length 0 walks one step", FieldKind::Swirl, {}, false, MaskKind::Full, false, 0},
        {"swirl, long walks", FieldKind::Swirl, {}, false, MaskKind::Full, false, 50},
        {"swirl wrapped", FieldKind::Swirl, {}, true, MaskKind::Full, false, 20},
        {"swirl, mask with holes", FieldKind::Swirl, {}, false, MaskKind::Holes, false, 12},
        {"swirl, mask smaller than the field", FieldKind::Swirl, {}, false, MaskKind::Smaller, false, 12},
        {"swirl, alpha, all selected", FieldKind::Swirl, {}, false, MaskKind::Full, true, 18},
        {"swirl, soft mask, alpha", FieldKind::Swirl, {}, false, MaskKind::Soft, true, 10},
        {"swirl, soft mask in a wider image", FieldKind::Swirl, {}, false, MaskKind::View, false, 13},
        {"swirl, soft mask, long walks", FieldKind::Swirl, {}, false, MaskKind::Soft, false, 40},
        {"swirl, alpha, wrapped, part", FieldKind::Swirl, {}, true, MaskKind::Holes, true, 15, false, true},
        {"swirl, smaller source", FieldKind::Swirl, {}, false, MaskKind::Full, false, 14, true},
        {"broken field", FieldKind::Broken, {}, false, MaskKind::Full, false, 16},
        {"broken field wrapped, alpha", FieldKind::Broken, {}, true, MaskKind::Holes, true, 16},
        {"constant along a weave", FieldKind::Constant, weave, false, MaskKind::Full, false, 8},
        {"constant across, wrapped",
         FieldKind::Constant,
         {weave.y, -weave.x},
         true,
         MaskKind::Full,
         false,
         30},
        {"constant, alpha, all selected", FieldKind::Constant, weave, false, MaskKind::Full, true, 9},
        {"constant, alpha, holes", FieldKind::Constant, {0.0f, -1.0f}, false, MaskKind::Holes, true, 6},
        {"constant, smaller mask", FieldKind::Constant, {-1.0f, 0.0f}, true, MaskKind::Smaller, false, 11},
        {"constant, part, soft mask",
         FieldKind::Constant,
         {0.6f, 0.8f},
         false,
         MaskKind::Soft,
         true,
         7,
         false,
         true},
        {"constant, smaller source",
         FieldKind::Constant,
         {0.3f, -0.9f},
         true,
         MaskKind::Full,
         false,
         13,
         true},
    };
    for (const Case& c : cases) {
        // Names the case in the failure messages of everything called below.
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("8 bits");
            expectSameAsReference<uchar>(c);
        }
        {
            SCOPED_TRACE("16 bits");
            expectSameAsReference<ushort>(c);
        }
    }
}

// One colour sample a pixel, and a scene reaching left of and above the origin, where a walk's
// pixel is not its bilinear sample's first neighbour: the reference pixels, with walk data or
// without.
TEST(SmearMatchesReference, EveryLayoutGivesTheReferencePixels) {
    // A selection of masks and fields, since each is run for every scene below at both sample
    // depths.
    const Case cases[] = {
        {"swirl, soft mask", FieldKind::Swirl, {}, false, MaskKind::Soft, false, 17},
        {"swirl, holes, part", FieldKind::Swirl, {}, false, MaskKind::Holes, false, 30, false, true},
        {"swirl, smaller mask, alpha", FieldKind::Swirl, {}, false, MaskKind::Smaller, true, 12},
        {"broken field, soft mask", FieldKind::Broken, {}, false, MaskKind::View, false, 16},
        {"swirl wrapped", FieldKind::Swirl, {}, true, MaskKind::Soft, false, 20},
    };
    // The shift of (-25, -12) moves the bounds to columns -20 to 22 and rows -9 to 20, so walks
    // cross zero on both axes. There truncating and rounding down give different pixels.
    const struct {
        const char* name;
        ReferenceScene scene;
    } scenes[] = {
        {"grey", {true, {}}},
        {"grey, across the origin", {true, {-25, -12}}},
        {"rgb, across the origin", {false, {-25, -12}}},
        {"rgb, far from the origin", {false, {130, 70}}},
    };
    for (const auto& scene : scenes)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << scene.name << ", " << c.name);
            expectSameAsReference<uchar>(c, scene.scene);
            expectSameAsReference<ushort>(c, scene.scene);
        }
}

// Rows are smeared eight, four or one pixel at a time as their width allows: every mix of them
// gives the reference pixels.
TEST(SmearMatchesReference, EveryRowWidthGivesTheReferencePixels) {
    // 13 for instance is 8 + 4 + 1, and 3 has room for single pixels alone. The area starts at the
    // third of 43 columns, so a width must not exceed 41.
    for (int width : {1, 3, 4, 5, 8, 11, 12, 13, 16, 19, 20, 21, 28, 36}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const Case soft{"soft mask", FieldKind::Swirl, {}, false, MaskKind::Soft, false, 12, false, false,
                        width};
        // At width 1 the area is column 7, where the holes take rows 6 to 8, 15 to 17 and 24 to
        // 26. That leaves 21 of 30 pixels selected, above the third that has to change.
        const Case alpha{"alpha", FieldKind::Swirl, {}, false, MaskKind::Holes, true, 9, false, false, width};
        for (const Case& c : {soft, alpha}) {
            SCOPED_TRACE(c.name);
            expectSameAsReference<uchar>(c);
            expectSameAsReference<ushort>(c);
        }
    }
}

} // namespace
