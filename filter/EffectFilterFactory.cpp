/*
 * Keeps one table from effect code to identity and creator, which the functions here read or
 * change. An effect has to be registered with its identity before its creator can be swapped on
 * its own. Lookups by code answer null for an unknown code, and the two listings return sorted
 * copies.
 */
#include "filter/EffectFilterFactory.h"

#include <QMap>

#include <algorithm>
#include <cstring>

namespace lustrane {

namespace {
struct Registration {
    EffectIdentity identity;
    EffectFilterCreator creator;
};

// A static inside the function is built at its first use, so registering works even while other
// static objects are still being set up.
QMap<std::int32_t, Registration>& registrations() {
    static QMap<std::int32_t, Registration> table;
    return table;
}
} // namespace

void registerEffectFilter(const EffectIdentity& identity, EffectFilterCreator creator) {
    registrations().insert(identity.code, Registration{identity, creator});
}

void registerEffectFilter(std::int32_t code, EffectFilterCreator creator) {
    auto it = registrations().find(code);
    if (it != registrations().end())
        it->creator = creator;
}

void unregisterEffectFilter(std::int32_t code) {
    registrations().remove(code);
}

EffectFilterCreator effectFilterCreator(std::int32_t code) {
    auto it = registrations().constFind(code);
    return it == registrations().constEnd() ? nullptr : it->creator;
}

const EffectIdentity* registeredEffect(std::int32_t code) {
    auto it = registrations().constFind(code);
    // Points into the table, so it holds only while the entry stays registered.
    return it == registrations().constEnd() ? nullptr : &it->identity;
}

std::vector<EffectIdentity> registeredEffects() {
    std::vector<EffectIdentity> effects;
    for (const Registration& registration : registrations())
        effects.push_back(registration.identity);
    // The map runs in ascending code, and the stable sort keeps that sequence among effects of
    // equal order.
    std::stable_sort(effects.begin(), effects.end(),
                     [](const EffectIdentity& a, const EffectIdentity& b) { return a.order < b.order; });
    return effects;
}

std::vector<EffectIdentity> registeredEffects(EffectGroup group) {
    std::vector<EffectIdentity> effects;
    for (const Registration& registration : registrations())
        if (registration.identity.group == group)
            effects.push_back(registration.identity);
    // strcmp compares the bytes of the untranslated names, so capital letters sort before small
    // ones.
    std::sort(effects.begin(), effects.end(), [](const EffectIdentity& a, const EffectIdentity& b) {
        return std::strcmp(a.displayName, b.displayName) < 0;
    });
    return effects;
}

} // namespace lustrane
