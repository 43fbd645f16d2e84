#include "effects/animalfur/StrandPainter.h"

#include "image/math/StableMath.h"
#include "image/simd/CpuLevel.h"
#include "renderkit/shading/PixelHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace lustrane {

namespace {

// a / b clamped to 0..1, with a zero length counting as already passed.
double rampOf(double a, double b) {
    if (!(b > 0.0))
        return a > 0.0 ? 1.0 : 0.0;
    // a / b is at least 1 exactly when a ≥ b: past the ramp the division is not needed.
    if (a >= b)
        return 1.0;
    return std::clamp(a / b, 0.0, 1.0);
}

Vector2<double> unitNormal(const Vector2<double>& e) {
    const double len = e.length();
    if (len < 1e-10)
        return {1.0, 0.0};
    return {e.y / len, -e.x / len};
}

// How many colour channels scaleIntensity scales plainly for the pixel's model (its factor
// then already in samples), or -1 for the models it does otherwise.
int channelsScaledByLevel(const PixelFormat& format) {
    switch (format.mode) {
    case PixelFormat::kModeCMYK:
        return -1;
    case PixelFormat::kModeGray:
    case PixelFormat::kModeLab:
        return 1;
    case PixelFormat::kModeRGB:
        return std::min(format.colourChannels, 3);
    default:
        return format.colourChannels;
    }
}

bool vectorLanes() {
    return simd::allows(simd::CpuLevel::Avx2);
}

// A pair of loads gives x (or y) of points j, j + 2, j + 1, j + 3 in the lanes.
__attribute__((target("avx2"), always_inline)) inline __m256d xsOf(const Vector2<double>* p) {
    return _mm256_unpacklo_pd(_mm256_loadu_pd(&p[0].x), _mm256_loadu_pd(&p[2].x));
}
__attribute__((target("avx2"), always_inline)) inline __m256d ysOf(const Vector2<double>* p) {
    return _mm256_unpackhi_pd(_mm256_loadu_pd(&p[0].x), _mm256_loadu_pd(&p[2].x));
}

// Those lanes back to points: (a, b) of points j and j + 1 at first and step bytes on, of j + 2
// and j + 3 at third and step bytes on.
__attribute__((target("avx2"), always_inline)) inline void
storePairs(char* first, char* third, std::size_t step, __m256d a, __m256d b) {
    const __m256d low = _mm256_unpacklo_pd(a, b), high = _mm256_unpackhi_pd(a, b);
    _mm_storeu_pd(reinterpret_cast<double*>(first), _mm256_castpd256_pd128(low));
    _mm_storeu_pd(reinterpret_cast<double*>(first + step), _mm256_extractf128_pd(low, 1));
    _mm_storeu_pd(reinterpret_cast<double*>(third), _mm256_castpd256_pd128(high));
    _mm_storeu_pd(reinterpret_cast<double*>(third + step), _mm256_extractf128_pd(high, 1));
}

// The normals and rails of points 1 … count of a polyline, four at a time while the next point
// exists: unitNormal of next − previous and the point ± normal · halfWidth, lane by lane the
// same doubles. Returns how many points it did. The rails are written every stride bytes.
__attribute__((target("avx2"))) std::size_t ribbonLanes(const Vector2<double>* points, std::size_t count,
                                                        double halfWidth, Vector2<double>* normals,
                                                        Vector2<double>* left, Vector2<double>* right,
                                                        std::size_t stride) {
    const __m256d widths = _mm256_set1_pd(halfWidth), tiny = _mm256_set1_pd(1e-10);
    const __m256d one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
    std::size_t done = 0;
    // Point i = 1 + done needs points i − 1 … i + 4 for the four.
    for (; done + 4 <= count; done += 4) {
        const Vector2<double>* p = points + done;
        const __m256d ex = _mm256_sub_pd(xsOf(p + 2), xsOf(p)), ey = _mm256_sub_pd(ysOf(p + 2), ysOf(p));
        const __m256d len = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)));
        // A difference shorter than 1e-10 gives the normal (1, 0).
        const __m256d shortOnes = _mm256_cmp_pd(len, tiny, _CMP_LT_OQ);
        const __m256d nx = _mm256_blendv_pd(_mm256_div_pd(ey, len), one, shortOnes);
        const __m256d ny = _mm256_andnot_pd(shortOnes, _mm256_div_pd(_mm256_xor_pd(ex, sign), len));
        const __m256d px = xsOf(p + 1), py = ysOf(p + 1);
        const __m256d ox = _mm256_mul_pd(nx, widths), oy = _mm256_mul_pd(ny, widths);
        char* n = reinterpret_cast<char*>(normals + done);
        storePairs(n, n + 2 * sizeof(Vector2<double>), sizeof(Vector2<double>), nx, ny);
        char* l = reinterpret_cast<char*>(left) + done * stride;
        storePairs(l, l + 2 * stride, stride, _mm256_add_pd(px, ox), _mm256_add_pd(py, oy));
        char* r = reinterpret_cast<char*>(right) + done * stride;
        storePairs(r, r + 2 * stride, stride, _mm256_sub_pd(px, ox), _mm256_sub_pd(py, oy));
    }
    return done;
}

