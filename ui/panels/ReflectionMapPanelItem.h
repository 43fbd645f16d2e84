#pragma once

#include "ui/panels/PanelLayout.h"

#include <cstdint>

namespace lustrane {

// The reflection-map control of an effect's map key, placed like any other control.
PanelItem reflectionMap(std::int32_t key, bool withModeRadios, bool withStrength, bool withBlur);

} // namespace lustrane
