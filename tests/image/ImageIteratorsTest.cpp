/*
 * Checks the iterators that step through a rectangle of pixels, with or without an image behind
 * them. One group of tests walks a rectangle and compares the visited positions with lists built
 * by plain nested loops, in row order or column order. Others write through an iterator and read
 * back by direct addressing, or walk empty rectangles. The last group passes a recording sink into
 * the walk and compares the progress values it collects. Walks follow one pattern: start, test
 * validity before touching a pixel, then advance.
 */
#include "image/Image.h"
#include "image/ProgressRange.h"
#include "image/RectIterator.h"
#include "image/geometry/Vector2.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lustrane;

namespace {

// Keeps each reported value in order, so a test can check how many reports came as well as what
// they were.
struct ImageIteratorsRecordingSink : ProgressUpdateSink {
    std::vector<double> values;
    void update(double v) override { values.push_back(v); }
};

void expectValues(const std::vector<double>& got, const std::vector<double>& want) {
    // The lengths must match before the loop, which indexes both vectors by the size of the first.
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_DOUBLE_EQ(got[i], want[i]) << i;
}

// Runs the loop every caller writes and records the positions and line starts.
template <class It>
std::vector<IntPoint> imageIteratorsWalk(It& it, const Rect& r, ProgressUpdateSink* sink, double from,
                                         double to, std::vector<bool>* lineStarts = nullptr) {
    // The iterator comes in by reference and is started here, so a caller can pass the same one
    // twice to test a restart. Line starts are recorded in step with the points, one flag per
    // position.
    std::vector<IntPoint> points;
    for (it.startInRect(r, sink, from, to); it.isValid(); it.next()) {
        points.push_back({it.x, it.y});
        if (lineStarts)
            lineStarts->push_back(it.isAtLineStart());
    }
    return points;
}

// The reference order for row-wise walks. A rectangle with no width or height, or with swapped
// edges, gives an empty list because the loops never run.
std::vector<IntPoint> rowMajor(const Rect& r) {
    std::vector<IntPoint> p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            p.push_back({x, y});
    return p;
}

std::vector<IntPoint> columnMajor(const Rect& r) {
    std::vector<IntPoint> p;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            p.push_back({x, y});
    return p;
}

} // namespace

TEST(ImageIterators, VisitOrderAddressingAndLineStarts) {
    // The bounds start away from the origin, so an iterator that counted from 0 instead of using
    // image coordinates would give wrong positions and addresses.
    Image<ushort> img(PixelFormat::rgb(true), Rect(100, 50, 110, 58));
    const Rect r(102, 51, 105, 55);
    {
        Image<ushort>::LeftToRightTopToBottomIterator it(img);
        std::vector<bool> starts;
        std::vector<IntPoint> seen;
        for (it.startInRect(r); it.isValid(); it.next()) {
            seen.push_back({it.x, it.y});
            starts.push_back(it.isAtLineStart());
            EXPECT_EQ(it.samples(), img.pixelPtr(it.x, it.y));
            // The coordinates stored here are read back by the const iterator further down, so
            // that block depends on this one having run first.
            it.pixel()[0] = ushort(it.x);
            it.pixel()[3] = ushort(it.y);
        }
        EXPECT_EQ(seen, rowMajor(r));
        // The rectangle is 3 pixels wide, so lines start at indices 0, 3, 6 and 9.
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ(starts[i], i % 3 == 0);
        // After the last pixel the iterator rests on the row just past the rectangle, here 55.
        EXPECT_EQ(it.y, r.bottom);
    }
    {
        Image<ushort>::TopToBottomLeftToRightIterator it(img);
        std::vector<bool> starts;
        EXPECT_EQ(imageIteratorsWalk(it, r, nullptr, 0, 1, &starts), columnMajor(r));
        // Columns are 4 pixels high, so here the line starts fall at indices 0, 4 and 8.
        for (std::size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ(starts[i], i % 4 == 0);
    }
    {
        Image<ushort>::LeftToRightTopToBottomConstIterator it(img);
        std::vector<IntPoint> seen;
        for (it.startInRect(r); it.isValid(); it.next()) {
            seen.push_back({it.x, it.y});
            EXPECT_EQ(it.pixel()[0], it.x);
            EXPECT_EQ(it.pixel()[3], it.y);
        }
        EXPECT_EQ(seen, rowMajor(r));
        EXPECT_FALSE(it.isValid());
    }
    // start() walks the whole bounds.
    Image<ushort>::LeftToRightTopToBottomIterator whole(img);
    // The bounds are 10 by 8, hence 80 steps.
    int n = 0;
    for (whole.start(); whole.isValid(); whole.next())
        ++n;
    EXPECT_EQ(n, 80);
}

TEST(ImageIterators, AssigningTheCurrentPixelWritesTheImage) {
    Image<uchar> img(PixelFormat::rgb(true), Rect(0, 0, 5, 3));
    // Clearing first gives the pixels outside the walked rectangle a known value, so a stray write
    // shows up below.
    img.fillRect(0, img.bounds());
    Pixel<uchar> red(img.format);
    red[0] = 255;
    red.setOpaque();
    Image<uchar>::LeftToRightTopToBottomIterator it(img);
    for (it.startInRect(Rect(1, 1, 4, 2)); it.isValid(); it.next())
        it.pixel() = red;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = y == 1 && x >= 1 && x < 4;
            EXPECT_EQ(img.pixelPtr(x, y)[0], inside ? 255 : 0);
            EXPECT_EQ(img.pixelPtr(x, y)[3], inside ? 255 : 0);
        }
}

