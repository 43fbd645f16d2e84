/*
 * Moves the plug-in's parameters between the map and the two places the host keeps them: a raw
 * parameters handle and a scripting descriptor. On the way in, the handle is read first and the
 * descriptor second, because the descriptor either replaces the whole map or leaves it as the
 * handle filled it. On the way out, both are rebuilt from the map and the old handles are disposed
 * of. The functions work on the record and suites in the process-wide state, so they must run
 * while those are set.
 */
#include "plugin/FilterGlobals.h"
#include "plugin/PluginHost.h"

#include <cstring>

namespace lustrane::plugin {

using namespace hostapi;

// Replaces the map only after a successful parse: when a callback or the handle is absent, the
// size is not positive, or something throws, the map stays as it was. A damaged block is not
// reported; the entries before the damage are used.
void readParametersHandle(PluginParameterMap& map) {
    FilterRecord* r = state().record;
    if (!r->parameters || !*r->parameters)
        return;
    try {
        if (!r->handleProcs || !r->handleProcs->getSizeProc)
            return;
        const std::int32_t size = r->handleProcs->getSizeProc(r->parameters);
        if (size <= 0)
            return;
        // The handle is a pointer to a pointer and carries no length of its own, so the size must
        // come from the host. Parsing works on a private copy.
        const std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(*r->parameters),
                                              reinterpret_cast<const std::uint8_t*>(*r->parameters) + size);
        map = readParameterBlock(bytes.data(), bytes.size());
    } catch (...) {
    }
}

void readScriptingParameters(PluginParameterMap& map, ScriptingFlags& flags) {
    PluginState& s = state();
    FilterRecord* r = s.record;
    // Cleared before the first early return, since the state outlives a run and would otherwise
    // carry over the previous answer.
    s.descriptorParametersFlag = false;
    s.laminorRunFlag = false;
    const PSActionDescriptorProcs* d = s.descriptorSuite;
    if (!d || !r->descriptorParameters || !r->descriptorParameters->descriptor)
        return;
    PIActionDescriptor descriptor = nullptr;
    if (d->HandleToDescriptor(r->descriptorParameters->descriptor, &descriptor) != 0 || !descriptor)
        return;
    std::uint32_t count = 0;
    d->GetCount(descriptor, &count);
    if (count == 0) {
        // The descriptor opened above belongs to this function, so each return from here on has to
        // free it.
        d->Free(descriptor);
        return;
    }
    std::uint8_t has = 0;
    std::uint8_t hasEnd = 0;
    // The progress range is taken only when both ends are present; a lone start or end leaves both
    // fields unchanged.
    if (d->HasKey(descriptor, fourCharCode("Ssps"), &has) == 0 && has &&
        d->HasKey(descriptor, fourCharCode("Sspe"), &hasEnd) == 0 && hasEnd) {
        d->GetFloat(descriptor, fourCharCode("Ssps"), &s.progressStart);
        d->GetFloat(descriptor, fourCharCode("Sspe"), &s.progressEnd);
    }
    flags.laminorValue = false;
    has = 0;
    if (d->HasKey(descriptor, fourCharCode("NLap"), &has) == 0 && has) {
        std::uint8_t value = 0;
        d->GetBoolean(descriptor, fourCharCode("NLap"), &value);
        flags.laminorValue = value != 0;
        DescriptorTypeID id = 0;
        // Without the string ID suite, err and id both stay 0 and the mode flags are left alone,
        // though the function still returns early below.
        const SPErr err = s.stringIDSuite && s.stringIDSuite->GetTypeID
                              ? s.stringIDSuite->GetTypeID("Running from Lustrane 7 Laminor", &id)
                              : 0;
        if (err != 0 || id != 0) {
            flags.laminorMode = true;
            s.laminorRunFlag = true;
            std::uint8_t skip = 0;
            has = 0;
            flags.skipImageInfo = d->HasKey(descriptor, fourCharCode("NLsl"), &has) == 0 && has &&
                                  d->GetBoolean(descriptor, fourCharCode("NLsl"), &skip) == 0 && skip != 0;
        }
        // Leaving before map.clear() keeps the values from the parameters handle. startFilter
        // depends on this, as it looks for NLrt and NLri in the map when laminorMode is set.
        d->Free(descriptor);
        return;
    }
    has = 0;
    std::uint8_t suppress = 0;
    if (d->HasKey(descriptor, fourCharCode("VTsf"), &has) == 0 && has &&
        d->GetBoolean(descriptor, fourCharCode("VTsf"), &suppress) == 0)
        flags.suppressFinal = suppress != 0;
    s.descriptorParametersFlag = true;
    // From here the descriptor is the sole source: a value found only in the parameters handle is
    // dropped, not merged.
    map.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        DescriptorKeyID key = 0;
        if (d->GetKey(descriptor, i, &key) != 0)
            continue;
        DescriptorTypeID type = 0;
        d->GetType(descriptor, key, &type);
        const std::int32_t k = std::int32_t(key);
        if (type == typeChar && s.zstringSuite) {
            ASZString z = nullptr;
            if (d->GetZString(descriptor, key, &z) == 0 && z) {
                std::size_t length = 0;
                s.zstringSuite->LengthAsUnicodeCString(z, &length);
                // The extra zeroed unit keeps the buffer non-empty for a text of length 0. The
                // loop below stops at the first zero unit or at length, whichever comes first.
                std::vector<std::uint16_t> units(length + 1, 0);
                s.zstringSuite->AsUnicodeCString(z, units.data(), length, false);
                std::u16string text;
                for (std::size_t u = 0; u < length && units[u] != 0; ++u)
                    text += char16_t(units[u]);
                map[k] = utf16ToUtf8(text);
                s.zstringSuite->Release(z);
            }
        } else if (type == typeInteger) {
            std::int32_t v = 0;
            d->GetInteger(descriptor, key, &v);
            map[k] = v;
        } else if (type == typeFloat) {
            double v = 0;
            d->GetFloat(descriptor, key, &v);
            map[k] = v;
        } else if (type == typeBoolean) {
            std::uint8_t v = 0;
            d->GetBoolean(descriptor, key, &v);
            map[k] = v != 0;
        }
    }
    d->Free(descriptor);
    // writeNewLayerKeys puts most of these into the descriptor beside the map's own entries. Left
    // in, they would be passed on as if they were parameters of the effect.
    for (const char* key : {"NLab", "NLdu", "NLde", "NLfi", "NLrr", "NLis", "NLlo", "NLfn", "NLav"})
        map.erase(fourCC(key));
}

