#include "render/ParameterScaleFactor.h"

#include "filter/ParameterRegistry.h"

namespace lustrane {

// The registry is filled when the filters are made and only read while
// anything renders, so lookups from render threads need no lock.
float parameterScaleFactor(std::int32_t key) {
    return parameterLimits(key).scaleFactor;
}

} // namespace lustrane
