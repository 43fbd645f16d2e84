/*
 * Takes the host's calls and runs the filter step that the selector names. State outlives a call:
 * the globals made on the first one serve the later steps until a failure or the unloading of the
 * library drops them. The record and the suites are set up afresh per call, and exceptions become
 * result codes here, so that none crosses into the host.
 */
#include "plugin/FilterGlobals.h"
#include "plugin/PluginHost.h"
#include "plugin/PluginResources.h"

#include <new>
#include <stdexcept>
#include <variant>

using namespace lustrane;
using namespace lustrane::plugin;
using namespace lustrane::hostapi;

namespace {

void dropGlobals() {
    PluginState& s = state();
    if (s.globals) {
        // A failed run still tells the application to go (best effort).
        try {
            // Without a channel of our own there is no one to tell.
            if (s.globals->hasOwnChannel())
                s.globals->sendExit();
        } catch (...) {
        }
    }
    s.globals.reset();
}

void prepare(std::int16_t* result) {
    FilterRecord* r = state().record;
    const std::int32_t limit = 52428800;
    // 52428800 is 50 * 1024 * 1024; a smaller maxSpace stays as the host set it.
    if (r->maxSpace > limit)
        r->maxSpace = limit;
    *result = 0;
}

void runSelector(std::int16_t selector, std::int16_t* result) {
    PluginState& s = state();
    if (!s.globals)
        s.globals = std::make_unique<FilterGlobals>();
    switch (selector) {
    case filterSelectorParameters:
        *result = 0;
        break;
    case filterSelectorPrepare:
        prepare(result);
        break;
    case filterSelectorStart:
        *result = startFilter();
        // Start's code stays in result; what finishFilter returns here is dropped, so cleaning up
        // cannot hide the failure.
        if (*result != 0) {
            s.lastResult = *result;
            finishFilter();
        }
        break;
    case filterSelectorContinue:
        *result = continueFilter();
        s.lastResult = *result;
        break;
    case filterSelectorFinish:
        *result = finishFilter();
        break;
    // An unknown selector leaves result as the host passed it.
    default:
        break;
    }
}

__attribute__((destructor)) void unloadPlugin() {
    state().globals.reset();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
LustraneEntryPoint(std::int16_t selector, FilterRecord* record, std::intptr_t*, std::int16_t* result) {
    if (selector == filterSelectorAbout || !record || !result)
        return;
    PluginState& s = state();
    s.record = record;
    s.basic = record->sSPBasic;
    acquireSuites();
    enableBigDocumentCoordinates();
    try {
        runSelector(selector, result);
    } catch (const std::bad_alloc&) {
        dropGlobals();
        *result = memFullErr;
    } catch (const std::exception& e) {
        // The link's failures, the named objects' and a parameter of the wrong kind alike.
        link::linkDebug(e.what());
        dropGlobals();
        *result = -1;
    } catch (...) {
        dropGlobals();
        *result = -1;
    }
    // Reached after a caught exception too, so the suites are given back on failure as well.
    releaseSuites();
}