// Four polylines side by side, one per lane of a vector, for each of Sets vectors: the plain loop's
// steps (p += d·step, d += drift, d normalised) in the same order, so every point is the same
// double. A step waits for the step before; the sets' steps do not wait for each other.
template <int Sets>
__attribute__((target("avx2"))) void traceLanes(const Vector2<double>* root, const Vector2<double>* direction,
                                                std::size_t points, Vector2<double>* const* out, double step,
                                                const Vector2<double>& drift) {
    __m256d px[Sets], py[Sets], dx[Sets], dy[Sets];
    for (int v = 0; v < Sets; ++v) {
        const Vector2<double>* r = root + 4 * v;
        const Vector2<double>* d = direction + 4 * v;
        px[v] = _mm256_setr_pd(r[0].x, r[1].x, r[2].x, r[3].x);
        py[v] = _mm256_setr_pd(r[0].y, r[1].y, r[2].y, r[3].y);
        dx[v] = _mm256_setr_pd(d[0].x, d[1].x, d[2].x, d[3].x);
        dy[v] = _mm256_setr_pd(d[0].y, d[1].y, d[2].y, d[3].y);
    }
    const __m256d steps = _mm256_set1_pd(step), driftX = _mm256_set1_pd(drift.x),
                  driftY = _mm256_set1_pd(drift.y);
    const __m256d tiny = _mm256_set1_pd(1e-10), one = _mm256_set1_pd(1.0);
    for (std::size_t k = 1; k < points; ++k) {
        for (int v = 0; v < Sets; ++v) {
            px[v] = _mm256_add_pd(px[v], _mm256_mul_pd(dx[v], steps));
            py[v] = _mm256_add_pd(py[v], _mm256_mul_pd(dy[v], steps));
            // (x0 y0 x1 y1) and (x2 y2 x3 y3): each strand's point as one pair.
            const __m256d low = _mm256_unpacklo_pd(px[v], py[v]), high = _mm256_unpackhi_pd(px[v], py[v]);
            Vector2<double>* const* o = out + 4 * v;
            _mm_storeu_pd(&o[0][k].x, _mm256_castpd256_pd128(low));
            _mm_storeu_pd(&o[1][k].x, _mm256_castpd256_pd128(high));
            _mm_storeu_pd(&o[2][k].x, _mm256_extractf128_pd(low, 1));
            _mm_storeu_pd(&o[3][k].x, _mm256_extractf128_pd(high, 1));
            dx[v] = _mm256_add_pd(dx[v], driftX);
            dy[v] = _mm256_add_pd(dy[v], driftY);
            const __m256d len =
                _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx[v], dx[v]), _mm256_mul_pd(dy[v], dy[v])));
            // A direction shorter than 1e-10 becomes (1, 0).
            const __m256d shortOnes = _mm256_cmp_pd(len, tiny, _CMP_LT_OQ);
            dx[v] = _mm256_blendv_pd(_mm256_div_pd(dx[v], len), one, shortOnes);
            dy[v] = _mm256_andnot_pd(shortOnes, _mm256_div_pd(dy[v], len));
        }
    }
}

// An alpha after the root's and the tip's fade, each rounded and clamped to 0 … full.
inline int fadedAlpha(int alpha, double rootFade, double tipFade, int full) {
    double a = std::clamp(alpha * rootFade + 0.5, 0.0, double(full));
    a = std::clamp(static_cast<int>(a) * tipFade + 0.5, 0.0, double(full));
    return static_cast<int>(a);
}

