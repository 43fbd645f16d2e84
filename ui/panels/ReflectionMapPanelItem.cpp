/*
 * Wraps the reflection-map control as a custom entry; each run of the factory makes a new control.
 */
#include "ui/panels/ReflectionMapPanelItem.h"

#include "ui/reflectionmaps/ReflectionMapControl.h"

namespace lustrane {

PanelItem reflectionMap(std::int32_t key, bool withModeRadios, bool withStrength, bool withBlur) {
    return custom(key, [=](PanelHost*) -> ParameterControl* {
        return new ReflectionMapControl(key, withModeRadios, withStrength, withBlur);
    });
}

} // namespace lustrane
