#include "effects/waterdrops/WaterDropsLayout.h"

#include "effects/frame/ImageSampling.h"
#include "effects/frame/SelectionMask.h"
#include "effects/waterdrops/WaterDropsDistanceTransforms.h"
#include "image/ParallelParts.h"
#include "image/ProgressUpdateSink.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lustrane {

namespace {

struct NoProgress : ProgressUpdateSink {
    void update(double) override {}
};

// Single-octave noise of cell size cell, not seamless.
std::unique_ptr<NoiseField<double>> layoutNoise(std::int32_t seed, double cell, double amplitude) {
    auto field = std::make_unique<NoiseField<double>>(seed, false, TileSize{0, 0});
    field->setup(CellSize{cell, cell}, amplitude, seed, 1.0, false, TileSize{0, 0}, true);
    return field;
}

// value × mask ÷ full scale, both at least 0.
template <class T> int scaleBy(int value, int mask) {
    return value * mask / SampleTraits<T>::full;
}

} // namespace

template <class T>
WaterDropsLayout<T>::WaterDropsLayout(const WaterDropsLayoutSettings& settings,
                                      const SingleChannelImage<T>* mask, const Rect& selection,
                                      const Rect& image, const AbortTester& abort,
                                      std::shared_ptr<ScratchStore> scratch)
    : m_settings(settings) {
    const float S = settings.dropSize;
    const int margin = static_cast<int>(std::ceil(float(S * 0.5f) * 0.5f));
    m_field = std::make_unique<SingleChannelImage<T>>(selection.inflated(margin));
    // Cleared in parts, so that its fresh pages fault in on every core.
    ParallelParts::forEachPart(m_field->bounds(), [&](const Rect& part) { m_field->fillRect(0, part); });
    drawClumps();
    {
        const std::shared_ptr<SingleChannelImage<T>> selected = makeSelectionMask<T>(mask, image);
        SingleChannelImage<T> available(m_field->bounds());
        const double area = availability(available, *selected);
        const double c = settings.coverage * 0.01, k = settings.clumping * 0.01;
        m_target = static_cast<float>((c - k * c) * area);
        placeDrops(available, selection, abort, std::move(scratch));
    }
    drawDrops(abort);
}

template <class T> void WaterDropsLayout<T>::drawClumps() {
    const double S = m_settings.dropSize;
    const double F = 1 - 2 * (m_settings.coverage * 0.01) * (m_settings.clumping * 0.01);
    if (!(F < 1))
        return; // no noise value lies above 1
    const std::unique_ptr<NoiseField<double>> field = layoutNoise(m_settings.seed, S, 1.0);
    const NoiseField<double>& noise = *field;
    SingleChannelImage<T>& w = *m_field;
    // Every pixel on its own: the rows run in parts on the pool, each row's noise at once in vector
    // lanes (added with weight 1 to -0, which leaves each the single-point noise to the bit).
    ParallelParts::forEachPart(w.bounds(), [&](const Rect& part) {
        const auto count = static_cast<std::size_t>(part.width());
        std::vector<double> us(count), ns(count);
        for (int x = part.left; x < part.right; ++x)
            us[std::size_t(x - part.left)] = x / S;
        for (int y = part.top; y < part.bottom; ++y) {
            T* row = &w.at(part.left, y);
            std::fill(ns.begin(), ns.end(), -0.0);
            NoiseRowAccumulator::points(noise, false, us.data(), part.width(), 1.0, 0.0, y / S, 1, 1, 1.0,
                                        ns.data());
            for (int x = part.left; x < part.right; ++x) {
                const double n = noise.clampValue(ns[std::size_t(x - part.left)]);
                if (n > F) {
                    // A clump's edge ramps up over a tenth of the noise range above the threshold.
                    const double v = std::min(std::max(std::min((n - F) / ((1 - F) * 0.1), 1.0), 0.0), 1.0);
                    row[x - part.left] = static_cast<T>(v * kFull);
                }
            }
        }
    });
}

