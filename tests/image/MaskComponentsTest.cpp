/*
 * Runs splitMaskToComponents8 and splitMaskToComponents16 over small, random and extreme masks and
 * checks the MaskComponents record they fill: the component list, its count and the label image.
 * floodPieces is an independent reference, and expectMatchesFlood compares a record with it piece
 * by piece and pixel by pixel. That comparison needs a record made with order 0 and scale 1, since
 * both lists are read in step. Many 8-bit tests draw their mask with maskFromRows and go through
 * split, while the progress test calls the splitter directly with its own sink and abort tester.
 */
#include "image/MaskComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

// Reference result for one piece: half-open bounds and the number of set pixels.
struct Piece {
    Rect bounds;
    int pixelCount = 0;
};

// 8-connected pieces by flood fill, numbered in the row order of their first
// pixel; label -1 for background. Indexed over the mask's bounds.
template <class T>
std::vector<Piece> floodPieces(const SingleChannelImage<T>& mask, std::vector<int>& label) {
    const Rect& b = mask.bounds();
    const int w = b.width(), h = b.height();
    label.assign(static_cast<std::size_t>(w * h), -1);
    std::vector<Piece> pieces;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        // Scanning by rows means that the first unlabelled set pixel of a piece fixes its number.
        // In a mask 5 wide, start 7 is column 2 of row 1.
        if (label[start] >= 0 || mask.at(b.left + start % w, b.top + start / w) == 0)
            continue;
        const int id = static_cast<int>(pieces.size());
        Piece piece;
        piece.bounds =
            Rect(b.left + start % w, b.top + start / w, b.left + start % w + 1, b.top + start / w + 1);
        label[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % w, py = p / w;
            ++piece.pixelCount;
            piece.bounds = Rect(
                std::min(piece.bounds.left, b.left + px), std::min(piece.bounds.top, b.top + py),
                std::max(piece.bounds.right, b.left + px + 1), std::max(piece.bounds.bottom, b.top + py + 1));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = px + dx, ny = py + dy;
                    // Neighbours are tested in local coordinates before q is formed, so q cannot
                    // wrap into the next row and the mask's outsideValue plays no part.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int q = ny * w + nx;
                    if (label[q] < 0 && mask.at(b.left + nx, b.top + ny) != 0) {
                        // Label on push, not on pop: a pixel with several neighbours in the piece
                        // would otherwise be pushed more than once and counted again in
                        // pixelCount.
                        label[q] = id;
                        stack.push_back(q);
                    }
                }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// A failed ASSERT leaves only this function; the calling test carries on with its next statement.
template <class T> void expectMatchesFlood(const SingleChannelImage<T>& mask, const MaskComponents& record) {
    std::vector<int> label;
    const std::vector<Piece> pieces = floodPieces(mask, label);
    ASSERT_EQ(record.componentCount, static_cast<int>(pieces.size()));
    ASSERT_EQ(record.components.size(), pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(record.components[k].index, static_cast<int>(k));
        EXPECT_EQ(record.components[k].bounds, pieces[k].bounds) << "piece " << k;
        EXPECT_EQ(record.components[k].pixelCount, pieces[k].pixelCount) << "piece " << k;
    }
    const Rect& b = mask.bounds();
    // The label image is one pixel larger than the mask on each side, and that border must hold
    // kNoPiece.
    const Rect r = b.inflated(1);
    ASSERT_EQ(record.labels->bounds(), r);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // inMask is tested first: for a border pixel the index into label would be out of
            // range or land in another row.
            const bool inMask = b.contains(IntPoint{x, y});
            const int expected = inMask && label[(y - b.top) * b.width() + (x - b.left)] >= 0
                                     ? label[(y - b.top) * b.width() + (x - b.left)]
                                     : MaskComponents::kNoPiece;
            ASSERT_EQ(record.labels->at(x, y), expected) << x << "," << y;
        }
}

class MaskComponentsRecordingSink : public ProgressUpdateSink {
public:
    void update(double v) override { values.push_back(v); }
    std::vector<double> values;
};

