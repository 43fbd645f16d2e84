#include "image/MaskComponents.h"

#include "image/BadAllocation.h"
#include "image/LabelSets.h"
#include "image/ParallelParts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace lustrane {

namespace {

template <class F> void withBadAllocation(F&& f) {
    try {
        f();
    } catch (const BadAllocation&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

void sortComponents(std::vector<MaskComponent>& components, std::int32_t order) {
    auto sortBy = [&](auto less) { std::stable_sort(components.begin(), components.end(), less); };
    switch (order) {
    case MaskComponents::kOrderTopAscending:
        sortBy([](const MaskComponent& a, const MaskComponent& b) { return a.bounds.top < b.bounds.top; });
        break;
    case MaskComponents::kOrderBottomDescending:
        sortBy(
            [](const MaskComponent& a, const MaskComponent& b) { return a.bounds.bottom > b.bounds.bottom; });
        break;
    case MaskComponents::kOrderCountAscending:
        sortBy([](const MaskComponent& a, const MaskComponent& b) { return a.pixelCount < b.pixelCount; });
        break;
    case MaskComponents::kOrderCountDescending:
        sortBy([](const MaskComponent& a, const MaskComponent& b) { return a.pixelCount > b.pixelCount; });
        break;
    default:
        break;
    }
}

constexpr std::int32_t kStripRows = 64;

RectList labelStrips(const Rect& r) {
    RectList strips;
    for (std::int64_t top = r.top; top < r.bottom; top += kStripRows)
        strips.emplace_back(r.left, static_cast<std::int32_t>(top), r.right,
                            static_cast<std::int32_t>(std::min<std::int64_t>(r.bottom, top + kStripRows)));
    return strips;
}

// A stretch of non-zero samples [start, end) of one row, with its provisional label.
struct Run {
    std::int32_t start;
    std::int32_t end;
    std::uint32_t label;
};

// Appends the runs of non-zero samples of one row; zero and non-zero
// stretches are skipped a machine word at a time.
template <class T> void findRuns(const T* row, std::int32_t width, std::vector<Run>& runs) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2, "8- or 16-bit samples");
    constexpr std::int32_t perWord = static_cast<std::int32_t>(8 / sizeof(T));
    constexpr std::uint64_t ones = sizeof(T) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    constexpr std::uint64_t highs = sizeof(T) == 1 ? 0x8080808080808080ull : 0x8000800080008000ull;
    auto word = [row](std::int32_t x) {
        std::uint64_t v;
        std::memcpy(&v, row + x, sizeof v);
        return v;
    };
    std::int32_t x = 0;
    while (x < width) {
        while (x + perWord <= width && word(x) == 0)
            x += perWord;
        while (x < width && row[x] == 0)
            ++x;
        if (x >= width)
            break;
        const std::int32_t start = x;
        // A word without a zero lane lies wholly inside the run.
        while (x + perWord <= width) {
            const std::uint64_t v = word(x);
            if (((v - ones) & ~v & highs) != 0)
                break;
            x += perWord;
        }
        while (x < width && row[x] != 0)
            ++x;
        runs.push_back(Run{start, x, 0});
    }
}

// The provisional labels of a mask: its runs row by row (runs rowStart[i] to rowStart[i + 1] lie
// on row i of the ringed rectangle) and the sets their labels were merged into.
struct RunLabels {
    std::vector<Run> runs;
    std::vector<std::size_t> rowStart;
    LabelSets sets;
    std::uint32_t nextLabel = 1;
};

// Provisional labels by runs of non-zero samples, row by row: a run takes
// the label of the first run above that touches it (8-connected: the runs
// overlap or meet at a corner) and merges the others; a run that touches
// none starts a new label. Labels are 32-bit, so a speckled mask may need
// any number of them without wrapping into a label already in use.
template <class T>
void labelRuns(const SingleChannelImage<T>& mask, const Rect& r, const AbortTester& abortTester,
               RunLabels& out) {
    const Rect maskBounds = mask.bounds();
    const std::int32_t h = r.height();
    const std::int32_t maskWidth = std::max(0, maskBounds.width());
    std::vector<Run>& runs = out.runs;
    std::vector<std::size_t>& rowStart = out.rowStart;
    LabelSets& sets = out.sets;
    std::uint32_t& nextLabel = out.nextLabel;
    rowStart.assign(static_cast<std::size_t>(std::max(h, 0)) + 1, 0);
    for (std::int32_t row = 0; row < h; ++row) {
        abortTester.checkAbort();
        rowStart[row] = runs.size();
        if (row == 0 || row == h - 1 || maskWidth == 0)
            continue;
        withBadAllocation([&] {
            findRuns(mask.rowPtr(r.top + row), maskWidth, runs);
            std::size_t above = rowStart[row - 1];
            const std::size_t aboveEnd = rowStart[row];
            for (std::size_t i = rowStart[row]; i < runs.size(); ++i) {
                Run& run = runs[i];
                // Skip runs above that end left of this one's corner neighbour.
                while (above < aboveEnd && runs[above].end < run.start)
                    ++above;
                std::uint32_t label = 0;
                for (std::size_t j = above; j < aboveEnd && runs[j].start <= run.end; ++j) {
                    const std::uint32_t v = runs[j].label;
                    if (label == 0)
                        label = v;
                    else if (v != label)
                        sets.merge(static_cast<std::int32_t>(v), static_cast<std::int32_t>(label));
                }
                if (label == 0) {
                    label = nextLabel++;
                    sets.add(static_cast<std::int32_t>(label));
                }
                run.label = label;
            }
        });
    }
    rowStart[std::max(h, 0)] = runs.size();
}

// Writing the label image is most of the work and each row stands alone,
// so strips of rows go to the thread pool.
void writeLabels(const RunLabels& provisional, const std::vector<std::int32_t>& pieceOf, const Rect& r,
                 const AbortTester& abortTester, SingleChannelImage<ushort>& labels) {
    const std::vector<Run>& runs = provisional.runs;
    const std::vector<std::size_t>& rowStart = provisional.rowStart;
    const std::int32_t w = r.width();
    RectList strips;
    withBadAllocation([&] { strips = labelStrips(r); });
    ParallelParts::forEachRect(strips, [&](const Rect& strip) {
        for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
            abortTester.checkAbort();
            const std::int32_t row = y - r.top;
            ushort* dst = labels.rowPtr(y);
            // Column i of the mask row is column i + 1 of the label row.
            std::int32_t done = 0;
            for (std::size_t i = rowStart[row]; i < rowStart[row + 1]; ++i) {
                const Run& run = runs[i];
                std::fill(dst + done, dst + run.start + 1, MaskComponents::kNoPiece);
                std::fill(dst + run.start + 1, dst + run.end + 1, static_cast<ushort>(pieceOf[run.label]));
                done = run.end + 1;
            }
            std::fill(dst + done, dst + w, MaskComponents::kNoPiece);
        }
    });
}

