#pragma once

#include "image/geometry/Rect.h"

#include <functional>

namespace lustrane {

// Splits a rectangle into parts of about equal cost where the work is uneven over it: columns,
// each cut into rows, with the cuts chosen so that the costliest part costs as little as it can.
// The cost of a rectangle must never fall as the rectangle grows.
class BalancedParts {
public:
    using Cost = std::function<double(const Rect&)>;

    // n parts (fewer where rect is too small for n) covering rect exactly, in rows of columns
    // from the left.
    static RectList split(const Rect& rect, int n, const Cost& cost);
    // n parts where a pixel inside work costs a hundred times one outside it: for a task that
    // builds its pixels only over the selection's rectangle and merely copies the rest.
    static RectList splitOverArea(const Rect& rect, int n, const Rect& work);

private:
    // Cuts [from, to) into weights.size() runs of at least one, run j holding about weights[j]
    // shares of the cost; costOf(a, b) is the cost of run [a, b). The cuts, from first to last.
    static std::vector<int> cuts(int from, int to, const std::vector<int>& weights,
                                 const std::function<double(int, int)>& costOf);
};

} // namespace lustrane