// Reports an abort from poll number abortAt on: with 3, two polls return false, the third and
// later ones true. The counter is mutable because isAborted() is const.
class MaskComponentsCountingAbort : public AbortTester {
public:
    explicit MaskComponentsCountingAbort(int abortAt) : m_abortAt(abortAt) {}
    bool isAborted() const override { return ++m_calls >= m_abortAt; }
    int calls() const { return m_calls; }

private:
    int m_abortAt;
    mutable int m_calls = 0;
};

// Builds an 8-bit mask from text, '#' as 255 and other characters as 0, with its top left pixel at
// origin. The width comes from the first row, so rows must not be empty and no row may be shorter
// than the first.
std::unique_ptr<Mask8> maskFromRows(const std::vector<const char*>& rows, const IntPoint& origin = {0, 0}) {
    const int w = static_cast<int>(std::strlen(rows[0]));
    auto mask = std::make_unique<Mask8>(
        Rect(origin.x, origin.y, origin.x + w, origin.y + static_cast<int>(rows.size())));
    // With 255 here, a read beyond the bounds would see a set pixel and could join pieces that
    // touch the edge.
    mask->outsideValue = 255; // must not matter
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < w; ++x)
            mask->at(origin.x + x, origin.y + y) = rows[y][x] == '#' ? 255 : 0;
    return mask;
}

int split(MaskComponents& record, const Mask8& mask, int order = 0, double scale = 1.0) {
    // 99 is neither of the results the tests expect, 0 and -1, so a call that leaves the result
    // unwritten shows up.
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    splitMaskToComponents8(record, &result, noAbort, nullptr, 0, mask, order, scale);
    return result;
}

} // namespace

TEST(MaskComponentsTest, RandomMasksMatchFloodFill) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 12; ++trial) {
        Mask16 mask(Rect(-7, 3, 41, 36));
        // The divisor cycles through 2, 3, 4 and 5, so each serves three of the 12 trials. The
        // bounds start at (-7, 3), which exposes labels addressed from 0 instead of from the
        // mask's corner.
        const unsigned density = 2 + trial % 4; // 1 in density pixels set
        for (int y = mask.bounds().top; y < mask.bounds().bottom; ++y)
            for (int x = mask.bounds().left; x < mask.bounds().right; ++x)
                mask.at(x, y) = rng() % density == 0 ? static_cast<ushort>(1 + rng() % 32768) : 0;
        MaskComponents record;
        std::int32_t result = 99;
        DummyAbortTester noAbort;
        splitMaskToComponents16(record, &result, noAbort, nullptr, 0, mask, 0, 1.0);
        ASSERT_EQ(result, 0);
        expectMatchesFlood(mask, record);
    }
}

TEST(MaskComponentsTest, Connectivity) {
    struct Case {
        std::vector<const char*> rows;
        int pieces;
    } cases[] = {
        {{"#....", ".#...", "..#..", "...#.", "....#"}, 1}, // diagonal chain
        {{"##...", "##...", "..##.", "..##."}, 1},          // squares touching at a corner
        {{"##.##", "##.##"}, 2},                            // one empty column apart
        {{"#.#.#", ".....", "#.#.#"}, 6},                   // isolated pixels
        {{"#...#", "#...#", "#.#.#", "##.##", "#...#"}, 1}, // arms that meet further down
    };
    for (const Case& c : cases) {
        const auto owned = maskFromRows(c.rows, {3, -2});
        const Mask8& mask = *owned;
        MaskComponents record;
        EXPECT_EQ(split(record, mask), 0);
        // The count written in the table also checks the flood fill, which the next call takes as
        // its reference.
        EXPECT_EQ(record.componentCount, c.pieces);
        expectMatchesFlood(mask, record);
    }
}

// Samples 1 and 255 are each a piece of their own, since the zero between them keeps them apart.
TEST(MaskComponentsTest, AnyNonZeroSampleCounts) {
    Mask8 mask(Rect(0, 0, 4, 1));
    mask.at(0, 0) = 1;
    mask.at(1, 0) = 0;
    mask.at(2, 0) = 255;
    mask.at(3, 0) = 0;
    MaskComponents record;
    EXPECT_EQ(split(record, mask), 0);
    EXPECT_EQ(record.componentCount, 2);
}

