#pragma once

namespace lustrane {

// Three doubles read as (r, g, b), (h, s, v) or (L, a, b), depending on the conversion.
struct Color3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    bool operator==(const Color3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Color3& o) const { return !(*this == o); }
};

} // namespace lustrane
