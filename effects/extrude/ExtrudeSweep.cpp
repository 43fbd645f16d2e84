/*
 * Builds the side faces by gathering. The shape's copies are listed from front to back as scales
 * and centres; for an output row the sweep maps pixels back into the shape for one copy after
 * another, samples the side colours there and adds them under what the pixel already holds. Opaque
 * pixels are closed and skipped by later copies. The sums stay premultiplied until the last row is
 * done.
 */
#include "effects/extrude/ExtrudeSweep.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace lustrane {

ExtrudeSteps::ExtrudeSteps(const ExtrudeSettings& s) {
    const Rect& S = s.shape;
    if (S.isEmpty())
        return;
    const double T = s.taper;
    const Rect back = S.inflatedXY(ceilToInt(T / 2.0 * S.width()), ceilToInt(T / 2.0 * S.height()))
                          .translated(IntPoint{roundToInt(s.offset.x), roundToInt(s.offset.y)});
    // The edge that travels farthest sets the number of steps, at 1.5 per pixel. An offset of 20
    // to the right without taper gives an O of 30 and 30 steps, two thirds of a pixel apart.
    // Without movement there are no steps, and the division by O is not reached.
    const double O = 1.5 * std::max(std::max(std::abs(back.bottom - S.bottom), std::abs(back.top - S.top)),
                                    std::max(std::abs(back.right - S.right), std::abs(back.left - S.left)));
    const int n = static_cast<int>(std::ceil(O));
    centreX = (S.right - S.left - 1) * 0.5 + S.left;
    centreY = (S.bottom - S.top - 1) * 0.5 + S.top;
    // The scale at the back face. A taper of 0 gives 1; a taper of 1 gives 0.01 for a shape of 100
    // by 50, so the longer side shrinks to one pixel and the inverse scale stays finite.
    const double X = (std::min(1.0 / S.width(), 1.0 / S.height()) - 1.0) * T + 1.0;
    steps.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const double f = i / O;
        steps.push_back({1.0 / ((X - 1.0) * f + 1.0), centreX + f * s.offset.x, centreY + f * s.offset.y});
    }
}

namespace {

// The columns of a row still open to gathering, skipping opaque ones in near
// constant time.
class OpenColumns {
public:
    // The extra entry at width is never closed, so a search that runs off the row ends there.
    explicit OpenColumns(std::int32_t width) : m_next(static_cast<std::size_t>(width) + 1) {
        std::iota(m_next.begin(), m_next.end(), 0);
    }
    // The first open column at or after x (width when none).
    std::int32_t from(std::int32_t x) {
        // The first loop follows the links to the open column; the second points the columns
        // passed on the way straight at it. After closing 3 and 4, from(3) returns 5 and links 3
        // to 5.
        std::int32_t r = x;
        while (m_next[std::size_t(r)] != r)
            r = m_next[std::size_t(r)];
        while (m_next[std::size_t(x)] != r) {
            const std::int32_t up = m_next[std::size_t(x)];
            m_next[std::size_t(x)] = r;
            x = up;
        }
        return r;
    }
    void close(std::int32_t x) { m_next[std::size_t(x)] = x + 1; }

private:
    std::vector<std::int32_t> m_next;
};

} // namespace

template <class T>
std::unique_ptr<Image<T>> extrudeSideFaces(const ExtrudeSettings& s, const ExtrudeSideColors<T>& side,
                                           const Rect& area, const AbortTester& abortTester,
                                           ProgressUpdateSink* sink) {
    constexpr int full = SampleTraits<T>::full;
    const Image<T>& colours = *side.colours;
    const SingleChannelImage<T>& mask = *side.mask;
    auto out = std::make_unique<Image<T>>(colours.format, area);
    out->fillRect(T(0), area);
    const ExtrudeSteps sweep(s);
    const std::size_t n = sweep.steps.size();
    const Rect& sup = side.support;
    if (n <= 2 || sup.isEmpty() || area.isEmpty() || colours.bounds().isEmpty())
        return out;

    const int channels = colours.format.totalChannels;
    const int alpha = colours.format.alphaIndex();
    const std::int32_t width = area.width();
    std::vector<int> gathered(static_cast<std::size_t>(width) * channels);
    Pixel<T> t(colours.format);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        abortTester.checkAbort();
        std::fill(gathered.begin(), gathered.end(), 0);
        OpenColumns open(width);
        for (std::size_t i = 2; i < n; ++i) {
            const ExtrudeSteps::Step& st = sweep.steps[i];
            // Maps the row back into the shape: the distance from the copy's centre times the
            // inverse scale, measured from the shape's centre. It is the same for the whole row,
            // so a copy that misses the support is dropped at once.
            const double p[2] = {0.0, sweep.centreY + (y - st.centreY) * st.inverseScale};
            // All four neighbours of a point a pixel or more off the support read 0.
            if (!(p[1] >= sup.top - 1.0 && p[1] < sup.bottom))
                continue;
            // Solves the column map for the support's edges. For an unscaled copy moved 10 right,
            // a support starting at 20 gives a lo of 29. The range is then widened a little, and
            // the mask test in the loop settles the exact extent.
            const double lo = st.centreX + (sup.left - 1.0 - sweep.centreX) / st.inverseScale;
            const double hi = st.centreX + (sup.right - sweep.centreX) / st.inverseScale;
            const std::int32_t first = std::max<std::int32_t>(area.left, floorToInt(lo) - 1);
            const std::int32_t last = std::min<std::int32_t>(area.right, ceilToInt(hi) + 2);
            if (first >= last)
                continue;
            for (std::int32_t k = open.from(first - area.left); k < last - area.left; k = open.from(k + 1)) {
                const double q[2] = {sweep.centreX + (area.left + k - st.centreX) * st.inverseScale, p[1]};
                if (sampleBilinear(mask, q) == 0)
                    continue;
                sampleBilinear(colours, q[0], q[1], t);
                int* g = &gathered[std::size_t(k) * channels];
                // Alpha is saved before the loop changes it. The sample fills only what is left:
                // with a at 128 of 255, a value of 200 adds 200 - 100 = 100. Truncating the
                // division rounds the addition up, so alpha can reach full but not pass it.
                const int a = g[alpha];
                for (int c = 0; c < channels; ++c) {
                    const int v = t[c];
                    g[c] += v - v * a / full;
                }
                if (g[alpha] == full)
                    open.close(k);
            }
        }
        T* row = out->rowPtr(y);
        for (std::size_t j = 0; j < gathered.size(); ++j)
            row[j] = static_cast<T>(gathered[j]);
        if (sink)
            sink->update(double(y + 1 - area.top) / area.height());
    }
    // The sums are premultiplied because colours is, and the format is marked so before the
    // conversion to the straight alpha that callers get.
    out->format.straightAlpha = 0;
    unpremultiply(*out);
    return out;
}

template std::unique_ptr<Image<uchar>> extrudeSideFaces(const ExtrudeSettings&,
                                                        const ExtrudeSideColors<uchar>&, const Rect&,
                                                        const AbortTester&, ProgressUpdateSink*);
template std::unique_ptr<Image<ushort>> extrudeSideFaces(const ExtrudeSettings&,
                                                         const ExtrudeSideColors<ushort>&, const Rect&,
                                                         const AbortTester&, ProgressUpdateSink*);

} // namespace lustrane
