#pragma once

#include <cstddef>
#include <vector>

namespace lustrane {

// Points numbered 0 … n-1 on a uniform grid of bins, counting-sorted so that each bin lists its
// points in increasing number. A box query visits only the bins the box covers: for a pattern
// whose features each reach few of many pixels, the pixels a feature reaches are found without
// looking at the others.
class PointBins {
public:
    // Takes the points' coordinates (of equal length); binWidth and binHeight above 0 are
    // widened where the bins would outnumber the points. Points that are not finite lie in no
    // box.
    void build(std::vector<double> xs, std::vector<double> ys, double binWidth, double binHeight);

    // Appends the numbers of the points with |x - cx| <= rx and |y - cy| <= ry, bin after bin
    // (increasing within a bin, not across bins).
    void pointsInBox(double cx, double cy, double rx, double ry, std::vector<int>& out) const;

    std::size_t size() const { return m_x.size(); }
    double x(int i) const { return m_x[static_cast<std::size_t>(i)]; }
    double y(int i) const { return m_y[static_cast<std::size_t>(i)]; }

private:
    // The bin column (or row) of coordinate v, clamped to the grid: the same function files the
    // points and finds a box's bins, and it never decreases with v, so no point is missed.
    static int binIndex(double v, double origin, double inverseSide, int count) {
        const double b = (v - origin) * inverseSide;
        if (!(b > 0.0))
            return 0;
        return b >= count - 1 ? count - 1 : static_cast<int>(b);
    }

    std::vector<double> m_x, m_y;
    double m_left = 0.0, m_top = 0.0, m_binWidth = 1.0, m_binHeight = 1.0;
    double m_inverseWidth = 1.0, m_inverseHeight = 1.0;
    int m_columns = 0, m_rows = 0;
    std::vector<int> m_start;  // per bin, its first entry in m_points; one more at the end
    std::vector<int> m_points; // point numbers, bin by bin
};

} // namespace lustrane
