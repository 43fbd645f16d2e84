#pragma once

#include "filter/values/ScaledValue.h"
#include "ui/controls/SliderControl.h"

#include <map>
#include <memory>

namespace lustrane {

class SliderScaler;

// A size slider: its value is a ScaledValue text ("<value> <mode>"), with slider settings
// for each scaling mode, and a scaler that keeps the size on the image when the mode changes.
class MultiModeSliderControl : public SliderControl {
    Q_OBJECT

public:
    MultiModeSliderControl(int key, std::map<int, SliderSettings> settingsByMode,
                           std::shared_ptr<SliderScaler> scaler);

    ScaledValue scaledValue() const { return m_current; }
    void setDefaultScaledValue(const ScaledValue& value) { m_defaultValue = value; }
    const std::map<int, SliderSettings>& settingsByMode() const { return m_settingsByMode; }
    SliderScaler* scaler() const { return m_scaler.get(); }

public slots:
    void SetValueWithKey(int key, QVariant value) override;
    virtual void OnScalingChanged(int newScalingMode);
    void setToDefault() override;

protected:
    void EmitValueChanged(double value) override;
    // The scaler measures on the host handed over.
    void takeContext(const ControlContext& context) override;

private:
    void applyModeSettings();

    ScaledValue m_current;
    std::map<int, SliderSettings> m_settingsByMode;
    std::shared_ptr<SliderScaler> m_scaler;
    ScaledValue m_defaultValue;
};

// Strict reading of a scaled-value text: exactly two blank-separated fields, a number and
// a mode that is one of the two codes.
bool readScaledValueText(const QString& text, ScaledValue& out);

} // namespace lustrane
