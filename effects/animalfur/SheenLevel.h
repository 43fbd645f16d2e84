#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lustrane {

// The sheen a strand vertex takes, in samples: trunc(clamp(b · c^e, 0, 1) · full) for |cos| c
// between normal and light, the same integer as with std::pow. Between the points of a grid of
// exact powers, c^e lies between a chord and two tangents (it is convex for e ≥ 1); where both
// bounds round to one level that level is the answer, and std::pow decides the rest.
class SheenLevel {
public:
    // Powers of exponent e over [lowest, 1]; below lowest, or for e < 1, every level comes from
    // std::pow.
    void prepare(double exponent, double lowest);

    // b: the sheen's strength at the vertex (ramp times intensity), c: |cos|, full: the samples'
    // full value.
    int at(double b, double c, int full) const;

    // at(b[i], c[i], full) into levels[i] for i < n where c[i] is not below floor, 0 where it is;
    // four at a time where the processor has the lanes.
    void levels(const double* b, const double* c, double floor, int full, int* levels, std::size_t n) const;

private:
    struct Knot {
        double c;       // grid point
        double power;   // c^e
        double tangent; // the slope of c^e there
        double chord;   // the slope to the next knot
    };
    static int levelOf(double b, double power, int full) {
        return static_cast<int>(std::clamp(b * power, 0.0, 1.0) * full);
    }

    double m_exponent = 1.0;
    double m_lowest = 1.0;
    double m_inverseStep = 0.0;
    std::vector<Knot> m_knots;
};

} // namespace lustrane
