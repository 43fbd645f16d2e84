#pragma once

#include "filter/ParameterMap.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace lustrane::test {

// Every factory preset we ship, as we design it: the files in resources/Presets
// are written from this table (LUSTRANE_UPDATE_PRESETS=1).
struct FactoryPresetDesign {
    QString category;
    QString name;
    QString description;
    std::int32_t effect = 0;
    std::vector<std::pair<std::int32_t, QVariant>> values; // over the effect's defaults
};

const std::vector<FactoryPresetDesign>& factoryPresetDesigns();

// The saved parameters of a design: the effect's defaults, the design's
// values and its name, category and description in "en-us".
ParameterMap factoryPresetParameters(const FactoryPresetDesign& design);

} // namespace lustrane::test
