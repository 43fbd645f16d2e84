/*
 * Cuts one axis into bands of random width and value, and answers the mean value over an interval
 * for the Layered style. build() must run first: it fills the parallel arrays starts and values
 * and stores the range, scale and repeat flag that lookups use. averageOver() turns render pixels
 * into full-size ones, then hands over to the plain or the repeating average. Both find the first
 * band by binary search and walk right from there.
 */
#include "effects/marble/LayerBands.h"

#include "image/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// Two numbers are drawn per band, value first and width second, so a seed gives the same bands as
// long as that order stays. An empty range leaves both arrays empty.
void LayerBands::build(double w, const Rect& r, std::int32_t seed, double s, bool repeat, std::int32_t tw,
                       std::int32_t th) {
    range = r;
    seamless = repeat;
    tileWidth = tw;
    tileHeight = th;
    scale = s;
    // A repeating table has no use for a band wider than its period.
    if (seamless)
        w = std::min(w, double(r.right - r.left));
    maximumWidth = w;
    starts.clear();
    values.clear();
    RandomGenerator g(seed);
    for (double p = r.left; p < r.right;) {
        starts.push_back(p);
        values.push_back(g.uniform());
        // The minimum step keeps the loop moving when the random width is close to 0.
        p += std::max(0.01, g.uniformTo(w));
    }
}

double LayerBands::end(std::size_t k) const {
    if (k + 1 < starts.size())
        return starts[k + 1];
    // When repeating, the last band is cut where the next period starts. Otherwise it runs one
    // past range.right, so an interval ending exactly there is still covered.
    return seamless ? starts[0] + (range.right - range.left) : range.right + 1.0;
}

std::int32_t LayerBands::findBand(double x) const {
    const auto at = std::upper_bound(starts.begin(), starts.end(), x);
    return at == starts.begin() ? 0 : static_cast<std::int32_t>(at - starts.begin() - 1);
}

double LayerBands::averageOver(double a, double b) const {
    // An empty table also means the range may have no width, so this return comes before the
    // division by period.
    if (starts.empty())
        return 0.0;
    double lo = std::min(a, b) * scale;
    double hi = std::max(a, b) * scale;
    if (!seamless) {
        if (lo < range.left || hi > range.right)
            return 0.0;
        return plainAverage(lo, hi);
    }
    const double period = range.right - range.left;
    // Moves the interval by whole periods until lo is inside the range. With range 0 to 100, -30
    // to -20 gives floor(-0.3) = -1, a shift of -100, and so 70 to 80.
    const double shift = std::floor((lo - range.left) / period) * period;
    lo -= shift;
    hi -= shift;
    return repeatingAverage(lo, hi);
}

double LayerBands::plainAverage(double lo, double hi) const {
    const std::int32_t i = findBand(lo);
    if (!(hi > lo))
        return values[i];
    // The band of hi, walked to from lo's: an interval spans few bands.
    std::int32_t j = i;
    const std::int32_t count = static_cast<std::int32_t>(starts.size());
    while (j + 1 < count && !(hi < starts[j + 1]))
        ++j;
    // Each band counts by its overlap. With bands from 0 (value 0.2) and 10 (value 0.8), 8 to 13
    // gives (2 * 0.2 + 3 * 0.8) / 5 = 0.56.
    double sum = 0.0;
    for (std::int32_t k = i; k <= j; ++k)
        sum += (std::min(hi, end(k)) - std::max(lo, starts[k])) * values[k];
    return sum / (hi - lo);
}

// lo lies in the first period; the sequence repeats by whole periods to the right.
double LayerBands::repeatingAverage(double lo, double hi) const {
    const double period = range.right - range.left;
    const std::size_t count = starts.size();
    std::size_t k = static_cast<std::size_t>(findBand(lo));
    if (!(hi > lo))
        return values[k];
    double sum = 0.0;
    for (double offset = 0.0;;) {
        const double s = starts[k] + offset;
        if (s >= hi)
            break;
        const double e = end(k) + offset;
        if (e > lo)
            sum += (std::min(hi, e) - std::max(lo, s)) * values[k];
        // Past the last band the walk restarts at the first, one period further right, so hi may
        // lie beyond the range.
        if (++k == count) {
            k = 0;
            offset += period;
        }
    }
    return sum / (hi - lo);
}

} // namespace lustrane
