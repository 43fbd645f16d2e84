/*
 * Reads an integer from a parameter map, giving 0 when the key is absent or its value does not
 * convert.
 */
#include "presets/PresetParameters.h"

namespace lustrane {

int getIntParameter(const ParameterMap& parameters, std::int32_t key) {
    const auto it = parameters.constFind(key);
    if (it == parameters.constEnd())
        return 0;
    bool ok = false;
    const int value = it->toInt(&ok);
    return ok ? value : 0;
}

} // namespace lustrane
