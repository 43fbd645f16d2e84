/*
 * Turns rows of a parameter table into controls, so that a panel can be described as data. For a
 * layout item, make looks up the row, translates its texts and picks a control first by the form
 * the layout asks for and, if that is Auto, by the parameter's kind. The slider helpers turn a
 * row's travel into slider settings. The builder holds just the effect code and the translation
 * context and keeps no pointer to what it makes, so the caller takes over the result.
 */
#include "ui/panels/ControlBuilder.h"

#include "effects/frame/EffectFilter.h"
#include "filter/ParameterKeys.h"
#include "ui/controls/BevelEditorControl.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/panels/SubFilterUI.h"

#include <QCoreApplication>

#include <cmath>

namespace lustrane {

namespace {

// An unbounded end (a row without a slider column) shows as the default record's.
double finiteOr(double value, double fallback) {
    // Catches NaN as well as both infinities.
    return std::isfinite(value) ? value : fallback;
}

// Guards the two ends separately: a row with low 5 and an unbounded high shows 5 to 100. Midpoint
// and step pass through unchanged.
SliderSettings travelSettings(const QString& label, const QString& tooltip, const SliderTravel& travel,
                              bool integer, int labelWidth) {
    return SliderSettings(label, tooltip, finiteOr(travel.low, 0.0), finiteOr(travel.high, 100.0),
                          travel.midpointPosition, travel.midpointValue, travel.step, integer, labelWidth);
}

// Reads the key's four bytes from the highest down: 0x424C6463 gives 0x42, 0x4C, 0x64 and 0x63,
// which spell BLdc. The mask drops the sign bits that shifting a negative key brings in.
QString keyText(std::int32_t key) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char((key >> shift) & 0xff));
    return text;
}

} // namespace

const ParameterSpec* ControlBuilder::row(std::int32_t key) const {
    return findParameterSpec(key, m_effect);
}

QString ControlBuilder::label(const ParameterSpec& row) const {
    return QCoreApplication::translate("QObject", row.name);
}

QString ControlBuilder::tooltip(const ParameterSpec& row) const {
    if (!row.tooltip)
        return QString();
    // The temporary from toLatin1 lives to the end of the full expression, so the pointer stays
    // valid throughout the call.
    return QCoreApplication::translate(m_context.toLatin1().constData(), row.tooltip);
}

SliderSettings ControlBuilder::sliderSettings(const ParameterSpec& row, int labelWidth) const {
    return travelSettings(label(row), tooltip(row), row.slider.travel, row.kind == ParameterKind::Integer,
                          labelWidth);
}

// The fixed travel goes first and the other second; swapping them would give each mode the other's
// range. Neither is marked integer, even for an Integer row.
std::map<int, SliderSettings> ControlBuilder::sizeSettings(const ParameterSpec& row, int labelWidth) const {
    return SubFilterUI::MakeScalingModeSettings(
        travelSettings(label(row), tooltip(row), row.slider.fixed, false, labelWidth),
        travelSettings(label(row), tooltip(row), row.slider.travel, false, labelWidth));
}

ParameterControl* ControlBuilder::make(const PanelItem& item) const {
    const ParameterSpec* parameter = row(item.key);
    if (!parameter) {
        auto* missing = new IntSliderControl(item.key, keyText(item.key), QString(), 0, 100, item.labelWidth);
        missing->setEnabled(false);
        return missing;
    }
    const QString text = label(*parameter);
    const QString tip = tooltip(*parameter);
    const ParameterChoices& list = parameter->choiceList;
    // Falls back to the characters of the code itself when the list has no item records or this
    // item has no label.
    const auto choiceLabel = [&](int i) {
        const char* name = list.items ? list.items[i].label : nullptr;
        return name ? QCoreApplication::translate("QObject", name) : keyText(list.code(i));
    };
    switch (item.form) {
    case PanelItem::Form::Radio: {
        auto* group = new RadioGroupControl(item.key, text, tip, item.columns, item.rows);
        for (int i = 0; i < list.count; ++i) {
            const char* buttonTip = list.items ? list.items[i].tooltip : nullptr;
            group->AddButton(list.code(i), choiceLabel(i),
                             buttonTip
                                 ? QCoreApplication::translate(m_context.toLatin1().constData(), buttonTip)
                                 : QString());
        }
        return group;
    }
    case PanelItem::Form::Seed:
        return new RandomSeedControl(item.key);
    case PanelItem::Form::Rotation:
        return new RotationControl(item.key, text, tip, item.option);
    case PanelItem::Form::Lighting:
        return new LightingControl(item.key, item.option, item.lowestInclination);
    // Callers have to expect null for these two forms, even though the row exists.
    case PanelItem::Form::Custom:
    case PanelItem::Form::InPreview:
        return nullptr; // the panel makes these itself

    // This break leaves just the first switch; the choice goes on by kind below.
    case PanelItem::Form::Auto:
        break;
    }
    switch (parameter->kind) {
    case ParameterKind::Bool:
        return new CheckboxControl(item.key, text, tip);
    case ParameterKind::Choice: {
        auto* box = new ListBoxControl(item.key, text, tip);
        for (int i = 0; i < list.count; ++i)
            box->AddItem(list.code(i), choiceLabel(i));
        return box;
    }
    case ParameterKind::Colour:
        return new ColorControl(item.key, text, tip, item.eyedropper);
    case ParameterKind::Gradient:
        return new ColorGradientControl(item.key);
    case ParameterKind::BevelCurve:
        return new BevelEditorControl(item.key);
    case ParameterKind::Lighting:
        return new LightingControl(item.key, item.option, item.lowestInclination);
    // Any kind not named above also ends here, as a slider.
    case ParameterKind::Integer:
    case ParameterKind::Number:
    default: {
        const SliderSettings s = sliderSettings(*parameter, item.labelWidth);
        // The int conversion drops a fraction, so an end of 2.9 becomes 2. No step is passed to
        // the integer slider, so a step in the row has no effect on it.
        if (s.integer)
            return new IntSliderControl(item.key, s.label, s.tooltip, int(s.minimum), int(s.maximum),
                                        s.midpointPosition, s.midpointValue, s.labelWidth);
        return new DoubleSliderControl(item.key, s.label, s.tooltip, s.minimum, s.maximum, s.midpointPosition,
                                       s.midpointValue, s.step, s.labelWidth);
    }
    }
}

} // namespace lustrane
