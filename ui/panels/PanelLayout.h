#pragma once

#include <QVariant>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace lustrane {

class InPreviewParameterControl;
class PanelHost;
class ParameterControl;

// One entry of a panel's layout, in the order the panel shows it: a page, a
// titled section, the end of a section, or the control of one parameter. What
// a control shows (label, tooltip, range, midpoint, step, choice labels) comes
// from the parameter's table row; an entry says only how the panel places it.
struct PanelItem {
    enum class What { Page, Section, EndSection, ScalingMode, Control };
    // How a parameter is shown; Auto picks by the row's kind.
    enum class Form { Auto, Radio, Seed, Rotation, Lighting, InPreview, Custom };
    // What a size slider converts through when the scaling mode changes.
    enum class Scaler { ImageDiagonal, SelectionEdge, SelectionBounds };

    What what = What::Control;
    Form form = Form::Auto;
    const char* title = nullptr; // a page's or section's, translated in the panel's context
    std::int32_t key = 0;
    bool unique = true;
    int labelWidth = 0;
    int columns = 2; // a radio group's
    int rows = 1;
    Scaler scaler = Scaler::ImageDiagonal;
    bool eyedropper = true; // a colour's
    bool option = false;    // a rotation's inclination ring, a lighting ball's colour
    double lowestInclination = 0.0;
    std::function<ParameterControl*(PanelHost*)> make;                // Custom
    std::function<InPreviewParameterControl*(PanelHost*)> makeHandle; // InPreview

    // Registered beside the other controls of its key, which then all show the same value.
    PanelItem shared() const {
        PanelItem item = *this;
        item.unique = false;
        return item;
    }
    // The label at the slider's left, this wide, instead of on a row above it.
    PanelItem withLabelWidth(int width) const {
        PanelItem item = *this;
        item.labelWidth = width;
        return item;
    }
    // A size measured from the selection edge, or over the selection's bounds.
    PanelItem measured(Scaler how) const {
        PanelItem item = *this;
        item.scaler = how;
        return item;
    }
    PanelItem withoutEyedropper() const {
        PanelItem item = *this;
        item.eyedropper = false;
        return item;
    }
};

using PanelLayout = std::vector<PanelItem>;

PanelItem page(const char* title);
PanelItem section(const char* title);
PanelItem endSection();
// The scaling-mode radio pair, shared by every panel.
PanelItem scalingMode();
// A slider, size slider, list, check box, colour, gradient or bevel profile, by the row's kind.
PanelItem control(std::int32_t key);
PanelItem radio(std::int32_t key, int columns, int rows);
PanelItem seed(std::int32_t key);
PanelItem rotation(std::int32_t key, bool inclination);
PanelItem lighting(std::int32_t key, bool withColor, double lowestInclination);
// Controls the table cannot describe: made by the panel, placed and wired like the others.
PanelItem custom(std::int32_t key, std::function<ParameterControl*(PanelHost*)> make);
PanelItem inPreview(std::int32_t key, std::function<InPreviewParameterControl*(PanelHost*)> make);

// The controls of keys are enabled exactly while every rule naming them holds:
// the value of dependsOn is (or, with whenIn false, is not) one of values. A
// check box's value counts as 0 or 1; a value not heard of yet holds.
struct EnableRule {
    std::vector<std::int32_t> keys;
    std::int32_t dependsOn = 0;
    std::vector<int> values;
    bool whenIn = true;
    // In place of values, where a rule is no list of codes.
    std::function<bool(const QVariant&)> test;

    bool holds(const QVariant& value) const;
};

using EnableRules = std::vector<EnableRule>;

EnableRule enabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn, std::vector<int> values);
EnableRule disabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn, std::vector<int> values);
EnableRule enabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn,
                       std::function<bool(const QVariant&)> test);

} // namespace lustrane
