/*
 * Checks which cells ContourIterator yields, and in what order. contourIteratorWalk drives an
 * iterator from a start call until isValid turns false and collects the positions, while
 * expectedCells works out the same list straight from the samples; the random test compares the
 * two. The other tests fix single rules with small hand-made images: the value beyond the border,
 * equality with the threshold, NaN, row starts, rects of no height and progress. Several tests
 * reuse one iterator, so a start call must begin afresh with the image as it then is.
 */
#include "image/edges/ContourIterator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace lustrane;

namespace {

// A cell is named by its top-left corner and spans the samples (x, y) to (x + 1, y + 1), so cells
// above or left of the image have coordinates one below its bounds.
struct Cell {
    int x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "(" << c.x << ", " << c.y << ")";
}

// With whole set, rect is ignored, and callers pass a default Rect.
template <class T>
std::vector<Cell> contourIteratorWalk(ContourIterator<T>& it, const Rect& rect, bool whole = false) {
    std::vector<Cell> cells;
    if (whole)
        it.start();
    else
        it.startInRect(rect);
    for (; it.isValid(); it.next())
        cells.push_back({it.x(), it.y()});
    return cells;
}

// The walk written out plainly: the first row of cells runs from left' to
// right - 1, every later row from left' - 1; a cell is listed when its
// corners (outside value beyond the bounds) lie on both sides.
template <class T>
std::vector<Cell> expectedCells(const SingleChannelImage<T>& image, const Rect& rect, T threshold) {
    const Rect& b = image.bounds();
    // The comparison is strict, so a sample equal to the threshold counts as not above. The bounds
    // test comes first because corners of border cells lie outside the image, where the outside
    // value stands in.
    auto above = [&](int x, int y) {
        const T v = b.contains(IntPoint{x, y}) ? image.at(x, y) : image.outsideValue;
        return threshold < v;
    };
    // Only a rect that begins exactly at the image's edge is widened by one cell. With bounds
    // starting at x = 3, a rect starting at 3 gives 2, while starts at 1 or 5 stay as they are.
    const int left = rect.left == b.left ? rect.left - 1 : rect.left;
    const int top = rect.top == b.top ? rect.top - 1 : rect.top;
    std::vector<Cell> cells;
    auto visit = [&](int x, int y) {
        const bool a = above(x, y), c = above(x + 1, y), d = above(x, y + 1), e = above(x + 1, y + 1);
        if (!(a == c && a == d && a == e))
            cells.push_back({x, y});
    };
    // This compares with the shifted top, so a rect of no height at the image's top edge still has
    // a row: for Rect(3, -2, 12, -2) top is -3 and bottom -2, and row -3 is walked.
    if (rect.bottom <= top)
        return cells;
    // The first examined cell counts even for an empty row.
    visit(left, top);
    for (int x = left + 1; x < rect.right; ++x)
        visit(x, top);
    // For Rect(5, 0, 12, 6) the first row covers x from 5 to 11 and each later row x from 4 to 11.
    for (int y = top + 1; y < rect.bottom; ++y)
        for (int x = left - 1; x < rect.right; ++x)
            visit(x, y);
    return cells;
}

class ContourIteratorRecordingSink : public ProgressUpdateSink {
public:
    void update(double v) override { values.push_back(v); }
    std::vector<double> values;
};

} // namespace

TEST(ContourIteratorTest, RandomImagesMatchThePlainWalk) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 rng(7);
    const Rect bounds(3, -2, 17, 9);
    Mask8 image(bounds);
    // Inside the image, at each edge, reaching beyond it, and degenerate rects.
    const Rect rects[] = {
        bounds,           Rect(5, 0, 12, 6), Rect(3, 1, 10, 9),   Rect(6, -2, 17, 4), Rect(3, -2, 4, 9),
        Rect(8, 3, 8, 7), Rect(8, 3, 12, 3), Rect(3, -2, 12, -2), Rect(1, -4, 19, 11)};
    for (int trial = 0; trial < 40; ++trial) {
        // About one sample in four is above the threshold of 100, which gives many crossings as
        // well as uniform cells to skip.
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                image.at(x, y) = static_cast<uchar>(rng() % 4 == 0 ? 200 : 20);
        // Odd trials put the surroundings above the threshold, even ones below, so border cells
        // are tried from both sides.
        image.outsideValue = trial % 2 ? 200 : 0;
        for (const Rect& r : rects) {
            if (!r.isInside(bounds.inflated(2)))
                continue;
            ContourIterator<uchar> it(image);
            it.threshold = 100;
            EXPECT_EQ(contourIteratorWalk(it, r), expectedCells(image, r, uchar(100))) << "trial " << trial;
        }
    }
}

TEST(ContourIteratorTest, OutsideValueDecidesTheBorderCells) {
    const Rect bounds(0, 0, 5, 4);
    Mask16 image(bounds);
    image.fill(100);
    // 200 is above the threshold; 100 equals it and 50 is below, so with these two the image and
    // its surroundings lie on one side and no cell may appear.
    for (ushort outside : {ushort(200), ushort(100), ushort(50)}) {
        image.outsideValue = outside;
        ContourIterator<ushort> it(image);
        it.threshold = 100;
        const std::vector<Cell> cells = contourIteratorWalk(it, Rect(), true);
        if (outside <= 100) {
            EXPECT_TRUE(cells.empty());
            continue;
        }
        // Exactly the cells with corners both inside and outside the image.
        std::vector<Cell> ring;
        // The loops run row by row because the order of the cells is compared too. They list 18 of
        // the 30 cells, leaving out the 4 × 3 cells with all corners inside the image.
        for (int y = -1; y < 4; ++y)
            for (int x = -1; x < 5; ++x)
                if (x == -1 || y == -1 || x == 4 || y == 3)
                    ring.push_back({x, y});
        EXPECT_EQ(cells, ring);
    }
}

