/*
 * Runs a slider whose value is a number paired with a scaling mode, both carried in one text.
 * m_current holds the pair, and each path that replaces it goes on to applyModeSettings, which
 * loads the slider settings of the mode and limits the number to their range. A change of mode or
 * a return to the default first converts the number through the scaler, if there is one, and then
 * emits the limited result.
 */
#include "ui/controls/MultiModeSliderControl.h"

#include "filter/ParameterRegistry.h"
#include "ui/controls/widgets/SliderScaler.h"

#include <QStringList>

#include <cmath>

namespace lustrane {

bool readScaledValueText(const QString& text, ScaledValue& out) {
    // Empty fields are kept by this split, so a doubled or trailing blank makes three fields and
    // the text is refused. On refusal out is left untouched.
    const QStringList fields = text.split(QLatin1Char(' '));
    if (fields.size() != 2)
        return false;
    bool numberOk = false, modeOk = false;
    const double value = fields[0].toDouble(&numberOk);
    const int mode = fields[1].toInt(&modeOk);
    if (!numberOk || !modeOk || !std::isfinite(value) ||
        (mode != ScaledValue::kAdaptive && mode != ScaledValue::kFixed))
        return false;
    out = ScaledValue(mode, value);
    return true;
}

MultiModeSliderControl::MultiModeSliderControl(int key, std::map<int, SliderSettings> settingsByMode,
                                               std::shared_ptr<SliderScaler> scaler)
    : SliderControl(key, settingsByMode[ScaledValue::kFixed]), m_settingsByMode(std::move(settingsByMode)),
      m_scaler(std::move(scaler)) {}

void MultiModeSliderControl::applyModeSettings() {
    applySettings(m_settingsByMode[m_current.mode]);
    // Read after the settings are applied, so that the limits are those of the current mode.
    const QPair<double, double> range = editRange();
    m_current.value = m_current.value < range.first ? range.first : std::min(m_current.value, range.second);
    SetValue(m_current.value);
}

void MultiModeSliderControl::SetValueWithKey(int key, QVariant value) {
    if (key != m_key)
        return;
    const QString text = value.toString();
    const bool isText = value.userType() == QMetaType::QString || value.userType() == QMetaType::QByteArray;
    if (!isText || !readScaledValueText(text, m_current)) {
        // A failed read would leave the previous value standing, so it is replaced by a
        // default-constructed one, which is then shown.
        m_current = ScaledValue();
        reportUnreadable(key, value);
    }
    applyModeSettings();
}

void MultiModeSliderControl::OnScalingChanged(int newScalingMode) {
    // Converted while m_current still holds the old mode, which the scaler needs. Without a scaler
    // the number is carried over unchanged.
    const double v =
        m_scaler ? m_scaler->convert(m_current.value, m_current.mode, newScalingMode) : m_current.value;
    // Choosing the mode already in use, with an unchanged number, emits nothing.
    if (v == m_current.value && newScalingMode == m_current.mode)
        return;
    m_current = ScaledValue(newScalingMode, v);
    applyModeSettings();
    // Emits m_current.value and not v, because applyModeSettings may have limited it.
    EmitValueChanged(m_current.value);
}

void MultiModeSliderControl::setToDefault() {
    // The default may be given in another mode than the one on show. The shown mode is kept and
    // the default's number is converted to it.
    const int shownMode = m_current.mode;
    if (ParameterRegistry::instance().definitions().contains(m_key))
        m_current = parseScaledValue(parameterDefault(m_key).toString());
    else
        m_current = m_defaultValue;
    const double v =
        m_scaler ? m_scaler->convert(m_current.value, m_current.mode, shownMode) : m_current.value;
    m_current = ScaledValue(shownMode, v);
    applyModeSettings();
    EmitValueChanged(m_current.value);
}

void MultiModeSliderControl::EmitValueChanged(double value) {
    m_current.value = value;
    // Writes the number, a blank and the mode, the form that readScaledValueText takes back.
    emit ValueChanged(m_key, QVariant(QStringLiteral("%1 %2").arg(value).arg(m_current.mode)));
}

void MultiModeSliderControl::takeContext(const ControlContext& context) {
    SliderControl::takeContext(context);
    // The scaler is held by shared pointer, so another holder of the same one sees the new host
    // too.
    if (m_scaler)
        m_scaler->setHost(context.host);
}

} // namespace lustrane
