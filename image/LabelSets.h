#pragma once

#include <cstdint>
#include <vector>

namespace lustrane {

// The label-equivalence table of a two-pass labelling: an ordered list of
// disjoint sets of provisional labels. A merge always keeps the set created
// earlier, so the surviving sets stay in the order of their creation and a
// merge never renumbers an earlier set. Labels are non-negative.
class LabelSets {
public:
    LabelSets() = default;

    // Appends the new set {label}; the label must not be in a set yet.
    void add(std::int32_t label);
    // Joins the sets that hold a and b; a label held by no set joins the
    // other's set, and nothing happens when neither is held.
    void merge(std::int32_t a, std::int32_t b);
    // 1-based position of the label's set among the surviving sets, 0 when no
    // set holds the label.
    std::int32_t position(std::int32_t label) const;
    // Number of surviving sets.
    std::int32_t setCount() const;
    void clear();
    void reserve(std::size_t labels);

private:
    bool holds(std::int32_t label) const {
        return label >= 0 && static_cast<std::size_t>(label) < m_parent.size() && m_parent[label] >= 0;
    }
    std::int32_t find(std::int32_t label) const;
    void insert(std::int32_t label, std::int32_t parent);
    void renumber() const;

    // Parent label per label (-1: not held); a root is the earliest label of its set.
    mutable std::vector<std::int32_t> m_parent;
    std::vector<std::int32_t> m_order;   // creation index per label
    std::vector<std::int32_t> m_created; // labels in creation order
    std::int32_t m_roots = 0;
    mutable std::vector<std::int32_t> m_position;
    mutable bool m_positionsValid = false;
};

} // namespace lustrane
