/*
 * Gathers the preset designs registered through FactoryPresetRegistration and turns a design into
 * the parameters its preset file holds. A registration object only stores a function pointer; the
 * first call to factoryPresetDesigns runs the stored functions, sorts what they return and keeps
 * the list for the rest of the process. factoryPresetParameters applies one design to a fresh
 * filter service, so the effect's own defaults fill in whatever the design leaves out.
 */
#include "FactoryPresetDesignKit.h"

#include "app/SettingLookup.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"

#include <algorithm>
#include <memory>

namespace lustrane::test {

namespace {

using DesignMaker = std::vector<FactoryPresetDesign> (*)();

// Being local to the function, the vector is built on first use, even when a static registration
// object in another file is constructed before this file's statics.
std::vector<DesignMaker>& designMakers() {
    static std::vector<DesignMaker> makers;
    return makers;
}

QString displayNameOf(std::int32_t effect) {
    for (const EffectIdentity& info : registeredEffects())
        if (info.code == effect)
            return QString::fromLatin1(info.displayName);
    return QString();
}

// Registration order across files is unspecified: gather in the registry's
// effect order, each effect's designs in the order its file gives them.
std::vector<FactoryPresetDesign> gatherDesigns() {
    std::vector<FactoryPresetDesign> all;
    for (DesignMaker make : designMakers())
        for (FactoryPresetDesign& design : make())
            all.push_back(std::move(design));
    std::vector<std::int32_t> order;
    for (const EffectIdentity& info : registeredEffects())
        order.push_back(info.code);
    // An effect the registry does not list ranks as order.size(), so its designs come last.
    const auto rank = [&order](std::int32_t code) {
        return std::find(order.begin(), order.end(), code) - order.begin();
    };
    std::stable_sort(all.begin(), all.end(),
                     [&rank](const FactoryPresetDesign& a, const FactoryPresetDesign& b) {
                         return rank(a.effect) < rank(b.effect);
                     });
    return all;
}

} // namespace

FactoryPresetRegistration::FactoryPresetRegistration(std::vector<FactoryPresetDesign> (*make)()) {
    designMakers().push_back(make);
}

const std::vector<FactoryPresetDesign>& factoryPresetDesigns() {
    // A registration made after the first call is not picked up.
    static const std::vector<FactoryPresetDesign> designs = gatherDesigns();
    return designs;
}

ParameterMap factoryPresetParameters(const FactoryPresetDesign& design) {
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       &destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    // The effect goes in before the design's values, so that these win over its defaults. If
    // either step fails, the caller gets an empty map.
    if (!general || !applySettingByName(*general, displayNameOf(design.effect)))
        return ParameterMap();
    ParameterMap& current = general->currentParameters();
    for (const auto& value : design.values)
        current.insert(value.first, value.second);
    ParameterMap saved = general->savableParameters();
    saved.insert(keys::LanguageNames, QVariantMap{{"en-us", design.name}});
    saved.insert(keys::LanguageCategories, QVariantMap{{"en-us", design.category}});
    saved.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", design.description}});
    return saved;
}

} // namespace lustrane::test
