#include "renderkit/fields/NewField.h"

#include "image/RandomGenerator.h"

#include <utility>

namespace lustrane {

NewField::NewField(std::int32_t seed, bool seamless_, std::int32_t tileWidth_, std::int32_t tileHeight_,
                   std::int32_t tableModulus_)
    : seamless(seamless_), tileWidth(tileWidth_), tileHeight(tileHeight_), tableModulus(tableModulus_) {
    RandomGenerator random(seed);
    for (int i = 0; i < kTableSize; ++i) {
        permutation[i] = i;
        indexTable[i] = i % tableModulus;
    }
    // Each position swaps with one drawn from the whole table (not a Fisher-Yates
    // shuffle): the fields of saved settings depend on this exact order.
    for (int k = 0; k < kTableSize; ++k) {
        const int j = random.below(kTableSize);
        std::swap(permutation[k], permutation[j]);
        std::swap(indexTable[k], indexTable[j]);
    }
}

} // namespace lustrane