template <class T>
double WaterDropsLayout<T>::availability(SingleChannelImage<T>& available,
                                         const SingleChannelImage<T>& selected) const {
    const Rect& r = available.bounds();
    ParallelParts::forEachPart(r, [&](const Rect& part) {
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                const int m = selected.valueAt(IntPoint{x, y});
                available.at(x, y) = static_cast<T>(scaleBy<T>(kFull - m_field->at(x, y), m));
            }
    });
    // The area is summed pixel by pixel in order, so that it rounds as it always has; each
    // sample's share comes from a table rather than a division.
    std::vector<double> share(std::size_t(std::numeric_limits<T>::max()) + 1);
    for (std::size_t m = 0; m < share.size(); ++m)
        share[m] = int(m) / double(kFull);
    // Rows read straight from the mask where they lie on it, through valueAt beyond.
    const Rect& sb = selected.bounds();
    const int inLeft = std::max(r.left, std::min(sb.left, r.right));
    const int inRight = std::max(inLeft, std::min(r.right, sb.right));
    double area = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        if (y < sb.top || y >= sb.bottom || inLeft == inRight) {
            for (int x = r.left; x < r.right; ++x)
                area += share[std::size_t(selected.valueAt(IntPoint{x, y}))];
            continue;
        }
        for (int x = r.left; x < inLeft; ++x)
            area += share[std::size_t(selected.valueAt(IntPoint{x, y}))];
        const T* row = &selected.at(inLeft, y);
        for (int i = 0; i < inRight - inLeft; ++i)
            area += share[std::size_t(row[i])];
        for (int x = inRight; x < r.right; ++x)
            area += share[std::size_t(selected.valueAt(IntPoint{x, y}))];
    }
    return area;
}

template <class T>
void WaterDropsLayout<T>::placeDrops(const SingleChannelImage<T>& available, const Rect& selection,
                                     const AbortTester& abort, std::shared_ptr<ScratchStore> scratch) {
    if (m_target < 1)
        return;
    const float half = 0.5f * std::min(selection.width(), selection.height());
    float t = std::min(half, m_settings.dropSize * 0.5f);
    const Rect& r = available.bounds();
    SingleChannelImage<ushort> depth(r);
    {
        WaterDropsMarqueeDistanceTransform<T> transform(depth);
        transform.setConcurrentHooks(true); // each hook writes its own pixel
        transform.setScratchStore(std::move(scratch));
        transform.initialize(available, 1 + t, r, kFull / 2.0f);
        NoProgress progress;
        transform.compute(abort, &progress);
    }
    RandomGenerator rng(m_settings.seed);
    // Placed drops by grid cell: no drop can touch a candidate from beyond the neighbouring cells,
    // as no radius exceeds the first, so the test need not walk every drop.
    const int cell = static_cast<int>(std::ceil(2 * t + 3));
    const int columns = r.width() / cell + 1, rows = r.height() / cell + 1;
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(columns) * rows);
    const auto touchesAny = [&](int x, int y) {
        const int cx = (x - r.left) / cell, cy = (y - r.top) / cell;
        for (int gy = std::max(0, cy - 1); gy <= std::min(rows - 1, cy + 1); ++gy)
            for (int gx = std::max(0, cx - 1); gx <= std::min(columns - 1, cx + 1); ++gx)
                for (int k : grid[static_cast<std::size_t>(gy) * columns + gx]) {
                    const WaterDrop& q = m_drops[k];
                    const float dx = float(q.x - x), dy = float(q.y - y);
                    if (q.radius / 65536.0f + t + 1 > std::sqrt(dx * dx + dy * dy))
                        return true;
                }
        return false;
    };
    float sum = 0;
    do {
        abort.checkAbort();
        bool placed = false;
        for (int attempt = 0; attempt < 500 && !placed; ++attempt) {
            const int x = rng.between(r.left, r.right);
            const int y = rng.between(r.top, r.bottom);
            if (1 + t > depth.valueAt(IntPoint{x, y}))
                continue;
            if (touchesAny(x, y))
                continue;
            grid[static_cast<std::size_t>((y - r.top) / cell) * columns + (x - r.left) / cell].push_back(
                static_cast<int>(m_drops.size()));
            m_drops.push_back(WaterDrop{x, y, static_cast<std::int32_t>(std::floor(65536 * t + 0.5))});
            sum += t * t * 3.1415927f;
            placed = true;
        }
        if (!placed)
            t *= 0.9f;
    } while (t >= 2 && sum < 0.95f * m_target);
}

