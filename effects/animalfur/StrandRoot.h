#pragma once

#include <vector>

namespace lustrane {

// Where one hair grows (rendered pixels) and what the root walk drew for it.
struct StrandRoot {
    int x = 0;
    int y = 0;
    double jitter = 0.0;     // colour jitter, normally distributed
    bool speckled = false;   // the jitter moves toward white or black instead of the base colour
    bool edgeStrand = false; // may grow a second strand bent outward at the selection's edge
};

using StrandRootList = std::vector<StrandRoot>;

} // namespace lustrane