// The labels sampled down by scale, nearest neighbour.
std::shared_ptr<SingleChannelImage<ushort>> scaledLabels(const SingleChannelImage<ushort>& labels,
                                                         const Rect& r, double scale) {
    const Rect scaled = r.scaleDownOutward(scale);
    std::shared_ptr<SingleChannelImage<ushort>> small;
    withBadAllocation([&] {
        small = std::make_shared<SingleChannelImage<ushort>>(scaled);
        small->outsideValue = 0;
    });
    for (std::int32_t y = scaled.top; y < scaled.bottom; ++y) {
        ushort* dst = small->rowPtr(y);
        const auto sy = static_cast<std::int32_t>(std::floor(y * scale + 0.5));
        const bool rowInside = sy >= r.top && sy < r.bottom;
        for (std::int32_t x = scaled.left; x < scaled.right; ++x) {
            const auto sx = static_cast<std::int32_t>(std::floor(x * scale + 0.5));
            dst[x - scaled.left] =
                rowInside && sx >= r.left && sx < r.right ? labels.at(sx, sy) : MaskComponents::kNoPiece;
        }
    }
    return small;
}

template <class T>
void splitMask(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
               ProgressUpdateSink* sink, const SingleChannelImage<T>& mask, std::int32_t order,
               double scale) {
    auto report = [sink](double v) {
        if (sink)
            sink->update(v);
    };
    auto fail = [&] {
        record.componentCount = 0;
        record.components.clear();
        record.labels->fill(0);
        if (result)
            *result = -1;
    };

    // The ring of R around the mask is background whatever the mask's outside value.
    const Rect maskBounds = mask.bounds();
    const Rect r = maskBounds.inflated(1);
    const std::int32_t h = r.height();

    withBadAllocation([&] {
        record.labels = std::make_shared<SingleChannelImage<ushort>>(r);
        record.labels->outsideValue = 0;
    });

    RunLabels provisional;
    labelRuns(mask, r, abortTester, provisional);
    std::vector<Run>& runs = provisional.runs;
    const std::vector<std::size_t>& rowStart = provisional.rowStart;
    const LabelSets& sets = provisional.sets;
    const std::uint32_t nextLabel = provisional.nextLabel;
    abortTester.checkAbort();
    report(0.2);
    report(0.3);
    abortTester.checkAbort();

    // Final numbers: sets keep the order of their earliest label, which is the
    // row order of each piece's first pixel.
    const std::int32_t count = sets.setCount();
    if (count == 0 || count > MaskComponents::kMaxPieces) {
        fail();
        return;
    }
    std::vector<std::int32_t> pieceOf;
    std::vector<std::int32_t> minX, maxX, minY, maxY, pixels;
    withBadAllocation([&] {
        pieceOf.resize(nextLabel, 0);
        for (std::uint32_t i = 1; i < nextLabel; ++i)
            pieceOf[i] = sets.position(static_cast<std::int32_t>(i)) - 1;
        minX.assign(count, 0);
        maxX.assign(count, 0);
        minY.assign(count, 0);
        maxY.assign(count, 0);
        pixels.assign(count, 0);
    });

    SingleChannelImage<ushort>& labels = *record.labels;
    for (std::int32_t row = 0; row < h; ++row) {
        abortTester.checkAbort();
        const std::int32_t y = r.top + row;
        for (std::size_t i = rowStart[row]; i < rowStart[row + 1]; ++i) {
            const Run& run = runs[i];
            const std::int32_t k = pieceOf[run.label];
            const std::int32_t x0 = maskBounds.left + run.start, x1 = maskBounds.left + run.end - 1;
            if (pixels[k] == 0) {
                minX[k] = x0;
                maxX[k] = x1;
                minY[k] = y;
            } else {
                minX[k] = std::min(minX[k], x0);
                maxX[k] = std::max(maxX[k], x1);
            }
            maxY[k] = y;
            pixels[k] += run.end - run.start;
        }
    }
    writeLabels(provisional, pieceOf, r, abortTester, labels);
    std::vector<Run>().swap(runs);

    withBadAllocation([&] { record.components.assign(count, MaskComponent()); });
    for (std::int32_t k = 0; k < count; ++k) {
        MaskComponent& c = record.components[k];
        c.bounds = Rect(minX[k], minY[k], maxX[k] + 1, maxY[k] + 1);
        c.pixelCount = pixels[k];
    }

    if (scale > 1.0) {
        record.labels = scaledLabels(labels, r, scale);
        for (MaskComponent& c : record.components)
            c.bounds = c.bounds.scaleDownOutward(scale);
    }

    report(0.4);
    for (std::int32_t k = 0; k < count; ++k)
        record.components[k].index = k;
    sortComponents(record.components, order);
    record.componentCount = count;
    report(1.0);
    abortTester.checkAbort();
    if (result)
        *result = 0;
}

} // namespace

void splitMaskToComponents8(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
                            ProgressUpdateSink* sink, std::int32_t, const SingleChannelImage<uchar>& mask,
                            std::int32_t order, double scale) {
    splitMask(record, result, abortTester, sink, mask, order, scale);
}

void splitMaskToComponents16(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
                             ProgressUpdateSink* sink, std::int32_t, const SingleChannelImage<ushort>& mask,
                             std::int32_t order, double scale) {
    splitMask(record, result, abortTester, sink, mask, order, scale);
}

} // namespace lustrane
