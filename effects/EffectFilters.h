#pragma once

namespace lustrane {

// Makes the 33 effect filters known to the umbrella filter. The program and
// the tests call it once before the first filter is made; calling it again
// does no harm.
void registerEffectFilters();

} // namespace lustrane
