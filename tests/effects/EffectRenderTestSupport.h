#pragma once

#include "effects/EffectFilters.h"
#include "filter/EffectFilterFactory.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ParameterRegistry.h"

#include <memory>

namespace lustrane::test {

// Every parameter of effect F at its default, with the effect selected.
template <class F> ParameterMap effectDefaults() {
    F filter;
    filter.defineParameters();
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(F::kCode))
        map.insert(key, parameterDefault(key));
    map.insert(keys::FilterMode, F::kCode);
    return map;
}

// An umbrella filter whose effect F is made by create (a test's variant of it, with its own
// tiles or blur).
template <class F> std::shared_ptr<Filter> umbrellaWith(EffectFilterCreator create) {
    registerEffectFilters();
    registerEffectFilter(F::kCode, create);
    return createFilter(0);
}

// Puts effect F's own filter back for the tests that follow in this process.
template <class F> struct RestoreEffect {
    ~RestoreEffect() {
        registerEffectFilter(F::kCode, []() -> std::shared_ptr<Filter> { return std::make_shared<F>(); });
    }
};

} // namespace lustrane::test
