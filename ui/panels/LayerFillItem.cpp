/*
 * Describes a layer-fill parameter as a custom panel entry, whose factory looks up the parameter's
 * row each time it runs.
 */
#include "ui/panels/LayerFillItem.h"

#include "effects/frame/EffectFilter.h"
#include "filter/EffectFilterFactory.h"
#include "ui/controls/LayerFillControl.h"

#include <QString>

namespace lustrane {

PanelItem layerFill(std::int32_t effect, std::int32_t key, const char* panelContext,
                    const char* firstColorLabel, const char* secondColorLabel) {
    // The capture copies pointers, not text, so the three strings must outlive the returned item,
    // as literals do.
    return custom(key, [=](PanelHost*) -> ParameterControl* {
        const ParameterSpec* row = findParameterSpec(key, effect);
        if (!row)
            return nullptr;
        return makeLayerFillControl(*row, QString::fromLatin1(panelContext), firstColorLabel,
                                    secondColorLabel);
    });
}

} // namespace lustrane
