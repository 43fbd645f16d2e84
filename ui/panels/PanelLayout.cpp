/*
 * Makes the entries that a panel lists in its layout, and the rules that switch controls on and
 * off. The builders start from one of two small helpers and set just the fields that differ from
 * PanelItem's defaults. No control is created here: the factories given to custom and inPreview
 * are stored in the entry for the panel to call later.
 */
#include "ui/panels/PanelLayout.h"

#include "filter/ParameterKeys.h"

#include <algorithm>

namespace lustrane {

namespace {

PanelItem item(PanelItem::What what, const char* title = nullptr) {
    PanelItem i;
    i.what = what;
    i.title = title;
    return i;
}

// Leaves what at its default, Control, so these entries are built as parameter controls.
PanelItem formed(std::int32_t key, PanelItem::Form form) {
    PanelItem i;
    i.key = key;
    i.form = form;
    return i;
}

} // namespace

PanelItem page(const char* title) {
    return item(PanelItem::What::Page, title);
}

PanelItem section(const char* title) {
    return item(PanelItem::What::Section, title);
}

PanelItem endSection() {
    return item(PanelItem::What::EndSection);
}

PanelItem scalingMode() {
    PanelItem i = item(PanelItem::What::ScalingMode);
    i.key = keys::ScalingMode;
    i.unique = false;
    return i;
}

PanelItem control(std::int32_t key) {
    return formed(key, PanelItem::Form::Auto);
}

PanelItem radio(std::int32_t key, int columns, int rows) {
    PanelItem i = formed(key, PanelItem::Form::Radio);
    i.columns = columns;
    i.rows = rows;
    return i;
}

PanelItem seed(std::int32_t key) {
    return formed(key, PanelItem::Form::Seed);
}

PanelItem rotation(std::int32_t key, bool inclination) {
    PanelItem i = formed(key, PanelItem::Form::Rotation);
    i.option = inclination;
    return i;
}

PanelItem lighting(std::int32_t key, bool withColor, double lowestInclination) {
    PanelItem i = formed(key, PanelItem::Form::Lighting);
    i.option = withColor;
    i.lowestInclination = lowestInclination;
    return i;
}

PanelItem custom(std::int32_t key, std::function<ParameterControl*(PanelHost*)> make) {
    PanelItem i = formed(key, PanelItem::Form::Custom);
    i.make = std::move(make);
    return i;
}

PanelItem inPreview(std::int32_t key, std::function<InPreviewParameterControl*(PanelHost*)> make) {
    PanelItem i = formed(key, PanelItem::Form::InPreview);
    i.makeHandle = std::move(make);
    return i;
}

// A test, where set, decides alone and values and whenIn are ignored. Otherwise the value is
// compared as an int: with values {1, 2} and whenIn false, 2 is in the list and gives false, 3
// gives true.
bool EnableRule::holds(const QVariant& value) const {
    if (test)
        return test(value);
    const bool in = std::find(values.begin(), values.end(), value.toInt()) != values.end();
    return in == whenIn;
}

EnableRule enabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn, std::vector<int> values) {
    return EnableRule{std::move(keys), dependsOn, std::move(values), true, nullptr};
}

EnableRule disabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn, std::vector<int> values) {
    return EnableRule{std::move(keys), dependsOn, std::move(values), false, nullptr};
}

// An empty test would fall back to the empty list with whenIn true, and such a rule never holds.
EnableRule enabledWhen(std::vector<std::int32_t> keys, std::int32_t dependsOn,
                       std::function<bool(const QVariant&)> test) {
    return EnableRule{std::move(keys), dependsOn, {}, true, std::move(test)};
}

} // namespace lustrane
