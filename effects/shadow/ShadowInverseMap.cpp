/*
 * Inverts a bilinear map by solving a quadratic for the horizontal source fraction s, then a
 * linear equation for the vertical fraction t. The constructor turns the corners into coefficients
 * once, and sourcePoint only reads them, so one object serves a whole tile. With e, f and k from
 * the constructor, an output point is c2 + s·e + t·f + s·t·k, where t runs from 0 at the source's
 * bottom to 1 at its top.
 */
#include "effects/shadow/ShadowInverseMap.h"

#include <cmath>

namespace lustrane {

namespace {

double cross(const double a[2], const double b[2], double x, double y) {
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
}

} // namespace

ShadowInverseMap::ShadowInverseMap(const double corners[4][2], const Rect& source) {
    bool finite = true;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            m_c[i][j] = corners[i][j];
            finite = finite && std::isfinite(corners[i][j]);
        }
    for (int j = 0; j < 2; ++j) {
        m_e[j] = m_c[3][j] - m_c[2][j];
        m_f[j] = m_c[0][j] - m_c[2][j];
        m_k[j] = (m_c[1][j] - m_c[3][j]) - (m_c[0][j] - m_c[2][j]);
    }
    m_left = source.left;
    m_bottom = source.bottom;
    m_width = double(source.right) - source.left;
    m_height = double(source.top) - source.bottom;
    m_orientation = cross(m_c[3], m_c[1], m_c[0][0], m_c[0][1]) <= 0;
    // An empty source has no placement: nothing maps back into it.
    m_valid = finite && !source.isEmpty();
}

bool ShadowInverseMap::sourcePoint(double x, double y, double out[2]) const {
    if (!m_valid)
        return false;
    const bool o = m_orientation;
    // Rejects a point only when it lies outside two opposite edges at once. A point outside a
    // single edge goes on, because the blur reaches beyond the shape.
    if (((cross(m_c[0], m_c[1], x, y) <= 0) == o && (cross(m_c[2], m_c[3], x, y) <= 0) != o) ||
        ((cross(m_c[2], m_c[0], x, y) <= 0) == o && (cross(m_c[3], m_c[1], x, y) <= 0) != o))
        return false;
    const double d[2] = {x - m_c[2][0], y - m_c[2][1]};
    const double q2 = m_k[0] * m_e[1] - m_k[1] * m_e[0];
    const double q1 = m_k[1] * d[0] - m_k[0] * d[1] + (m_e[1] * m_f[0] - m_e[0] * m_f[1]);
    const double q0 = m_f[1] * d[0] - m_f[0] * d[1];
    double s;
    // A parallelogram has k = 0 and so q2 = 0, which leaves a linear equation; the quadratic
    // formula would divide by zero.
    if (std::fabs(q2) < 1.0) {
        if (!(std::fabs(q1) > 0.01))
            return false;
        s = -q0 / q1;
    } else {
        const double disc = q1 * q1 - 4.0 * q2 * q0;
        if (!(disc >= 0))
            return false;
        const double root = std::sqrt(disc);
        const double s1 = -(q1 + root) / (2.0 * q2);
        const double s2 = (root - q1) / (2.0 * q2);
        // Of the two solutions the one nearer the source's middle wins: 0.3 is taken over 2.1.
        s = std::fabs(s1 - 0.5) > std::fabs(s2 - 0.5) ? s2 : s1;
    }
    const double gx = m_k[0] * s + m_f[0], gy = m_k[1] * s + m_f[1];
    double t;
    if (std::fabs(gx) > std::fabs(gy))
        t = (d[0] - s * m_e[0]) / gx;
    else if (gy != 0.0)
        t = (d[1] - s * m_e[1]) / gy;
    else
        return false;
    out[0] = m_left + s * m_width;
    out[1] = m_bottom + t * m_height;
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

} // namespace lustrane
