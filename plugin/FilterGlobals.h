#pragma once

#include "link/transport/IPCMemoryBuffer.h"

#include <vector>
#include "link/transport/ProxyBase.h"
#include "plugin/PluginHost.h"
#include "plugin/PluginParameters.h"
#include "plugin/TransferGeometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::plugin {

class WaitingDialog;

// The plug-in's end of the host link: draws the channel key, starts the
// application and serves its requests.
class ServerProxy : public link::ProxyBase {
public:
    ServerProxy();
    ~ServerProxy() override;

    void connect();
    bool connectLaminor(const std::string& key, std::int32_t applicationPid);
    void ping();
    bool pollOneRequest(std::uint32_t timeoutMs = 250);
    virtual void serveRequestsUntilDone();
    // The waiting dialog over the host's X11 window (without a display, the same
    // tick without a window): serves requests until OK, Cancel, Enter or the
    // application's end; an exception of a handler ends it and is thrown again.
    virtual void runWaitingDialog(std::intptr_t parentWindow);
    virtual void endWaitingDialog();
    void bringApplicationToFront();
    void sendExitDeadline();
    void sendExit();
    bool hasOwnChannel() const { return m_ownChannel != nullptr; }

protected:
    bool m_running = false;
    bool m_dialogOpen = false;
    bool m_launched = false;
    // Set once the host answers yes to an abort question of the final render.
    bool m_hostAborted = false;

private:
    void launchFilterApplication();
    void serveWithoutDialog();
    WaitingDialog* m_dialog = nullptr;
};

// Where the application is: the link "Vantroke Lustrane 7.lnk" beside the
// library, then the first line of "lustrane7.conf" beside it, then
// LUSTRANE_SERVER_PATH. Empty when none is set.
std::string locateFilterApplication();
// The same lookup for a plug-in library in folder, as a host checks before a run.
std::string locateFilterApplicationFrom(const std::string& folder);
// A channel key: 0 to kMaxChannelKey in decimal, from the system's random source.
constexpr std::int32_t kMaxChannelKey = 2147483647;
// How many fresh keys connect() draws when the names of one are taken.
constexpr int kChannelKeyAttempts = 8;
std::string drawChannelKey();
bool isChannelKey(const std::string& text);
// Whether pid is a live process running the program locateFilterApplication names.
bool isWaitingApplication(std::int32_t pid);

// One filter run's state.
class FilterGlobals : public ServerProxy {
public:
    FilterGlobals();
    ~FilterGlobals() override;
    void serveRequestsUntilDone() override;
    // The application died: nothing of its channel may outlive the notice.
    void forgetDeadPeer() override;

    void sendHostInfo();
    void announceImage(const PluginParameterMap& map, std::int32_t selector);
    void sendImageInfo(const PixelRect& first, const PixelRect& second, std::int32_t selector);
    void sendShowUI();
    void sendSetLaminor();
    void sendRender();
    void setParameters(const PluginParameterMap& map);
    PluginParameterMap getParameters();
    struct NewLayerParameters {
        bool flags[3] = {false, false, false};
        std::string layerName;
        std::string effectID;
        std::u16string title; // 65 units
    };
    NewLayerParameters getNewLayerParameters();

    std::unique_ptr<MaskBuffer> mask;
    bool maskFromTransparency = false;
    bool maskFullyOpaque = false;
    ScriptingFlags flags;
    bool okFlag = true;
    bool newLayerOutput = false;

private:
    void onOK(const link::msgBase* r);
    void onCancel(const link::msgBase* r);
    void onFinishedRendering(const link::msgBase* r);
    void onProgress(const link::msgBase* r);
    void onReadScaledInputPixels(const link::msgBase* r);
    void onReadScaledMaskPixels(const link::msgBase* r);
    void onWriteOutputPixels(const link::msgBase* r);
    void onConvertImageColorSpace(const link::msgBase* r);
    void onColorCorrect(const link::msgBase* r);
    void onPickColor(const link::msgBase* r);
    void onConvertColor(const link::msgBase* r);
    void sendWriteOutputPixelsResponse(std::int32_t status);

    link::IPCMemoryBuffer m_inputTransferBuffer;
    link::IPCMemoryBuffer m_maskTransferBuffer;
    link::IPCMemoryBuffer m_outputTransferBuffer;
    link::IPCMemoryBuffer m_correctionInput;
    link::IPCMemoryBuffer m_correctionOutput;
    std::vector<std::uint8_t> m_displayBitmap;
};

std::int16_t startFilter();
std::int16_t continueFilter();
std::int16_t finishFilter();

} // namespace lustrane::plugin