// Three 8-bit samples in the low 16-bit lanes (the rest 0); other depths have no lanes.
template <class T> __m128i rgb8Lanes(const T* s) {
    if constexpr (sizeof(T) == 1) {
        const std::uint32_t word = std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16;
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
    } else {
        return _mm_setzero_si128();
    }
}

// x / 255 of lanes 0 … 65535: (x · 0x8081) >> 23.
inline __m128i by255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// A vertex's colour c (three 8-bit samples) darkened to level / 255 (level < 0: left) and then
// moved sheen / 255 of the way to the light: level · s / 255, then s + sheen · (light − s) / 255
// with the quotient truncated toward zero, as the int arithmetic of the other depths does it. Every
// product's magnitude stays below 2^16.
inline void shadeRgb8(uchar* c, int level, int sheen, __m128i light) {
    __m128i s = rgb8Lanes(c);
    if (level >= 0)
        s = by255(_mm_mullo_epi16(s, _mm_set1_epi16(static_cast<short>(level))));
    if (sheen > 0) {
        const __m128i d = _mm_sub_epi16(light, s);
        const __m128i negative = _mm_cmpgt_epi16(_mm_setzero_si128(), d);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(d, negative), negative);
        const __m128i q = by255(_mm_mullo_epi16(magnitude, _mm_set1_epi16(static_cast<short>(sheen))));
        s = _mm_add_epi16(s, _mm_sub_epi16(_mm_xor_si128(q, negative), negative));
    }
    const std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
    c[0] = static_cast<uchar>(word);
    c[1] = static_cast<uchar>(word >> 8);
    c[2] = static_cast<uchar>(word >> 16);
}

} // namespace

template <class T>
void StrandPainter<T>::paintStrand(const Pixel<T>& colour, const Vector2<double>& root,
                                   const Vector2<double>& direction) {
    const Strand strand{&colour, root, direction};
    paintStrands(&strand, 1);
}

template <class T> void StrandPainter<T>::paintStrands(const Strand* strands, std::size_t count) {
    for (std::size_t first = 0; first < count; first += kBatch) {
        const std::size_t n = std::min(kBatch, count - first);
        trace(strands + first, n);
        for (std::size_t i = 0; i < n; ++i) {
            // The last strand's polyline stays in m_points; the swap keeps both capacities.
            m_points.swap(m_traced[i]);
            shade(*strands[first + i].colour);
            draw();
        }
    }
}

template <class T> void StrandPainter<T>::draw() {
    if (!target || m_missed)
        return;
    const double softness = edgeSoftness > 1e-6 ? edgeSoftness : 1e-6;
    if (wrap && wrapShape && !tileRect.isEmpty() && leavesTile()) {
        // Unless some copy would land beside the shape, wrapping draws the same.
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                if ((i || j) && copyLanding(i * tileRect.width(), j * tileRect.height()) == Landing::Beside) {
                    drawCopiesOnShape(softness);
                    return;
                }
    }
    LustraneRasterize::drawSegmentQuads(*target, m_vertices, softness, wrap, tileRect);
}

template <class T> bool StrandPainter<T>::leavesTile() const {
    for (const Vertex& v : m_vertices)
        for (const Vector2<double>& c : {v.left, v.right})
            if (!(c.x >= tileRect.left && c.x < tileRect.right && c.y >= tileRect.top &&
                  c.y < tileRect.bottom))
                return true;
    return false;
}

template <class T>
typename StrandPainter<T>::Landing StrandPainter<T>::copyLanding(double dx, double dy) const {
    Landing landing = Landing::Off;
    for (const Vertex& v : m_vertices)
        for (const Vector2<double>& c : {v.left, v.right}) {
            const double x = std::floor(c.x + dx), y = std::floor(c.y + dy);
            if (!(x >= tileRect.left && x < tileRect.right && y >= tileRect.top && y < tileRect.bottom))
                continue;
            if (wrapShape->valueAt(IntPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}) >
                T(0))
                return Landing::On;
            landing = Landing::Beside;
        }
    return landing;
}