TEST(ContourIteratorTest, SingleSampleYieldsItsFourCellsInRowOrder) {
    Mask8 image(Rect(0, 0, 9, 9));
    image.fill(10);
    image.at(4, 5) = 11;
    ContourIterator<uchar> it(image);
    it.threshold = 10; // equal counts as not above
    // The sample at (4, 5) is in turn the bottom right, bottom left, top right and top left corner
    // of these four cells.
    const std::vector<Cell> expected = {{3, 4}, {4, 4}, {3, 5}, {4, 5}};
    EXPECT_EQ(contourIteratorWalk(it, Rect(), true), expected);

    // The first crossing cell is (3, 4), so the checks below see the raised sample at corner 3,
    // its bottom right. corner must give the address inside the image itself, not that of a copy.
    it.startInRect(image.bounds());
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(it.flag(ContourIterator<uchar>::BottomRight), 1);
    EXPECT_EQ(it.flag(ContourIterator<uchar>::TopLeft), 0);
    EXPECT_EQ(it.sample(3), 11);
    EXPECT_EQ(it.corner(3), &image.at(4, 5));

    image.at(4, 5) = 10;
    EXPECT_TRUE(contourIteratorWalk(it, Rect(), true).empty());
}

TEST(ContourIteratorTest, FloatNaNAndEqualSamplesAreNotAbove) {
    FieldFloat image(Rect(0, 0, 6, 6));
    image.fill(0.0f);
    // A comparison with NaN is false, so this sample falls on the same side as the zeros around it
    // and makes no crossing.
    image.at(2, 2) = std::numeric_limits<float>::quiet_NaN();
    image.at(4, 4) = 0.5f;
    ContourIterator<float> it(image);
    it.threshold = 0.5f;
    EXPECT_TRUE(contourIteratorWalk(it, Rect(), true).empty());
    image.at(4, 4) = 0.51f;
    EXPECT_EQ(contourIteratorWalk(it, Rect(), true).size(), 4u);
}

TEST(ContourIteratorTest, InteriorRectStartsLaterRowsOneCellFurtherLeft) {
    Mask8 image(Rect(0, 0, 12, 12));
    image.fill(255);
    image.outsideValue = 255;
    // Make every cell cross: alternate columns.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; x += 2)
            image.at(x, y) = 0;
    ContourIterator<uchar> it(image);
    it.threshold = 127;
    const Rect rect(4, 3, 8, 6);
    // Stays true only while the walk is in row 3, the rect's top.
    bool firstRow = true;
    int rowStarts = 0;
    std::vector<Cell> cells;
    for (it.startInRect(rect); it.isValid(); it.next()) {
        if (it.y() != rect.top)
            firstRow = false;
        if (firstRow) {
            EXPECT_FALSE(it.isAtLineStart());
        }
        if (it.isAtLineStart()) {
            ++rowStarts;
            EXPECT_EQ(it.x(), rect.left - 1);
        }
        cells.push_back({it.x(), it.y()});
    }
    // Rows 4 and 5 begin at x = 3, one left of the rect, and are counted; row 3 begins at x = 4
    // and must not report a line start.
    EXPECT_EQ(rowStarts, 2);
    EXPECT_EQ(cells.front(), (Cell{4, 3}));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), Cell{3, 3}), 0);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), Cell{3, 4}), 1);
    EXPECT_EQ(cells.back(), (Cell{7, 5}));

    // At the image's left edge the first row starts at left - 1, later rows at left - 2.
    image.fill(0);
    image.outsideValue = 0;
    image.at(0, 1) = 255;
    image.at(0, 2) = 255;
    std::vector<Cell> edge = contourIteratorWalk(it, Rect(0, 0, 3, 4));
    const std::vector<Cell> expectedEdge = {{-1, 0}, {0, 0}, {-1, 1}, {0, 1}, {-1, 2}, {0, 2}};
    EXPECT_EQ(edge, expectedEdge);
}

TEST(ContourIteratorTest, ZeroHeightRects) {
    Mask8 image(Rect(0, 0, 6, 6));
    image.fill(0);
    // This sample is the top right corner of cell (1, 3), where the first rect below begins, so an
    // empty walk there shows that the crossing was passed over on purpose.
    image.at(2, 3) = 255;
    image.at(2, 0) = 255;
    ContourIterator<uchar> it(image);
    it.threshold = 127;
    // Not at the top edge: finished at once even though the first cell crosses.
    EXPECT_TRUE(contourIteratorWalk(it, Rect(1, 3, 4, 3)).empty());
    // At the top edge: the row of cells just above the image.
    const std::vector<Cell> above = {{1, -1}, {2, -1}};
    EXPECT_EQ(contourIteratorWalk(it, Rect(1, 0, 4, 0)), above);
}

TEST(ContourIteratorTest, ProgressOncePerRowWithinRange) {
    Mask8 image(Rect(0, 0, 7, 5));
    image.fill(0);
    ContourIterator<uchar> it(image);
    it.threshold = 127;
    ContourIteratorRecordingSink sink;
    // No cell crosses in a uniform image, so the start call itself runs through all the rows and
    // has made every report when it returns.
    it.start(&sink, 0.2, 0.6);
    EXPECT_FALSE(it.isValid());
    // Rows of cells -1 .. 4: one report per row change.
    ASSERT_EQ(sink.values.size(), 6u);
    for (std::size_t i = 1; i < sink.values.size(); ++i)
        EXPECT_LE(sink.values[i - 1], sink.values[i]);
    EXPECT_GT(sink.values.front(), 0.2);
    EXPECT_DOUBLE_EQ(sink.values.back(), 0.6); // later rows are longer: clamped
}