// With no piece the result is -1, yet the label image is still there at the grown bounds. Its
// sample at (4, 4) is 0, which in a filled record names piece 0, so labels can be read only once
// componentCount is known to be above zero.
TEST(MaskComponentsTest, EmptyMaskGivesMinusOne) {
    Mask8 mask(Rect(0, 0, 9, 7));
    mask.fill(0);
    mask.outsideValue = 255;
    MaskComponents record;
    EXPECT_EQ(split(record, mask), -1);
    EXPECT_EQ(record.componentCount, 0);
    EXPECT_TRUE(record.components.empty());
    ASSERT_TRUE(record.labels);
    EXPECT_EQ(record.labels->bounds(), Rect(-1, -1, 10, 8));
    EXPECT_EQ(record.labels->at(4, 4), 0);
}

TEST(MaskComponentsTest, Orders) {
    const auto owned = maskFromRows({
        "#...#....",
        "#...#....",
        "....#..#.",
        "....#....",
        "#...#..##",
        "....#..##",
    });
    const Mask8& mask = *owned;
    MaskComponents plain;
    ASSERT_EQ(split(plain, mask), 0);
    // Pieces by first pixel: 0 at (0, 0), 2 pixels, rows 0-1; 1 at (4, 0), 6 pixels,
    // rows 0-5; 2 at (7, 2), 1 pixel; 3 at (0, 4), 1 pixel; 4 at (7, 4), 4 pixels, rows 4-5.
    ASSERT_EQ(plain.componentCount, 5);
    const std::vector<std::pair<int, std::vector<int>>> expected = {
        {0, {0, 1, 2, 3, 4}}, {1, {0, 1, 2, 3, 4}}, // tops 0, 0, 2, 4, 4
        {2, {1, 4, 3, 2, 0}},                       // bottoms 6, 6, 5, 3, 2 (equal keys in either order)
        {3, {2, 3, 0, 4, 1}},                       // counts 1, 1, 2, 4, 6
        {4, {1, 4, 0, 2, 3}},                       // counts 6, 4, 2, 1, 1
    };
    for (const auto& [order, indices] : expected) {
        MaskComponents record;
        ASSERT_EQ(split(record, mask, order), 0);
        ASSERT_EQ(record.components.size(), indices.size());
        std::vector<int> got;
        for (const MaskComponent& c : record.components)
            got.push_back(c.index);
        // Ties may come in either order: compare the sort keys, then the set.
        auto key = [&](int index) {
            // plain was split with order 0, so a piece's index is also its place in the list.
            const MaskComponent& c = plain.components[index];
            // Negated keys stand for the descending orders: in order 2 a bottom of 6 gives -6,
            // which comes before the -2 of a piece that ends higher up.
            switch (order) {
            case 1:
                return c.bounds.top;
            case 2:
                return -c.bounds.bottom;
            case 3:
                return c.pixelCount;
            case 4:
                return -c.pixelCount;
            default:
                return index;
            }
        };
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(key(got[i]), key(indices[i])) << "order " << order << " position " << i;
        // Matching keys alone would accept a piece listed twice: in order 3, pieces 2 and 3 both
        // have the key 1.
        std::vector<int> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));
        // Labels still name pieces by index, whatever the order: (4, 3) is in B.
        const auto b = std::find_if(record.components.begin(), record.components.end(),
                                    [](const MaskComponent& c) { return c.pixelCount == 6; });
        ASSERT_NE(b, record.components.end());
        EXPECT_EQ(record.labels->at(4, 3), b->index);
    }
}

TEST(MaskComponentsTest, ScaleDownsLabelsAndBounds) {
    Mask8 mask(Rect(0, 0, 10, 10));
    mask.fill(0);
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 8; ++x)
            mask.at(x, y) = 200;
    MaskComponents record;
    ASSERT_EQ(split(record, mask, 0, 2.0), 0);
    // These are the grown bounds (-1, -1, 11, 11) halved and rounded outward: 11 / 2 = 5.5 becomes
    // 6.
    ASSERT_EQ(record.labels->bounds(), Rect(-1, -1, 6, 6));
    ASSERT_EQ(record.componentCount, 1);
    // (3, 2, 8, 6) halved is (1.5, 1, 4, 3), and the left edge goes down to 1.
    EXPECT_EQ(record.components[0].bounds, Rect(1, 1, 4, 3));
    EXPECT_EQ(record.components[0].pixelCount, 20); // full size
    for (int y = -1; y < 6; ++y)
        for (int x = -1; x < 6; ++x) {
            // Each label comes from the mask pixel at twice its coordinates: x = 2 reads column 4,
            // inside the piece, but x = 1 reads column 2, outside it. Column 1 therefore belongs
            // to the bounds above and still holds no label.
            const int sx = static_cast<int>(std::floor(x * 2.0 + 0.5)),
                      sy = static_cast<int>(std::floor(y * 2.0 + 0.5));
            const bool piece = sx >= 3 && sx < 8 && sy >= 2 && sy < 6;
            EXPECT_EQ(record.labels->at(x, y), piece ? 0 : MaskComponents::kNoPiece) << x << "," << y;
        }
}

