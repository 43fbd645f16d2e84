// A stand-in for the filter application in server mode: it answers the
// plug-in's records, asks for one input tile while its "window" is open, and
// ends the dialog with msgOK or msgCancel as LUSTRANE_STANDIN_ANSWER says.

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/LinkNames.h"
#include "link/transport/Messages.h"
#include "link/transport/ProxyBase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace lustrane::link;

namespace {

// Returns what follows prefix in the first argument that starts with it, or an empty string when
// none does. rfind with position 0 tries only the start: "-clientpid:42" gives "42".
std::string argument(int argc, char** argv, const std::string& prefix) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(prefix, 0) == 0)
            return std::string(argv[i]).substr(prefix.size());
    return {};
}

// S fixes both the record's type and the selector written in it, so the two cannot disagree.
template <std::int32_t S> void answerValue(ClientProxy& proxy, std::int32_t value) {
    ValueResponse<S> r{S, value};
    proxy.sendResponse(&r, sizeof r);
}

} // namespace

int main(int argc, char** argv) {
    const std::string key = argument(argc, argv, "-server:");
    const int hostPid = std::atoi(argument(argc, argv, "-clientpid:").c_str());
    const char* answerText = std::getenv("LUSTRANE_STANDIN_ANSWER");
    const std::string answer = answerText ? answerText : "ok";
    ClientProxy proxy(key, hostPid);
    proxy.setResponseWaits(100, 10000);
    bool done = false;
    bool showUI = false;
    int status = 0;
    msgImageInfo image{};
    proxy.registerHandler(selHostInfo, [](const msgBase*) {});
    // Copied because the loop below needs it after this handler has returned. It has to arrive
    // before selShowUI, or the tile is sized from zeros.
    proxy.registerHandler(selImageInfo, [&](const msgBase* r) { std::memcpy(&image, r, sizeof image); });
    proxy.registerHandler(selSetLaminor, [](const msgBase*) {});
    proxy.registerHandler(selHideUI, [](const msgBase*) {});
    proxy.registerHandler(selBringToFront, [](const msgBase*) {});
    proxy.registerHandler(selSetParameters,
                          [&](const msgBase*) { answerValue<selSetParametersResponse>(proxy, 0); });
    proxy.registerHandler(selGetParametersSize,
                          [&](const msgBase*) { answerValue<selGetParametersSizeResponse>(proxy, 0); });
    // Only sets a flag. The loop does the work once processMessage() has returned, so requests
    // that wait for a response are not sent from inside a handler.
    proxy.registerHandler(selShowUI, [&](const msgBase*) { showUI = true; });
    // Reports the render as finished without touching a pixel.
    proxy.registerHandler(selRender, [&](const msgBase*) {
        msgFinishedRendering f{selFinishedRendering, 1, 0};
        proxy.sendMessage(f);
    });
    proxy.registerHandler(selExit, [&](const msgBase*) { done = true; });
    // Bounds the run at 30 seconds, so the process ends even if selExit never comes while the host
    // lives on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < end && proxy.isRemoteAlive()) {
        proxy.processMessage(20);
        if (showUI) {
            // Cleared first, so that each pass answers one request to show the window and a later
            // one starts another pass.
            showUI = false;
            // What the window does first: one tile of the input.
            const int width = image.imageBounds.right - image.imageBounds.left;
            const int channels = image.colourChannels + (image.hasAlpha ? 1 : 0);
            // For an 8-bit RGB image with alpha, 600 wide, a row is 600 * 4 * 1 = 2400 bytes, and
            // the buffer below holds four of them, 9600 bytes.
            const int rowBytes = width * channels * image.bytesPerChannel;
            IPCMemoryBuffer in("In", key, rowBytes * 4, false);
            msgReadScaledInputPixels read{};
            read.selector = selReadScaledInputPixels;
            read.rect = WireRect{0, width, 0, 4};
            read.scale = 1;
            read.reopenBuffer = 1;
            read.rowBytes = rowBytes;
            read.bytesPerChannel = image.bytesPerChannel;
            read.channels = channels;
            writeNameField(read.bufferName, in.currentName());
            status = proxy.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(read)->value;
            std::fprintf(stderr, "stand-in: input tile %d\n", status);
            // Requests that do not fit the buffer or the host's layout are refused.
            msgReadScaledInputPixels narrow = read;
            // Each copy alters one field of the request just answered: a row of 4 bytes, a bottom
            // of 40000 where the buffer has four rows, or a channel count of 2.
            narrow.rowBytes = 4;
            msgReadScaledInputPixels tall = read;
            tall.rect.bottom = 40000;
            msgReadScaledInputPixels planes = read;
            planes.channels = 2;
            // These answers are only printed for the log; the exit code keeps the status of the
            // first tile.
            for (const auto& bad : {narrow, tall, planes})
                std::fprintf(stderr, "stand-in: refused tile %d\n",
                             proxy.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(bad)->value);
            // Neither message ends the loop: the host's further records, such as
            // selGetParametersSize, are still answered until selExit arrives.
            if (answer == "ok")
                proxy.sendMessage(msgOK());
            else if (answer == "cancel")
                proxy.sendMessage(msgCancel());
            // "silent": the dialog waits until this process ends.
            else
                return 0;
        }
    }
    // 3 tells the caller that the input tile was answered with an error. With no window shown,
    // status is still 0.
    return status == 0 ? 0 : 3;
}
