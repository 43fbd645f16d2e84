#pragma once

#include <cstdint>
#include <memory>

namespace lustrane {

class Filter;

// The umbrella filter creates its effect filters through this table, which
// the effects fill (registerEffectFilters in the effects library), so the
// filter model does not depend on the effects.
using EffectFilterCreator = std::shared_ptr<Filter> (*)();

// Replaces an earlier creator for the code.
void registerEffectFilter(std::int32_t code, EffectFilterCreator creator);
// Null when nothing is registered for the code.
EffectFilterCreator effectFilterCreator(std::int32_t code);

} // namespace lustrane
