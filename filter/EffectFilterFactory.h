#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane {

class Filter;

// The switcher's two groups; an effect in none is reached only by presets and undo.
enum class EffectGroup { Shape, Texture, None };

// Who an effect is: its code, its display name (untranslated, translated in
// the context "QObject"), its place in the building order, whether it has
// a renderer with stages yet, the base name of its icon, its switcher group
// and whether it works on CMYK images.
struct EffectIdentity {
    std::int32_t code;
    const char* displayName;
    int order;
    bool renders;
    const char* iconName = nullptr;
    EffectGroup group = EffectGroup::None;
    bool cmyk = true;
};

// The umbrella filter creates its effect filters through this table, which
// the effects fill (registerEffectFilters in the effects library), so the
// filter model does not depend on the effects.
using EffectFilterCreator = std::shared_ptr<Filter> (*)();

// Replaces an earlier registration for the identity's code.
void registerEffectFilter(const EffectIdentity& identity, EffectFilterCreator creator);
// Swaps the creator of an effect already registered, keeping its identity (a
// test's variant of an effect); does nothing for an unregistered code.
void registerEffectFilter(std::int32_t code, EffectFilterCreator creator);
void unregisterEffectFilter(std::int32_t code);
// Null when nothing is registered for the code.
EffectFilterCreator effectFilterCreator(std::int32_t code);
// Null when nothing is registered for the code.
const EffectIdentity* registeredEffect(std::int32_t code);
// In building order.
std::vector<EffectIdentity> registeredEffects();
// The group's effects in the order the switcher lists them: by display name.
std::vector<EffectIdentity> registeredEffects(EffectGroup group);

} // namespace lustrane
