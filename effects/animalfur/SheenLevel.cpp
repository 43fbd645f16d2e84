#include "effects/animalfur/SheenLevel.h"
#include "image/math/StableMath.h"
#include "image/simd/CpuLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

namespace lustrane {

namespace {

constexpr int kIntervals = 2048;
// Far above the rounding of the bounds' few operations and of std::pow's own result.
constexpr double kMargin = 1e-12;

// SheenLevel's table as levelLanes reads it.
struct KnotLanes {
    const double* knots;   // c, power, tangent, chord of every knot in turn
    std::size_t lastIndex; // the highest knot index a lookup may start from
    double lowest, inverseStep;
};

// Four knots of four doubles, one a row, turned into four columns.
__attribute__((target("avx2"), always_inline)) inline void toColumns(__m256d* r) {
    const __m256d a = _mm256_unpacklo_pd(r[0], r[1]), b = _mm256_unpackhi_pd(r[0], r[1]);
    const __m256d c = _mm256_unpacklo_pd(r[2], r[3]), d = _mm256_unpackhi_pd(r[2], r[3]);
    r[0] = _mm256_permute2f128_pd(a, c, 0x20);
    r[1] = _mm256_permute2f128_pd(b, d, 0x20);
    r[2] = _mm256_permute2f128_pd(a, c, 0x31);
    r[3] = _mm256_permute2f128_pd(b, d, 0x31);
}

// SheenLevel's levelOf in four lanes: std::clamp to 0 … 1, then truncated samples.
__attribute__((target("avx2"), always_inline)) inline __m128i levelLanesOf(__m256d b, __m256d power,
                                                                           int full) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d v = _mm256_mul_pd(b, power);
    const __m256d clamped = _mm256_blendv_pd(_mm256_blendv_pd(v, one, _mm256_cmp_pd(one, v, _CMP_LT_OQ)),
                                             zero, _mm256_cmp_pd(v, zero, _CMP_LT_OQ));
    return _mm256_cvttpd_epi32(_mm256_mul_pd(clamped, _mm256_set1_pd(double(full))));
}

// The table's lookup for four |cos| at once, lane by lane the doubles of SheenLevel::at; a lane
// whose knot needs moving, whose bounds round apart or that lies outside the table is left to
// the caller (its bit in the returned mask).
__attribute__((target("avx2"))) int levelLanes(const KnotLanes& t, const double* b, const double* c, int full,
                                               int* levels) {
    const __m256d cs = _mm256_loadu_pd(c), bs = _mm256_loadu_pd(b);
    const __m256d lowest = _mm256_set1_pd(t.lowest), one = _mm256_set1_pd(1.0);
    const __m256d inTable =
        _mm256_and_pd(_mm256_cmp_pd(cs, lowest, _CMP_GE_OQ), _mm256_cmp_pd(cs, one, _CMP_LT_OQ));
    // The knot index as at() truncates it; lanes outside the table look at knot 0.
    const __m256d position =
        _mm256_and_pd(inTable, _mm256_mul_pd(_mm256_sub_pd(cs, lowest), _mm256_set1_pd(t.inverseStep)));
    const __m128i index = _mm256_cvttpd_epi32(_mm256_min_pd(position, _mm256_set1_pd(double(t.lastIndex))));
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    // Each knot is four doubles: one load a lane, then rows to columns.
    __m256d k[4], n[4];
    for (int i = 0; i < 4; ++i) {
        k[i] = _mm256_loadu_pd(t.knots + 4 * std::size_t(at[i]));
        n[i] = _mm256_loadu_pd(t.knots + 4 * (std::size_t(at[i]) + 1));
    }
    toColumns(k);
    toColumns(n);
    // The knot must lie at or below c and the next one above it.
    const __m256d placed =
        _mm256_and_pd(_mm256_cmp_pd(k[0], cs, _CMP_LE_OQ), _mm256_cmp_pd(n[0], cs, _CMP_GT_OQ));
    const __m256d offset = _mm256_sub_pd(cs, k[0]);
    const __m256d upper =
        _mm256_mul_pd(_mm256_add_pd(k[1], _mm256_mul_pd(k[3], offset)), _mm256_set1_pd(1.0 + kMargin));
    const __m256d fromKnot = _mm256_add_pd(k[1], _mm256_mul_pd(k[2], offset));
    const __m256d fromNext = _mm256_add_pd(n[1], _mm256_mul_pd(n[2], _mm256_sub_pd(cs, n[0])));
    // std::max: the first unless it is below the second.
    const __m256d lower =
        _mm256_mul_pd(_mm256_blendv_pd(fromKnot, fromNext, _mm256_cmp_pd(fromKnot, fromNext, _CMP_LT_OQ)),
                      _mm256_set1_pd(1.0 - kMargin));
    const __m128i high = levelLanesOf(bs, upper, full), low = levelLanesOf(bs, lower, full);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d bounded =
        _mm256_and_pd(_mm256_cmp_pd(lower, upper, _CMP_LE_OQ), _mm256_cmp_pd(lower, zero, _CMP_GE_OQ));
    const __m128i same = _mm_cmpeq_epi32(high, low);
    const int decided = _mm256_movemask_pd(_mm256_and_pd(inTable, _mm256_and_pd(placed, bounded))) &
                        _mm_movemask_ps(_mm_castsi128_ps(same));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels), high);
    return ~decided & 15;
}

