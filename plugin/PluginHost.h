#pragma once

// The plug-in's view of the host: the record of the current call, the suites,
// the host tests and the image geometry, and the mask read at start.

#include "plugin/PluginParameters.h"
#include "plugin/hostapi/HostApi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lustrane::plugin {

class FilterGlobals;

// Left, top, right, bottom; right and bottom exclusive.
struct PixelRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return !(left < right && top < bottom); }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    PixelRect intersected(const PixelRect& o) const;
    bool operator==(const PixelRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// One channel of the host's depth over its own bounds, rows padded to 4 bytes.
struct MaskBuffer {
    PixelRect bounds;
    std::int32_t elementSize = 1;
    std::int32_t rowBytes = 0;
    std::vector<std::uint8_t> data;
    std::uint8_t* row(std::int32_t y) {
        return data.data() + std::size_t(y - bounds.top) * std::size_t(rowBytes);
    }
};

// Process-wide state: lives as long as the library is loaded.
struct PluginState {
    hostapi::FilterRecord* record = nullptr;
    hostapi::SPBasicSuite* basic = nullptr;
    const hostapi::PSActionDescriptorProcs* descriptorSuite = nullptr;
    const hostapi::ASZStringSuite* zstringSuite = nullptr;
    const hostapi::PSHandleSuite* handleSuite = nullptr;
    const void* uiHooksSuite = nullptr;
    const void* colorSpaceSuite = nullptr;
    const hostapi::ASZStringIDSuite* stringIDSuite = nullptr;
    std::unique_ptr<FilterGlobals> globals;
    std::int16_t lastResult = 0;
    std::int32_t runResult = 0;
    bool firstNewLayerTestPending = true;
    bool productIDKnown = false;
    bool secondIDKnown = false;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    bool descriptorParametersFlag = false;
    bool laminorRunFlag = false;
    bool showWindow = false;
};
PluginState& state();

void acquireSuites();
void releaseSuites();

// Host checks.
bool hostHasRequiredCallbacks();
bool hostIsPlayingAction();
bool hostIsInSmartLayer();
bool hostCanOutputToNewLayer();
bool shouldShowDialog();
bool hostHasSelection();
bool hostHasTransparencyNoSelection();
bool hostInputHasTransparency();
bool hostOutputHasTransparency();
void setHostWatchSuspension(bool resume);
void enableBigDocumentCoordinates();
void showStartupErrorBox(const std::string& text, const std::string& caption);
// The editor's own name; empty when the host gives none.
std::string hostApplicationName();

// Geometry, 32-bit when the host offers it.
bool usingBigDocument();
PixelRect wholeImageRect();
PixelRect wholeSizeRect();
PixelRect filterRectAsRect();
PixelRect inRectAsRect();
PixelRect outRectAsRect();
void setInRectFromRect(const PixelRect& r);
void setOutRectFromRect(const PixelRect& r);
void setMaskRectFromRect(const PixelRect& r);
std::int32_t hostBytesPerChannel();
std::int32_t hostInputPlaneCount();
std::int32_t hostOutputPlaneCount();
// Mode code (0 RGB, 2 CMYK, 4 grey), colour channels and alpha of the host's pixels.
struct HostPixelFormat {
    std::int32_t mode = 0;
    std::int32_t colourChannels = 3;
    bool hasAlpha = false;
};
HostPixelFormat hostPixelFormat();

void resetHostRequests();
// The host's answer, unmapped; -1 without the callback.
std::int16_t advanceHostState();
// 0, 1, -1 and -108 stay; -128 becomes 1; -12100 becomes -108; others -1.
std::int32_t mapHostCode(std::int32_t code);
void requestOriginPixel();

// The mask of the run: from the layer's transparency, the selection, or none.
struct MaskResult {
    std::unique_ptr<MaskBuffer> mask;
    bool fromTransparency = false;
    bool fullyOpaque = false;
    std::int32_t status = 0;
};
MaskResult readTransparencyMask(bool useTransparency);

// The parameters handle and the scripting descriptor.
void readParametersHandle(PluginParameterMap& map);
// Returns the flags it finds in the descriptor; sets the process-wide ones.
struct ScriptingFlags {
    bool laminorMode = false;
    bool laminorValue = false;
    bool skipImageInfo = false;
    bool suppressFinal = false;
};
void readScriptingParameters(PluginParameterMap& map, ScriptingFlags& flags);
void writeScriptingParameters(const PluginParameterMap& map, FilterGlobals& globals);
void writeParametersHandle(const PluginParameterMap& map);

} // namespace lustrane::plugin
