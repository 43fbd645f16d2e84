/*
 * Keeps disjoint label sets as a forest of parent links whose roots are the earliest created
 * labels. Adding or merging marks the cached positions stale, and the next position query rebuilds
 * them all in one pass over the creation order. Queries write too, through path compression and
 * that cache, so concurrent calls on one object need outside locking.
 */
#include "image/LabelSets.h"

#include <utility>

namespace lustrane {

// Labels skipped by the growth get parent -1 and so stay not held. The label must be non-negative.
void LabelSets::insert(std::int32_t label, std::int32_t parent) {
    if (static_cast<std::size_t>(label) >= m_parent.size()) {
        m_parent.resize(static_cast<std::size_t>(label) + 1, -1);
        m_order.resize(static_cast<std::size_t>(label) + 1, -1);
    }
    m_parent[label] = parent;
    m_order[label] = static_cast<std::int32_t>(m_created.size());
    m_created.push_back(label);
    m_positionsValid = false;
}

void LabelSets::add(std::int32_t label) {
    if (label < 0 || holds(label))
        return;
    insert(label, label);
    ++m_roots;
}

// The label must be held, since a parent of -1 would become an index.
std::int32_t LabelSets::find(std::int32_t label) const {
    std::int32_t root = label;
    while (m_parent[root] != root)
        root = m_parent[root];
    // Path compression keeps later finds short.
    while (m_parent[label] != root) {
        const std::int32_t next = m_parent[label];
        m_parent[label] = root;
        label = next;
    }
    return root;
}

void LabelSets::merge(std::int32_t a, std::int32_t b) {
    const bool hasA = holds(a), hasB = holds(b);
    if (!hasA && !hasB)
        return;
    if (!hasA) {
        // The label joins an existing set, so m_roots stays unchanged.
        if (a >= 0)
            insert(a, find(b));
        return;
    }
    if (!hasB) {
        if (b >= 0)
            insert(b, find(a));
        return;
    }
    std::int32_t ra = find(a), rb = find(b);
    if (ra == rb)
        return;
    if (m_order[rb] < m_order[ra])
        std::swap(ra, rb);
    m_parent[rb] = ra;
    --m_roots;
    m_positionsValid = false;
}

void LabelSets::renumber() const {
    m_position.assign(m_parent.size(), 0);
    std::int32_t next = 0;
    // A root is created before every other label of its set.
    for (const std::int32_t label : m_created) {
        const std::int32_t root = find(label);
        // After adding 1, 2, 3 and merge(3, 1), the positions are 1, 2, 1.
        m_position[label] = root == label ? ++next : m_position[root];
    }
    m_positionsValid = true;
}

std::int32_t LabelSets::position(std::int32_t label) const {
    if (!holds(label))
        return 0;
    if (!m_positionsValid)
        renumber();
    return m_position[label];
}

std::int32_t LabelSets::setCount() const {
    return m_roots;
}

void LabelSets::clear() {
    m_parent.clear();
    m_order.clear();
    m_created.clear();
    m_position.clear();
    m_roots = 0;
    m_positionsValid = false;
}

void LabelSets::reserve(std::size_t labels) {
    m_parent.reserve(labels);
    m_order.reserve(labels);
    m_created.reserve(labels);
}

} // namespace lustrane