template <class T> void StrandPainter<T>::drawCopiesOnShape(double softness) {
    LustraneRasterize::drawSegmentQuads(*target, m_vertices, softness, false, Rect());
    const Rect inside = Rect::intersected(tileRect, target->bounds());
    if (inside.isEmpty())
        return;
    Image<T> view(*target, inside);
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            const double dx = i * tileRect.width(), dy = j * tileRect.height();
            if ((!i && !j) || copyLanding(dx, dy) != Landing::On)
                continue;
            m_shifted = m_vertices;
            for (Vertex& v : m_shifted) {
                v.left += Vector2<double>(dx, dy);
                v.right += Vector2<double>(dx, dy);
            }
            LustraneRasterize::drawSegmentQuads(view, m_shifted, softness, false, Rect());
        }
}

template <class T> std::size_t StrandPainter<T>::pointCount() const {
    // A step that is not positive would never reach the tip.
    std::size_t points = 1;
    if (length > 0.0 && step > 0.0) {
        double travelled = 0.0;
        do {
            ++points;
            travelled += step;
        } while (length > travelled);
    }
    return points;
}

template <class T> void StrandPainter<T>::trace(const Strand* strands, std::size_t count) {
    const std::size_t points = pointCount();
    Vector2<double>* out[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
        m_traced[i].resize(points);
        out[i] = m_traced[i].data();
        out[i][0] = strands[i].root;
    }
    Vector2<double> p[kBatch], d[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
        p[i] = strands[i].root;
        d[i] = strands[i].direction;
    }
    static_assert(kBatch == 8, "two sets of four lanes");
    std::size_t traced = 0;
    if (points > 1 && vectorLanes()) {
        if (count == 8)
            traceLanes<2>(p, d, points, out, step, drift);
        else if (count >= 4)
            traceLanes<1>(p, d, points, out, step, drift);
        traced = count & ~std::size_t(3);
    }
    for (std::size_t k = 1; k < points; ++k)
        for (std::size_t i = traced; i < count; ++i) {
            p[i] += d[i] * step;
            out[i][k] = p[i];
            d[i] += drift;
            d[i].normalize();
        }
}

template <class T> bool StrandPainter<T>::quadReachesTarget(std::size_t k, const Rect& r) const {
    // The rasteriser's box runs from the floor of the minimum to one past the ceiling of the
    // maximum; a pixel to spare on every side. The corners go as (x, y) pairs: each min and max
    // keeps the running value unless the next corner compares below (above) it, as std::min and
    // std::max of a list do, so a NaN corner decides the same.
    const Vertex& a = m_vertices[k - 1];
    const Vertex& b = m_vertices[k];
    const __m128d al = _mm_loadu_pd(&a.left.x), ar = _mm_loadu_pd(&a.right.x);
    const __m128d bl = _mm_loadu_pd(&b.left.x), br = _mm_loadu_pd(&b.right.x);
    const __m128d low = _mm_min_pd(br, _mm_min_pd(bl, _mm_min_pd(ar, al)));
    const __m128d high = _mm_max_pd(br, _mm_max_pd(bl, _mm_max_pd(ar, al)));
    const __m128d below = _mm_cmplt_pd(low, _mm_setr_pd(r.right + 1, r.bottom + 1));
    const __m128d above = _mm_cmpgt_pd(high, _mm_setr_pd(r.left - 2, r.top - 2));
    return _mm_movemask_pd(_mm_and_pd(below, above)) == 3;
}

template <class T> void StrandPainter<T>::prepareRamps(std::size_t n) {
    const double key[8] = {step,           length,        shadeLength,    rootShade,
                           rootFadeLength, tipFadeLength, lightIntensity, lightExponent};
    if (m_ramps.size() == n && std::equal(key, key + 8, m_rampKey))
        return;
    std::copy(key, key + 8, m_rampKey);
    // Below this |cos| the sheen rounds to nothing whatever B is, so pow can be skipped.
    m_sheenFloor = 0.0;
    if (lightIntensity > 0.0 && lightExponent > 0.0)
        m_sheenFloor =
            stablePow(1.0 / (lightIntensity * SampleTraits<T>::full), 1.0 / lightExponent) * (1.0 - 1e-6);
    m_sheen.prepare(lightExponent, m_sheenFloor);
    m_ramps.resize(n);
    m_sheenStrengths.assign((n + 3) & ~std::size_t(3), 0.0);
    double s = step * 0.5;
    for (std::size_t k = 0; k < n; ++k, s += step) {
        Ramp& r = m_ramps[k];
        r.shade = rampOf(s, shadeLength);
        r.factor = (1.0 - rootShade) + rootShade * r.shade;
        r.rootFade = rampOf(s, rootFadeLength);
        r.tipFade = rampOf(length - s, tipFadeLength);
        r.level = static_cast<int>(std::floor(r.factor * SampleTraits<T>::full + 0.5));
        r.opaqueFade = fadedAlpha(SampleTraits<T>::full, r.rootFade, r.tipFade, SampleTraits<T>::full);
        m_sheenStrengths[k] = r.shade * lightIntensity;
    }
}

