#pragma once

#include "ui/panels/PanelLayout.h"

#include <cstdint>

namespace lustrane {

// A layer-fill parameter's section: its title and choices from the effect's table row, the
// swatch labels (translated in the panel's context) from the panel; a null second label
// gives one swatch. A key without a row gets nothing.
PanelItem layerFill(std::int32_t effect, std::int32_t key, const char* panelContext,
                    const char* firstColorLabel, const char* secondColorLabel = nullptr);

} // namespace lustrane