bool vectorLanes() {
    return simd::allows(simd::CpuLevel::Avx2);
}

} // namespace

void SheenLevel::levels(const double* b, const double* c, double floor, int full, int* levels,
                        std::size_t n) const {
    std::size_t i = 0;
    if (!m_knots.empty() && vectorLanes()) {
        static_assert(sizeof(Knot) == 4 * sizeof(double), "a knot is four doubles");
        const KnotLanes t{&m_knots.front().c, m_knots.size() - 2, m_lowest, m_inverseStep};
        for (; i + 4 <= n; i += 4) {
            int open = levelLanes(t, b + i, c + i, full, levels + i);
            while (open != 0) {
                const std::size_t j = i + std::size_t(__builtin_ctz(unsigned(open)));
                open &= open - 1;
                levels[j] = c[j] < floor ? 0 : at(b[j], c[j], full);
            }
        }
    }
    for (; i < n; ++i)
        levels[i] = c[i] < floor ? 0 : at(b[i], c[i], full);
}

void SheenLevel::prepare(double exponent, double lowest) {
    m_exponent = exponent;
    m_knots.clear();
    if (!(exponent >= 1.0 && exponent < 1e6) || !(lowest > 0.0 && lowest < 1.0))
        return;
    const double step = (1.0 - lowest) / kIntervals;
    // Knots closer than this would not stay apart in doubles.
    if (!(step > 1e-9))
        return;
    m_lowest = lowest;
    m_inverseStep = 1.0 / step;
    m_knots.resize(kIntervals + 1);
    for (int i = 0; i <= kIntervals; ++i) {
        Knot& k = m_knots[std::size_t(i)];
        k.c = i == kIntervals ? 1.0 : lowest + i * step;
        k.power = stablePow(k.c, exponent);
        k.tangent = exponent * k.power / k.c;
    }
    for (int i = 0; i < kIntervals; ++i) {
        Knot& k = m_knots[std::size_t(i)];
        const Knot& next = m_knots[std::size_t(i) + 1];
        k.chord = (next.power - k.power) / (next.c - k.c);
    }
    m_knots.back().chord = 0.0;
}

int SheenLevel::at(double b, double c, int full) const {
    if (!m_knots.empty() && c >= m_lowest && c < 1.0) {
        std::size_t i =
            std::min(static_cast<std::size_t>((c - m_lowest) * m_inverseStep), m_knots.size() - 2);
        // The knot at or below c, whatever the rounding of the index.
        while (i > 0 && m_knots[i].c > c)
            --i;
        while (m_knots[i + 1].c <= c)
            ++i;
        const Knot& k = m_knots[i];
        const Knot& next = m_knots[i + 1];
        const double upper = (k.power + k.chord * (c - k.c)) * (1.0 + kMargin);
        const double lower =
            std::max(k.power + k.tangent * (c - k.c), next.power + next.tangent * (c - next.c)) *
            (1.0 - kMargin);
        if (lower <= upper && lower >= 0.0) {
            const int high = levelOf(b, upper, full);
            if (high == levelOf(b, lower, full))
                return high;
        }
    }
    return levelOf(b, stablePow(c, m_exponent), full);
}

} // namespace lustrane
