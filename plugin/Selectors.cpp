/*
 * Runs one filter call in three steps, start, continue and finish, between the host and a separate
 * application reached through FilterGlobals. Starting reads the mask and parameters, connects,
 * sends the image and may wait on a dialog; continuing has the result rendered; finishing stores
 * the parameters and tears down. The steps share the process-wide state: runResult brings back the
 * outcome of a dialog or render, okFlag decides whether parameters are stored, and newLayerOutput
 * skips the render. Zero means success, and other codes go back to the host.
 */
#include "plugin/FilterGlobals.h"
#include "plugin/PluginHost.h"

#include <new>
#include <stdexcept>

namespace lustrane::plugin {

using namespace hostapi;

namespace {

// Gives null for an absent key but throws std::bad_variant_access when the key holds another kind.
// The pointer leads into the map, so it must not be used after that entry is erased or the map is
// gone.
template <class T> const T* valueOf(const PluginParameterMap& map, const char* key) {
    const auto it = map.find(fourCC(key));
    return it == map.end() ? nullptr : &std::get<T>(it->second);
}

} // namespace

std::int16_t startFilter() {
    PluginState& s = state();
    FilterRecord* r = s.record;
    FilterGlobals& g = *s.globals;
    if (!hostHasRequiredCallbacks())
        return 1;
    MaskResult maskResult = readTransparencyMask(true);
    g.maskFromTransparency = maskResult.fromTransparency;
    g.maskFullyOpaque = maskResult.fullyOpaque;
    if (maskResult.status != 0)
        return std::int16_t(maskResult.status);
    g.mask = std::move(maskResult.mask);
    r->autoMask = 0;

    PluginParameterMap map;
    // The order matters: the descriptor, when it has parameters, overrides what the handle gave.
    readParametersHandle(map);
    readScriptingParameters(map, g.flags);

    // Stays true when laminorMode is set but the stored key or process is unusable or the
    // connection fails; the ordinary connection below then takes over.
    bool normalConnection = true;
    if (g.flags.laminorMode) {
        const auto* key = valueOf<std::string>(map, "NLrt");
        const auto* pid = valueOf<std::int32_t>(map, "NLri");
        // Only a key we could have drawn and a live copy of our application count.
        if (key && pid && *pid != 0 && isChannelKey(*key) && isWaitingApplication(*pid)) {
            if (g.connectLaminor(*key, *pid)) {
                normalConnection = false;
                g.sendHostInfo();
                if (!g.flags.skipImageInfo)
                    g.announceImage(map, link::selLaminorImageInfo);
                g.sendSetLaminor();
            }
        }
    }
    // These describe an earlier connection and output choice, so they go before the ordinary path
    // sends the map. NLnl is fetched afresh after the dialog.
    map.erase(fourCC("NLrt"));
    map.erase(fourCC("NLri"));
    map.erase(fourCC("NLnl"));
    s.showWindow = shouldShowDialog() && !g.flags.laminorMode;
    if (normalConnection) {
        g.connect();
        g.sendHostInfo();
        if (g.flags.laminorMode)
            g.sendSetLaminor();
        // Preset to a nonzero value, so the dialog counts as confirmed only if runResult is set to
        // 0 in the meantime.
        s.runResult = 1;
        g.announceImage(map, link::selImageInfo);
        g.setParameters(map);
    }
    if (r->filterCase == filterCaseProtectedTransparencyNoSelection ||
        r->filterCase == filterCaseProtectedTransparencyWithSelection ||
        hostInputHasTransparency() != hostOutputHasTransparency()) {
        if (s.showWindow)
            showStartupErrorBox(
                "This filter requires editable transparency.  Please turn off Lock Transparent "
                "Pixels in the Layers palette.",
                "Error");
        return 1;
    }
    std::int16_t result = 0;
    if (s.showWindow) {
        setHostWatchSuspension(false);
        try {
            g.sendShowUI();
            g.runWaitingDialog(r->platformData ? r->platformData->hwnd : 0);
            result = std::int16_t(s.runResult);
        } catch (const std::exception& e) {
            link::linkDebug(e.what());
            result = -1;
        } catch (...) {
            result = -1;
        }
        // Placed after the handlers so that it also runs when the dialog throws.
        setHostWatchSuspension(true);
        g.okFlag = result == 0;
    }
    if (result != 0) {
        resetHostRequests();
        return result;
    }
    // Kept in a local because newLayer points into it.
    const PluginParameterMap fetched = g.getParameters();
    const auto* newLayer = valueOf<std::int32_t>(fetched, "NLnl");
    g.newLayerOutput = hostCanOutputToNewLayer() && newLayer && *newLayer > 0;
    requestOriginPixel();
    return 0;
}

std::int16_t continueFilter() {
    PluginState& s = state();
    FilterGlobals& g = *s.globals;
    resetHostRequests();
    std::int32_t result = 0;
    // With new-layer output or suppressFinal nothing is rendered and result stays 0.
    if (!g.newLayerOutput && !g.flags.suppressFinal) {
        try {
            g.sendRender();
            g.serveRequestsUntilDone();
            result = s.runResult;
        } catch (const std::exception& e) {
            link::linkDebug(e.what());
            result = -1;
        } catch (...) {
            result = -1;
        }
    }
    if (result == -108) {
        resetHostRequests();
        // In this mode the user is told here and the host gets 1; otherwise the host receives the
        // memory code itself.
        if (g.flags.laminorMode) {
            showStartupErrorBox("The filter ran out of available memory while rendering the effect.",
                                "Error");
            return 1;
        }
        return -108;
    }
    if (result == -1 && g.flags.laminorMode)
        showStartupErrorBox("A general error occurred while rendering the effect.", "Error");
    resetHostRequests();
    return std::int16_t(result);
}

std::int16_t finishFilter() {
    PluginState& s = state();
    std::int16_t last = s.lastResult;
    if (s.globals && s.globals->hasOwnChannel()) {
        FilterGlobals& g = *s.globals;
        if (last == -1) {
            // The application must not linger after a failed run.
            try {
                g.sendExit();
            } catch (...) {
            }
        } else {
            try {
                if (g.okFlag) {
                    PluginParameterMap map = g.getParameters();
                    // Stores the channel key and process id so that a later startFilter in
                    // laminorMode can reconnect to the application.
                    if (g.newLayerOutput && shouldShowDialog()) {
                        map[fourCC("NLrt")] = g.channelKey();
                        map[fourCC("NLri")] = std::int32_t(g.peerProcessId());
                    }
                    writeScriptingParameters(map, g);
                    writeParametersHandle(map);
                }
                // The same test as above: an application whose key was stored gets a deadline
                // instead of an immediate exit.
                if (g.newLayerOutput && shouldShowDialog())
                    g.sendExitDeadline();
                else
                    g.sendExit();
            } catch (const std::bad_alloc&) {
                last = -108;
                s.lastResult = last;
            }
        }
    }
    // Teardown comes last because the writers above use the record and the suites. It also runs
    // when there are no globals or no channel.
    s.globals.reset();
    releaseSuites();
    s.record = nullptr;
    return last;
}

} // namespace lustrane::plugin