TEST(ImageIterators, SingleChannelIteratorsOverEveryElementType) {
    SingleChannelImage<float> field(Rect(-2, -2, 3, 2));
    SingleChannelImage<float>::LeftToRightTopToBottomIterator w(field);
    // With y between -2 and 1, x * 10 + y differs for each pixel, so a misplaced write cannot go
    // unnoticed.
    for (w.start(); w.isValid(); w.next())
        w.value() = float(w.x * 10 + w.y);
    SingleChannelImage<float>::LeftToRightTopToBottomConstIterator c(field);
    int n = 0;
    for (c.start(); c.isValid(); c.next(), ++n)
        EXPECT_EQ(c.value(), float(c.x * 10 + c.y));
    EXPECT_EQ(n, 20);
    SingleChannelImage<float>::TopToBottomLeftToRightIterator col(field);
    EXPECT_EQ(imageIteratorsWalk(col, field.bounds(), nullptr, 0, 1), columnMajor(field.bounds()));

    SingleChannelImage<Vector2<float>> vectors(Rect(0, 0, 3, 2));
    SingleChannelImage<Vector2<float>>::LeftToRightTopToBottomIterator v(vectors);
    for (v.start(); v.isValid(); v.next())
        v.value() = Vector2<float>(float(v.x), float(v.y));
    EXPECT_EQ(vectors.at(2, 1), Vector2<float>(2, 1));

    SingleChannelImage<uchar> mask(Rect(0, 0, 7, 3)); // padded rows
    SingleChannelImage<uchar>::LeftToRightTopToBottomIterator m(mask);
    // The values run from 0 to 20 without a gap, while rows in memory do not follow on directly; a
    // walk that ignored the padding would put later rows in the wrong place.
    for (m.start(); m.isValid(); m.next())
        m.value() = uchar(m.x + 7 * m.y);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(mask.at(x, y), x + 7 * y);

    Image<double> d(PixelFormat::rgb(false), Rect(0, 0, 2, 2));
    Image<double>::TopToBottomLeftToRightIterator dc(d);
    EXPECT_EQ(imageIteratorsWalk(dc, d.bounds(), nullptr, 0, 1), columnMajor(d.bounds()));
}

