#include "image/MaskComponents.h"

#include "image/BadAllocation.h"
#include "image/LabelSets.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lustrane {

namespace {

template <class F>
void withBadAllocation(F&& f) {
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
        sortBy([](const MaskComponent& a, const MaskComponent& b) { return a.bounds.bottom > b.bounds.bottom; });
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

template <class T>
void splitMask(MaskComponents& record, std::int32_t* result, const AbortTester& abortTester,
               ProgressUpdateSink* sink, const SingleChannelImage<T>& mask, std::int32_t order, double scale) {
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
    const std::int32_t w = r.width(), h = r.height();
    const std::size_t stride = static_cast<std::size_t>(w);

    // Provisional labels are 32-bit, so a speckled mask may need any number of
    // them without wrapping into a label that is already in use.
    std::unique_ptr<std::uint32_t[]> provisional;
    LabelSets sets;
    withBadAllocation([&] {
        record.labels = std::make_shared<SingleChannelImage<ushort>>(r);
        record.labels->outsideValue = 0;
        provisional.reset(new std::uint32_t[stride * static_cast<std::size_t>(h)]);
    });

    // Marking and provisional labels in one row-order pass. When the pixel above
    // is labelled, every other labelled neighbour already shares its set.
    std::uint32_t nextLabel = 1;
    for (std::int32_t row = 0; row < h; ++row) {
        abortTester.checkAbort();
        std::uint32_t* cur = provisional.get() + static_cast<std::size_t>(row) * stride;
        if (row == 0 || row == h - 1) {
            std::fill_n(cur, stride, 0u);
            continue;
        }
        const std::uint32_t* up = cur - stride;
        const T* m = mask.rowPtr(r.top + row); // m[i - 1] is the sample of column r.left + i
        cur[0] = 0;
        cur[w - 1] = 0;
        withBadAllocation([&] {
            for (std::int32_t i = 1; i < w - 1; ++i) {
                if (m[i - 1] == 0) {
                    cur[i] = 0;
                    continue;
                }
                const std::uint32_t a = up[i];
                if (a) {
                    cur[i] = a;
                    continue;
                }
                const std::uint32_t left = cur[i - 1], upLeft = up[i - 1], upRight = up[i + 1];
                if (left) {
                    cur[i] = left;
                    if (upRight && upRight != left)
                        sets.merge(static_cast<std::int32_t>(upRight), static_cast<std::int32_t>(left));
                } else if (upLeft) {
                    cur[i] = upLeft;
                    if (upRight && upRight != upLeft)
                        sets.merge(static_cast<std::int32_t>(upRight), static_cast<std::int32_t>(upLeft));
                } else if (upRight) {
                    cur[i] = upRight;
                } else {
                    sets.add(static_cast<std::int32_t>(nextLabel));
                    cur[i] = nextLabel++;
                }
            }
        });
    }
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
        const std::uint32_t* src = provisional.get() + static_cast<std::size_t>(row) * stride;
        ushort* dst = labels.rowPtr(r.top + row);
        const std::int32_t y = r.top + row;
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint32_t v = src[i];
            if (!v) {
                dst[i] = MaskComponents::kNoPiece;
                continue;
            }
            const std::int32_t k = pieceOf[v];
            const std::int32_t x = r.left + i;
            dst[i] = static_cast<ushort>(k);
            if (pixels[k]++ == 0) {
                minX[k] = maxX[k] = x;
                minY[k] = y;
            } else {
                minX[k] = std::min(minX[k], x);
                maxX[k] = std::max(maxX[k], x);
            }
            maxY[k] = y;
        }
    }
    provisional.reset();

    withBadAllocation([&] { record.components.assign(count, MaskComponent()); });
    for (std::int32_t k = 0; k < count; ++k) {
        MaskComponent& c = record.components[k];
        c.bounds = Rect(minX[k], minY[k], maxX[k] + 1, maxY[k] + 1);
        c.pixelCount = pixels[k];
    }

    if (scale > 1.0) {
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
        record.labels = small;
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