namespace {

// Does nothing without the string suite, so text is then missing from the descriptor while numbers
// and booleans are still written. The string made here is also released here, whatever the put
// returns.
void putZString(const PSActionDescriptorProcs* d, PIActionDescriptor descriptor, DescriptorKeyID key,
                const std::u16string& units) {
    const ASZStringSuite* z = state().zstringSuite;
    if (!z)
        return;
    ASZString zs = nullptr;
    if (z->MakeFromUnicode(reinterpret_cast<const std::uint16_t*>(units.data()), units.size(), &zs) == 0 &&
        zs) {
        d->PutZString(descriptor, key, zs);
        z->Release(zs);
    }
}

void writeNewLayerKeys(const PluginParameterMap& map, PIActionDescriptor descriptor, FilterGlobals& globals) {
    const PSActionDescriptorProcs* d = state().descriptorSuite;
    const auto p = globals.getNewLayerParameters();
    d->PutString(descriptor, fourCharCode("NLav"), "5");
    d->PutBoolean(descriptor, fourCharCode("NLab"), p.flags[0]);
    d->PutBoolean(descriptor, fourCharCode("NLdu"), p.flags[1]);
    d->PutBoolean(descriptor, fourCharCode("NLde"), p.flags[2]);
    d->PutBoolean(descriptor, fourCharCode("NLis"), hostHasTransparencyNoSelection());
    // NLlo is written only when the map holds Intn, and repeats its integer value.
    const auto intent = map.find(std::int32_t(fourCharCode("Intn")));
    if (intent != map.end())
        d->PutInteger(descriptor, fourCharCode("NLlo"), std::get<std::int32_t>(intent->second));
    d->PutString(descriptor, fourCharCode("NLfn"), p.layerName.c_str());
    d->PutString(descriptor, fourCharCode("NLfi"), p.effectID.c_str());
    // The title is cut to at most 64 UTF-16 units.
    putZString(d, descriptor, fourCharCode("NLln"), p.title.substr(0, 64));
}

} // namespace

// Fills a fresh descriptor, turns it into a handle for the host and frees it. Without the
// descriptor suite, or when no descriptor can be made, the host's present handle is left
// untouched.
void writeScriptingParameters(const PluginParameterMap& map, FilterGlobals& globals) {
    PluginState& s = state();
    FilterRecord* r = s.record;
    const PSActionDescriptorProcs* d = s.descriptorSuite;
    if (!d)
        return;
    PIActionDescriptor descriptor = nullptr;
    if (d->Make(&descriptor) != 0 || !descriptor)
        return;
    if (globals.newLayerOutput)
        writeNewLayerKeys(map, descriptor, globals);
    for (const auto& [key, value] : map) {
        const DescriptorKeyID k = DescriptorKeyID(key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            std::u16string units = utf8ToUtf16(*text);
            // The added zero counts in the size handed on, so "ab" goes out as 3 units.
            // readScriptingParameters stops at that zero, so it does not come back as part of the
            // text.
            units.push_back(0);
            putZString(d, descriptor, k, units);
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            d->PutInteger(descriptor, k, *i);
        } else if (const auto* f = std::get_if<double>(&value)) {
            d->PutFloat(descriptor, k, *f);
        } else {
            d->PutBoolean(descriptor, k, std::get<bool>(value));
        }
    }
    if (r->descriptorParameters && r->descriptorParameters->descriptor && r->handleProcs &&
        r->handleProcs->disposeProc) {
        r->handleProcs->disposeProc(r->descriptorParameters->descriptor);
        // Nulled so that a failing AsHandle cannot leave the record pointing at the disposed
        // handle.
        r->descriptorParameters->descriptor = nullptr;
    }
    if (r->descriptorParameters)
        d->AsHandle(descriptor, &r->descriptorParameters->descriptor);
    d->Free(descriptor);
}

void writeParametersHandle(const PluginParameterMap& map) {
    FilterRecord* r = state().record;
    try {
        // Built before the old handle is touched: if this throws, the host keeps its previous
        // parameters.
        const std::vector<std::uint8_t> block = writeParameterBlock(map);
        if (!r->handleProcs)
            return;
        if (r->parameters && r->handleProcs->disposeProc)
            r->handleProcs->disposeProc(r->parameters);
        // An empty map or a failed allocation leaves null here, which readParametersHandle takes
        // as no stored parameters.
        r->parameters = nullptr;
        if (!block.empty() && r->handleProcs->newProc) {
            r->parameters = r->handleProcs->newProc(std::int32_t(block.size()));
            if (r->parameters && *r->parameters)
                std::memcpy(*r->parameters, block.data(), block.size());
        }
    } catch (...) {
    }
}

} // namespace lustrane::plugin
