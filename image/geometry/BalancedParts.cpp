#include "image/geometry/BalancedParts.h"
#include "image/math/StableMath.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

std::vector<int> BalancedParts::cuts(int from, int to, const std::vector<int>& weights,
                                     const std::function<double(int, int)>& costOf) {
    const int runs = static_cast<int>(weights.size());
    // Whether every run can stay within limit times its weight: each run taken as long as it may,
    // which for a cost that grows with the run is the best any cutting can do.
    std::vector<int> ends(static_cast<std::size_t>(runs));
    const auto fits = [&](double limit) {
        int start = from;
        for (int j = 0; j + 1 < runs; ++j) {
            // Room for one column or row in each run still to come.
            int low = start + 1, high = to - (runs - 1 - j);
            while (low < high) {
                const int mid = low + (high - low + 1) / 2;
                if (costOf(start, mid) <= limit * weights[std::size_t(j)])
                    low = mid;
                else
                    high = mid - 1;
            }
            ends[std::size_t(j)] = low;
            start = low;
        }
        ends.back() = to;
        return costOf(start, to) <= limit * weights.back();
    };
    double low = 0.0,
           high = costOf(from, to) / std::max(1, *std::min_element(weights.begin(), weights.end()));
    if (!(high > 0.0) || !std::isfinite(high)) {
        // No cost to go by: even runs.
        int total = 0;
        for (int w : weights)
            total += w;
        int start = from, before = 0;
        for (int j = 0; j < runs; ++j) {
            before += weights[std::size_t(j)];
            const int end = from + static_cast<int>(std::int64_t(to - from) * before / total);
            ends[std::size_t(j)] = std::max(end, start + 1);
            start = ends[std::size_t(j)];
        }
        ends.back() = to;
        return ends;
    }
    for (int i = 0; i < 40 && high - low > 1e-6 * high; ++i) {
        const double mid = 0.5 * (low + high);
        (fits(mid) ? high : low) = mid;
    }
    fits(high);
    return ends;
}

RectList BalancedParts::split(const Rect& rect, int n, const Cost& cost) {
    if (n <= 1 || rect.isEmpty())
        return RectList{rect};
    const int width = rect.width(), height = rect.height();
    n = static_cast<int>(std::min<std::int64_t>(n, std::int64_t(width) * height));
    // Near-square parts: as many columns as the shape asks for, the rows shared out among them. A
    // column count that divides n gives every column the same rows, and is taken unless its parts
    // come out much less square.
    const auto skew = [&](int c) {
        const double r = double(n) / c;
        return std::fabs(stableLog((double(width) / c) / (double(height) / r)));
    };
    int columns = static_cast<int>(std::lround(std::sqrt(double(n) * width / height)));
    columns = std::clamp(columns, 1, std::min(n, width));
    int even = 0;
    for (int c = 1; c <= std::min(n, width); ++c)
        if (n % c == 0 && n / c <= height && (even == 0 || skew(c) < skew(even)))
            even = c;
    if (even != 0 && skew(even) < skew(columns) + stableLog(2.0))
        columns = even;
    while (n / columns + (n % columns != 0) > height)
        ++columns;
    std::vector<int> rows(static_cast<std::size_t>(columns), n / columns);
    for (int j = 0; j < n % columns; ++j)
        ++rows[std::size_t(j)];

    const std::vector<int> xs = cuts(rect.left, rect.right, rows,
                                     [&](int a, int b) { return cost(Rect(a, rect.top, b, rect.bottom)); });
    RectList parts;
    int left = rect.left;
    for (int j = 0; j < columns; ++j) {
        const int right = xs[std::size_t(j)];
        const std::vector<int> ones(static_cast<std::size_t>(rows[std::size_t(j)]), 1);
        const std::vector<int> ys =
            cuts(rect.top, rect.bottom, ones, [&](int a, int b) { return cost(Rect(left, a, right, b)); });
        int top = rect.top;
        for (int bottom : ys) {
            parts.push_back(Rect(left, top, right, bottom));
            top = bottom;
        }
        left = right;
    }
    return parts;
}

RectList BalancedParts::splitOverArea(const Rect& rect, int n, const Rect& work) {
    const Rect inside = Rect::intersected(rect, work);
    return split(rect, n < 1 ? 1 : n, [&](const Rect& part) {
        const Rect built = Rect::intersected(part, inside);
        return double(built.width()) * double(built.height()) +
               0.01 * double(part.width()) * double(part.height());
    });
}

} // namespace lustrane
