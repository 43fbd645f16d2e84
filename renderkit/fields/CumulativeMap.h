#pragma once

#include <cstddef>
#include <iterator>
#include <map>

#include "image/geometry/Rect.h"

namespace lustrane {

// Turns a sequence of weighted items into a lookup from a position along their concatenated
// weights to the item at that position and the distance from the start of its interval. Holds
// pointers into the items, which must outlive the map unchanged.
template <class T> class CumulativeMap {
public:
    struct Entry {
        double remainder = 0.0;
        const T* item = nullptr;
    };

    CumulativeMap() = default;
    // Over a container whose items have a weightOf(item) found by argument lookup (a cell side
    // weighs its length).
    template <class Container> explicit CumulativeMap(const Container& items) {
        build(std::begin(items), std::end(items), [](const T& item) { return weightOf(item); });
    }
    template <class It, class Weight> CumulativeMap(It begin, It end, Weight weight) {
        build(begin, end, weight);
    }

    // Clears the map, then enters every item at the running total of the weights up to and
    // including it. An item that does not move the total (weight 0) is not entered, so it can
    // never come out of a lookup.
    template <class It, class Weight> void build(It begin, It end, Weight weight) {
        m_entries.clear();
        m_total = 0.0;
        for (; begin != end; ++begin) {
            m_total += weight(*begin);
            m_entries.emplace(m_total, &*begin);
        }
    }

    // x wrapped into [0, total), then the item whose interval holds it and the distance into that
    // interval. An empty map gives {0, nullptr}.
    Entry lookup(double x) const {
        if (m_entries.empty())
            return {};
        double a = wrapCoordinate(x, m_total);
        auto it = m_entries.upper_bound(a);
        if (it == m_entries.end()) // only reachable through rounding of a tiny total
            it = std::prev(it);
        if (it != m_entries.begin())
            a -= std::prev(it)->first;
        return {a, it->second};
    }

    double total() const { return m_total; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

private:
    std::map<double, const T*> m_entries;
    double m_total = 0.0;
};

} // namespace lustrane