TEST(ImageIterators, EmptyRectsAreNotValid) {
    Image<uchar> img(PixelFormat::rgb(false), Rect(0, 0, 4, 4));
    SingleChannelImage<ushort> mask(Rect(0, 0, 4, 4));
    // No width, no height, and edges in reversed order.
    const Rect empties[] = {Rect(1, 1, 1, 3), Rect(1, 1, 3, 1), Rect(2, 2, 1, 1)};
    ImageIteratorsRecordingSink sink;
    for (const Rect& r : empties) {
        Image<uchar>::LeftToRightTopToBottomIterator a(img);
        Image<uchar>::TopToBottomLeftToRightIterator b(img);
        Image<uchar>::LeftToRightTopToBottomConstIterator c(img);
        SingleChannelImage<ushort>::LeftToRightTopToBottomIterator d(mask);
        SingleChannelImage<ushort>::TopToBottomLeftToRightIterator e(mask);
        SingleChannelImage<ushort>::LeftToRightTopToBottomConstIterator f(mask);
        RectIteratorLeftToRightTopToBottom g;
        EXPECT_TRUE(imageIteratorsWalk(a, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(b, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(c, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(d, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(e, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(f, r, &sink, 0, 1).empty());
        EXPECT_TRUE(imageIteratorsWalk(g, r, &sink, 0, 1).empty());
    }
    // One sink served all the walks, so this shows that an empty walk reports nothing at all, not
    // even its end value.
    EXPECT_TRUE(sink.values.empty());
}

TEST(ImageIterators, ProgressOncePerLine) {
    Image<uchar> img(PixelFormat::rgb(false), Rect(0, 0, 5, 5));
    const Rect r(1, 1, 4, 3); // 3 x 2
    {
        ImageIteratorsRecordingSink sink;
        Image<uchar>::LeftToRightTopToBottomIterator it(img);
        imageIteratorsWalk(it, r, &sink, 0.2, 0.4);
        // Reports come after a finished line, never at the start: 3 of 6 pixels give 0.2 + 0.2 * 3
        // / 6 = 0.3, then 0.4.
        expectValues(sink.values, {0.3, 0.4});
    }
    {
        ImageIteratorsRecordingSink sink;
        Image<uchar>::LeftToRightTopToBottomConstIterator it(img);
        imageIteratorsWalk(it, r, &sink, 0.2, 0.4);
        expectValues(sink.values, {0.3, 0.4});
    }
    {
        ImageIteratorsRecordingSink sink;
        Image<uchar>::TopToBottomLeftToRightIterator it(img);
        imageIteratorsWalk(it, r, &sink, 0.2, 0.4);
        // Walking by columns makes three lines of 2 pixels, so there are three reports instead of
        // two.
        expectValues(sink.values, {0.2 + 0.2 * 2 / 6, 0.2 + 0.2 * 4 / 6, 0.4});
    }
    {
        ImageIteratorsRecordingSink sink;
        RectIteratorLeftToRightTopToBottom it;
        EXPECT_EQ(imageIteratorsWalk(it, Rect(-3, 7, 0, 9), &sink, 0.2, 0.4), rowMajor(Rect(-3, 7, 0, 9)));
        expectValues(sink.values, {0.3, 0.4});
    }
    // Nested ranges compose: a walk of 0..1 inside {parent, 0.3, 0.6} moves the parent to 0.6.
    {
        ImageIteratorsRecordingSink parent;
        ProgressRange range(&parent, 0.3, 0.6);
        SingleChannelImage<float> f(Rect(0, 0, 2, 3));
        SingleChannelImage<float>::LeftToRightTopToBottomIterator it(f);
        imageIteratorsWalk(it, f.bounds(), &range, 0.0, 1.0);
        // Three rows report 1/3, 2/3 and 1, which the range maps to 0.3 + 0.3 / 3 = 0.4, then 0.5
        // and 0.6.
        expectValues(parent.values, {0.4, 0.5, 0.6});
    }
    // Restarting resets the count.
    {
        ImageIteratorsRecordingSink sink;
        Image<uchar>::LeftToRightTopToBottomIterator it(img);
        // This first walk has no sink but still passes over 6 pixels. If they were carried over,
        // the second walk's values would exceed 1.
        imageIteratorsWalk(it, r, nullptr, 0, 1);
        imageIteratorsWalk(it, r, &sink, 0, 1);
        expectValues(sink.values, {0.5, 1.0});
    }
}
