#pragma once

#include "renderkit/fields/NewField.h"

#include <cstdint>

namespace lustrane {

// A seeded yes/no field over the plane: about a fraction p of all pixels answer yes,
// scattered without visible order, repeating every 4096 pixels in x and y. Decides which
// pixels are strand roots, so the answer depends on the pixel and the seed alone.
class ProbabilityField : public NewField {
public:
    // A p that is not finite (a hair length of 0) answers no everywhere; p >= 1 yes everywhere.
    // seamless and the tile are kept but the lookup does not read them.
    ProbabilityField(double p, std::int32_t seed, bool seamless, std::int32_t tileWidth,
                     std::int32_t tileHeight);

    bool contains(std::int32_t x, std::int32_t y) const {
        return m_answer[indexTable[(y & kTableMask) ^ permutation[x & kTableMask]]] != 0;
    }
    // How many of the 4096 answers are yes.
    int yesCount() const;

private:
    std::uint8_t m_answer[kTableSize];
};

} // namespace lustrane
