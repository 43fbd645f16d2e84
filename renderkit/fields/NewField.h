#pragma once

#include <cstdint>

namespace lustrane {

// Base of every seeded scalar field: a shuffled permutation of 0..4095 and the
// matching index table (permutation mod tableModulus). 4096 entries let a
// lattice index be reduced with one AND.
class NewField {
public:
    static constexpr int kTableSize = 4096;
    static constexpr int kTableMask = kTableSize - 1;

    NewField(std::int32_t seed, bool seamless, std::int32_t tileWidth, std::int32_t tileHeight,
             std::int32_t tableModulus);
    virtual ~NewField() = default;

    bool seamless;
    std::int32_t tileWidth;
    std::int32_t tileHeight;
    std::int32_t tableModulus;
    std::int32_t permutation[kTableSize];
    std::int32_t indexTable[kTableSize];
};

} // namespace lustrane