template <class T> void StrandPainter<T>::shade(const Pixel<T>& colour) {
    const std::size_t n = m_points.size();
    m_vertices.resize(n);
    m_normals.resize(n);
    const double halfWidth = width * 0.5;
    m_missed = false;
    Vector2<double> low = m_points.empty() ? Vector2<double>() : m_points[0], high = low;
    for (std::size_t k = 0; k < n; ++k) {
        const Vector2<double>& pk = m_points[k];
        low = {std::min(low.x, pk.x), std::min(low.y, pk.y)};
        high = {std::max(high.x, pk.x), std::max(high.y, pk.y)};
    }
    // A quad's corners lie within half a width of its points: a strand whose points all lie
    // farther from the target than quadReachesTarget asks has no quad to draw. (A point that is
    // not a number reaches the box only as its first, and then nothing is skipped.)
    if (target && !wrap) {
        const Rect& r = target->bounds();
        const double m = std::fabs(halfWidth) + 1.0;
        if (high.x + m <= r.left - 2 || low.x - m >= r.right + 1 || high.y + m <= r.top - 2 ||
            low.y - m >= r.bottom + 1) {
            m_missed = true;
            return;
        }
    }
    // The points between the ends four at a time where the processor has the lanes, the rest one
    // by one.
    std::size_t k = 0;
    const auto vertexAt = [&](std::size_t i) {
        const Vector2<double>& pk = m_points[i];
        const Vector2<double>& prev = m_points[i == 0 ? 0 : i - 1];
        const Vector2<double>& next = m_points[i + 1 < n ? i + 1 : i];
        const Vector2<double> normal = unitNormal(next - prev);
        m_normals[i] = normal;
        Vertex& vertex = m_vertices[i];
        vertex.left = pk + normal * halfWidth;
        vertex.right = pk - normal * halfWidth;
    };
    if (n >= 6 && vectorLanes()) {
        vertexAt(0);
        k = 1 + ribbonLanes(m_points.data(), n - 2, halfWidth, m_normals.data() + 1, &m_vertices[1].left,
                            &m_vertices[1].right, sizeof(Vertex));
    }
    for (; k < n; ++k)
        vertexAt(k);

    const int channels = std::min(colour.format.colourChannels, lightColour.format.colourChannels);
    const int levelChannels = channelsScaledByLevel(colour.format);
    // Every quad spans its points, so when all points lie where quadReachesTarget passes, every
    // vertex is drawn and the test per quad can be skipped.
    bool allReach = !target || wrap;
    if (!allReach) {
        const Rect& r = target->bounds();
        allReach = low.x > r.left - 2 && high.x < r.right + 1 && low.y > r.top - 2 && high.y < r.bottom + 1;
    }
    prepareRamps(n);
    // The sheen of every point at once: the table's lookups take four lanes.
    // The points past n are padding (no sheen, no strength) whose levels are never read.
    if (lightIntensity > 0.0) {
        const std::size_t lanes = m_sheenStrengths.size();
        m_cosines.resize(lanes);
        m_sheenLevels.resize(lanes);
        for (std::size_t i = 0; i < n; ++i) {
            const Vector2<double>& normal = m_normals[i];
            m_cosines[i] = std::fabs(normal.x * lightDirection.x + normal.y * lightDirection.y);
        }
        std::fill(m_cosines.begin() + std::ptrdiff_t(n), m_cosines.end(), 0.0);
        m_sheen.levels(m_sheenStrengths.data(), m_cosines.data(), m_sheenFloor, SampleTraits<T>::full,
                       m_sheenLevels.data(), lanes);
    }
    // RGB, the common case, with its channel counts known.
    if (channels == 3 && levelChannels == 3)
        shadeVertices<3>(colour, allReach, 3, 3);
    else
        shadeVertices<0>(colour, allReach, channels, levelChannels);
}

