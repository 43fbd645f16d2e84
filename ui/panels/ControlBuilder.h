#pragma once

#include "ui/controls/SliderControl.h"
#include "ui/panels/PanelLayout.h"

#include <QString>

#include <cstdint>
#include <map>

namespace lustrane {

struct ParameterSpec;

// Makes a parameter's control from its row in the effect's parameter table:
// the label (general context), the tooltip (the panel's context), the slider's
// travel, midpoint and step, the choices' labels and tooltips.
class ControlBuilder {
public:
    ControlBuilder(std::int32_t effect, QString context) : m_effect(effect), m_context(std::move(context)) {}

    // The effect's own row for the key, else another effect's (a shared key); null when none.
    const ParameterSpec* row(std::int32_t key) const;
    QString label(const ParameterSpec& row) const;
    QString tooltip(const ParameterSpec& row) const;

    // A plain slider's settings (a size's: one mode's, before the mode decorates them).
    SliderSettings sliderSettings(const ParameterSpec& row, int labelWidth) const;
    // Both modes of a size slider, labels and tooltips decorated once.
    std::map<int, SliderSettings> sizeSettings(const ParameterSpec& row, int labelWidth) const;

    // Every control but the size sliders and the scaling-mode pair, which need the window.
    // A key without a row gets a disabled slider that names it, so a layout slip shows.
    ParameterControl* make(const PanelItem& item) const;

private:
    std::int32_t m_effect;
    QString m_context;
};

} // namespace lustrane