TEST(MaskComponentsTest, MoreProvisionalLabelsThanSixteenBitsHold) {
    // Bands of comb teeth joined below: every tooth starts a provisional label
    // (over 70,000 in all) while each band is a single piece.
    const int w = 1024, bands = 140;
    Mask8 mask(Rect(0, 0, w, bands * 3));
    mask.fill(0);
    for (int band = 0; band < bands; ++band)
        for (int x = 0; x < w; ++x) {
            // The third row of each band stays zero and separates it from the next. 512 teeth in
            // each of 140 bands make 71,680.
            mask.at(x, band * 3) = x % 2 == 0 ? 255 : 0;
            mask.at(x, band * 3 + 1) = 255;
        }
    MaskComponents record;
    ASSERT_EQ(split(record, mask), 0);
    EXPECT_EQ(record.componentCount, bands);
    expectMatchesFlood(mask, record);
}

TEST(MaskComponentsTest, MorePiecesThanLabelsCanNameIsRefused) {
    // Isolated pixels on a lattice of step 2: 255 × 257 = 65,535 pieces fit
    // (indices up to 0xFFFE), one more cannot be told from "no piece".
    Mask8 mask(Rect(0, 0, 510, 515));
    mask.fill(0);
    for (int y = 0; y < 514; y += 2)
        for (int x = 0; x < 510; x += 2)
            mask.at(x, y) = 255;
    MaskComponents fits;
    ASSERT_EQ(split(fits, mask), 0);
    EXPECT_EQ(fits.componentCount, 65535);
    // (508, 512) is the last set pixel in row order, so it carries the last index.
    EXPECT_EQ(fits.labels->at(508, 512), 65534);
    EXPECT_EQ(fits.components.back().pixelCount, 1);

    // This pixel is two rows below (0, 512), so it touches no piece and makes number 65,536. The
    // split is then refused as a whole: no component is kept.
    mask.at(0, 514) = 255;
    MaskComponents tooMany;
    EXPECT_EQ(split(tooMany, mask), -1);
    EXPECT_EQ(tooMany.componentCount, 0);
    EXPECT_TRUE(tooMany.components.empty());
}

TEST(MaskComponentsTest, ProgressAndAbort) {
    const auto owned = maskFromRows({"#..#", "....", "##.."});
    const Mask8& mask = *owned;
    MaskComponents record;
    MaskComponentsRecordingSink sink;
    std::int32_t result = 99;
    DummyAbortTester noAbort;
    splitMaskToComponents8(record, &result, noAbort, &sink, 0, mask, 3, 1.0);
    EXPECT_EQ(result, 0);
    // The vectors are compared exactly, so the number of updates and their order are fixed along
    // with the values.
    EXPECT_EQ(sink.values, (std::vector<double>{0.2, 0.3, 0.4, 1.0}));

    // Abort polled per row: stopping at any poll leaves by the exception.
    MaskComponentsCountingAbort counter(1 << 30);
    MaskComponents counted;
    splitMaskToComponents8(counted, &result, counter, nullptr, 0, mask, 0, 1.0);
    // The limit of 1 << 30 is not reached, so this run completes and yields the number of polls.
    // The loop below then aborts at each of them in turn, the last included.
    const int polls = counter.calls();
    EXPECT_GE(polls, 2 * 5); // two row passes over the 5 rows of the grown bounds
    for (int at = 1; at <= polls; ++at) {
        MaskComponentsCountingAbort abort(at);
        MaskComponents partial;
        EXPECT_THROW(splitMaskToComponents8(partial, &result, abort, nullptr, 0, mask, 0, 1.0),
                     RenderAbortException);
    }
}