template <class T>
template <int C>
void StrandPainter<T>::shadeVertices(const Pixel<T>& colour, bool allReach, int channels, int levelChannels) {
    constexpr int full = SampleTraits<T>::full;
    if constexpr (C > 0) {
        channels = C;
        levelChannels = C;
    }
    const std::size_t n = m_points.size();
    const T* light = lightColour.colorSamples();
    // With the channel count known, the samples are worked in registers: a store to a vertex's
    // samples could otherwise be the light's, and every sample would be read again.
    T lightSamples[C > 0 ? C : 1] = {};
    if constexpr (C > 0)
        for (int i = 0; i < C; ++i)
            lightSamples[i] = light[i];
    [[maybe_unused]] __m128i lightLanes = _mm_setzero_si128();
    if constexpr (C == 3 && sizeof(T) == 1)
        lightLanes = rgb8Lanes(lightSamples);
    const bool sheen = lightIntensity > 0.0;
    const double sheenFloor = m_sheenFloor;
    const int samples = colour.format.totalChannels;
    const Rect bounds = target ? target->bounds() : Rect();
    bool reachesBefore = false; // the quad ending at vertex k
    for (std::size_t k = 0; k < n; ++k) {
        Vertex& vertex = m_vertices[k];
        Pixel<T>& v = vertex.colour;
        // The vertices keep the format of the strand before; the colour with alpha is one word.
        if (C > 0 && v.format == colour.format && v.isValue()) {
            if (samples == C + 1)
                std::memcpy(v.samples, colour.samples, std::size_t(C + 1) * sizeof(T));
            else
                std::memcpy(v.samples, colour.samples, std::size_t(samples) * sizeof(T));
        } else {
            v = colour;
        }
        // allReach holds without a target or with wrapping, so here the target is plain.
        const bool reachesAfter = !allReach && k + 1 < n && quadReachesTarget(k + 1, bounds);
        const bool shaded = allReach || reachesBefore || reachesAfter || n == 1;
        reachesBefore = reachesAfter;
        // Most strands of a part's margin cross it only in part: the rest is never drawn.
        if (!shaded)
            continue;

        const Ramp& ramp = m_ramps[k];
        const double B = ramp.shade;
        T* c = v.colorSamples();
        const bool sheenHere = B > 0.0 && sheen && !(m_cosines[k] < sheenFloor);
        if constexpr (C == 3 && sizeof(T) == 1) {
            // The three samples side by side in 16-bit lanes, the same integers as below.
            const int j = sheenHere ? m_sheenLevels[k] : 0;
            shadeRgb8(c, ramp.factor != 1.0 ? ramp.level : -1, j, lightLanes);
        } else if constexpr (C > 0) {
            T s[C];
            for (int i = 0; i < C; ++i)
                s[i] = c[i];
            if (ramp.factor != 1.0)
                for (int i = 0; i < C; ++i)
                    s[i] = static_cast<T>(ramp.level * int(s[i]) / full);
            if (sheenHere) {
                const int j = m_sheenLevels[k];
                if (j > 0)
                    for (int i = 0; i < C; ++i)
                        s[i] = static_cast<T>(s[i] + j * (int(lightSamples[i]) - int(s[i])) / full);
            }
            for (int i = 0; i < C; ++i)
                c[i] = s[i];
        } else {
            if (ramp.factor != 1.0) {
                if (levelChannels >= 0) {
                    for (int i = 0; i < levelChannels; ++i)
                        c[i] = static_cast<T>(ramp.level * int(c[i]) / full);
                } else {
                    scaleIntensity(v, ramp.factor);
                }
            }
            if (sheenHere) {
                const int j = m_sheenLevels[k];
                if (j > 0)
                    for (int i = 0; i < channels; ++i)
                        c[i] = static_cast<T>(c[i] + j * (int(light[i]) - int(c[i])) / full);
            }
        }

        if (v.format.hasAlpha) {
            T& alpha = *v.alphaSample();
            // Both fades at one leave an alpha within range as it is.
            if (ramp.rootFade == 1.0 && ramp.tipFade == 1.0 && alpha <= full)
                continue;
            // An opaque strand's alpha, the common case, is the same at every vertex k.
            if (alpha == full) {
                alpha = static_cast<T>(ramp.opaqueFade);
                continue;
            }
            alpha = static_cast<T>(fadedAlpha(alpha, ramp.rootFade, ramp.tipFade, full));
        }
    }
}

template class StrandPainter<uchar>;
template class StrandPainter<ushort>;

} // namespace lustrane