template <class T> void WaterDropsLayout<T>::drawDrops(const AbortTester& abort) {
    SingleChannelImage<T>& w = *m_field;
    // Parts on the pool, each drawing every drop in order over its own pixels, so that a pixel
    // two drops' boxes share ends as it would drawn one drop after another.
    ParallelParts::forEachPart(w.bounds(), [&](const Rect& part) {
        for (const WaterDrop& drop : m_drops) {
            abort.checkAbort();
            const double J = drop.radius / 65536.0;
            const Rect box(static_cast<int>(std::floor(drop.x - J)), static_cast<int>(std::floor(drop.y - J)),
                           static_cast<int>(std::ceil(drop.x + J)), static_cast<int>(std::ceil(drop.y + J)));
            const double cx = box.left + (box.width() - 1) * 0.5, cy = box.top + (box.height() - 1) * 0.5;
            const Rect clipped = Rect::intersected(box, part);
            for (int y = clipped.top; y < clipped.bottom; ++y)
                for (int x = clipped.left; x < clipped.right; ++x) {
                    const double d = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
                    if (d <= J)
                        w.at(x, y) = static_cast<T>(std::min(std::max(J - d, 0.0), 1.0) * kFull);
                }
        }
    });
}

template <class T>
void WaterDropsLayout<T>::coverage(SingleChannelImage<T>& out, const SingleChannelImage<T>* renderMask,
                                   const AbortTester& abort, const Rect& part) const {
    const double S = m_settings.dropSize;
    const double cell = 0.5 * S;
    const double amp = 0.1 * S * m_settings.clumping * 0.01;
    // The seed after the layout's, wrapping at the top of the range.
    const auto seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_settings.seed) + 1u);
    const std::unique_ptr<NoiseField<double>> field = layoutNoise(seed, cell, amp);
    const NoiseField<double>& wobble = *field;
    const SingleChannelImage<T>& w = *m_field;
    const Rect& R = out.bounds();
    const Rect& W = w.bounds();
    const double kx = R.width() > 1 ? double(W.width() - 1) / (R.width() - 1) : 0.5;
    const double ky = R.height() > 1 ? double(W.height() - 1) / (R.height() - 1) : 0.5;
    const Rect todo = part.isEmpty() ? R : Rect::intersected(part, R);
    if (todo.isEmpty())
        return;
    // A row's wobble at once: the lattice positions as the single-point noise takes them, each
    // noise added with weight 1 to -0, which leaves it that noise to the bit, in vector lanes.
    const auto count = static_cast<std::size_t>(todo.width());
    std::vector<double> us(count), us2(count), dxs(count), dys(count);
    for (int y = todo.top; y < todo.bottom; ++y) {
        abort.checkAbort();
        const double v = (y - R.top) * ky + W.top;
        for (int x = todo.left; x < todo.right; ++x) {
            const double u = (x - R.left) * kx + W.left;
            const std::size_t i = std::size_t(x - todo.left);
            us[i] = u / cell;
            us2[i] = (u + 50000) / cell;
        }
        std::fill(dxs.begin(), dxs.end(), -0.0);
        std::fill(dys.begin(), dys.end(), -0.0);
        NoiseRowAccumulator::points(wobble, false, us.data(), todo.width(), 1.0, 0.0, v / cell, 1, 1, 1.0,
                                    dxs.data());
        NoiseRowAccumulator::points(wobble, false, us2.data(), todo.width(), 1.0, 0.0, (v + 21000) / cell, 1,
                                    1, 1.0, dys.data());
        for (int x = todo.left; x < todo.right; ++x) {
            const std::size_t i = std::size_t(x - todo.left);
            const double u = (x - R.left) * kx + W.left;
            const double p[2] = {u + wobble.clampValue(dxs[i]), v + wobble.clampValue(dys[i])};
            const int c = sampleBilinear(w, p);
            const int m = renderMask ? renderMask->valueAt(IntPoint{x, y}) : kFull;
            out.at(x, y) = static_cast<T>(scaleBy<T>(c, m));
        }
    }
}

template class WaterDropsLayout<uchar>;
template class WaterDropsLayout<ushort>;

} // namespace lustrane
