/*
 * Files points into a uniform grid by a counting sort, so that a box query reads a few bins
 * instead of the whole set. build replaces all earlier contents: it bounds the finite points,
 * settles the bin size, counts points per bin and writes their numbers bin by bin. pointsInBox
 * sends the box corners through the same binIndex and then tests each candidate exactly.
 */
#include "renderkit/fields/PointBins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lustrane {

void PointBins::build(std::vector<double> xs, std::vector<double> ys, double binWidth, double binHeight) {
    m_x = std::move(xs);
    m_y = std::move(ys);
    const std::size_t n = std::min(m_x.size(), m_y.size());
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(m_x[i]) && std::isfinite(m_y[i])) {
            left = std::min(left, m_x[i]);
            right = std::max(right, m_x[i]);
            top = std::min(top, m_y[i]);
            bottom = std::max(bottom, m_y[i]);
        }
    m_points.clear();
    m_start.assign(1, 0);
    m_columns = m_rows = 0;
    // With no finite point left is still +infinity and right -infinity; the zero columns then make
    // queries return at once.
    if (!(left <= right))
        return;
    m_left = left;
    m_top = top;
    m_binWidth = binWidth > 0.0 ? binWidth : 1.0;
    m_binHeight = binHeight > 0.0 ? binHeight : 1.0;
    // Limits the grid to n + 16 bins. Four points spanning 100 × 100 with bins of 10 would need 11
    // × 11 = 121; doubling twice to 40 gives 3 × 3 = 9, within 20.
    const double most = static_cast<double>(n) + 16.0;
    for (;;) {
        const double columns = std::floor((right - left) / m_binWidth) + 1.0;
        const double rows = std::floor((bottom - top) / m_binHeight) + 1.0;
        if (columns * rows <= most) {
            m_columns = static_cast<int>(columns);
            m_rows = static_cast<int>(rows);
            break;
        }
        m_binWidth *= 2.0;
        m_binHeight *= 2.0;
    }
    m_inverseWidth = 1.0 / m_binWidth;
    m_inverseHeight = 1.0 / m_binHeight;
    std::vector<int> binOf(n, -1);
    m_start.assign(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(m_x[i]) && std::isfinite(m_y[i])) {
            const int b = binIndex(m_y[i], m_top, m_inverseHeight, m_rows) * m_columns +
                          binIndex(m_x[i], m_left, m_inverseWidth, m_columns);
            binOf[i] = b;
            // Counted one slot late so that the running sum yields start positions: bins holding
            // 2, 0 and 3 points give 0, 2, 0, 3 and then 0, 2, 2, 5.
            ++m_start[static_cast<std::size_t>(b) + 1];
        }
    for (std::size_t b = 1; b < m_start.size(); ++b)
        m_start[b] += m_start[b - 1];
    m_points.resize(static_cast<std::size_t>(m_start.back()));
    // A separate write cursor per bin leaves m_start intact for queries.
    std::vector<int> next(m_start.begin(), m_start.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        if (binOf[i] >= 0)
            m_points[static_cast<std::size_t>(next[static_cast<std::size_t>(binOf[i])]++)] =
                static_cast<int>(i);
}

void PointBins::pointsInBox(double cx, double cy, double rx, double ry, std::vector<int>& out) const {
    // Written as negated comparisons so that a NaN radius is rejected as well.
    if (m_columns == 0 || !(rx >= 0.0) || !(ry >= 0.0))
        return;
    const double x0 = cx - rx, x1 = cx + rx, y0 = cy - ry, y1 = cy + ry;
    const double right = m_left + m_columns * m_binWidth, bottom = m_top + m_rows * m_binHeight;
    // Clamping would otherwise gather boxes wholly off the grid into its edge bins.
    if (!(x1 >= m_left && y1 >= m_top && x0 <= right && y0 <= bottom))
        return;
    const int c0 = binIndex(x0, m_left, m_inverseWidth, m_columns);
    const int c1 = binIndex(x1, m_left, m_inverseWidth, m_columns);
    const int r0 = binIndex(y0, m_top, m_inverseHeight, m_rows);
    const int r1 = binIndex(y1, m_top, m_inverseHeight, m_rows);
    for (int r = r0; r <= r1; ++r) {
        const std::size_t first = static_cast<std::size_t>(r) * m_columns;
        const int begin = m_start[first + static_cast<std::size_t>(c0)];
        // Bins of one grid row are adjacent in m_points, so columns c0 to c1 form a single run.
        const int end = m_start[first + static_cast<std::size_t>(c1) + 1];
        for (int k = begin; k < end; ++k) {
            const int i = m_points[static_cast<std::size_t>(k)];
            if (std::fabs(m_x[static_cast<std::size_t>(i)] - cx) <= rx &&
                std::fabs(m_y[static_cast<std::size_t>(i)] - cy) <= ry)
                out.push_back(i);
        }
    }
}

} // namespace lustrane
