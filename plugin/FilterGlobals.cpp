/*
 * Carries the talk between the host and the application, which runs as another process. The send
 * and get methods describe the host, the image and the parameters; the on handlers, registered in
 * the constructor, answer what the application asks. Pixels travel through named shared buffers
 * that stay mapped from one tile to the next, while the messages hold names, rectangles and
 * layouts. A handler checks that layout against the buffer and the host before it copies. The
 * handlers that end a run clear m_running and leave the outcome in state().runResult, and
 * m_hostAborted ties an abort seen in onProgress to later tiles and to the final result.
 */
#include "plugin/FilterGlobals.h"

#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "platform/Process.h"
#include "plugin/DisplayCorrection.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace lustrane::plugin {

using namespace link;
using namespace hostapi;

namespace {

// Copies the message out byte by byte, so r needs no particular alignment and the handler may
// change its copy. The message must be at least as long as Record.
template <class Record> Record recordFrom(const msgBase* r) {
    Record m;
    std::memcpy(static_cast<void*>(&m), r, sizeof m);
    return m;
}

// The two types order their fields differently, so they cannot be copied as a block: left 10, top
// 20, right 110, bottom 70 goes out as 10, 110, 20, 70.
WireRect toWire(const PixelRect& r) {
    return WireRect{r.left, r.right, r.top, r.bottom};
}
PixelRect fromWire(const WireRect& r) {
    return PixelRect{r.left, r.top, r.right, r.bottom};
}

// Maps name unless the same mapping serves again.
void openNamed(IPCMemoryBuffer& buffer, const char* field, bool reopen) {
    // A block can be made anew under its old name, and then the name alone would leave us on the
    // stale mapping. That is why the sender's reopen flag counts as much as a changed name.
    const std::string name = readNameField(field);
    if (reopen || name != buffer.currentName() || !buffer.data())
        buffer.reopen(name);
}

// Brings the render's codes down to those the run reports: 0 for success, 1 for a cancel, -108 for
// lack of memory and -1 for other failures. The -128 that onWriteOutputPixels sends after a host
// abort comes back here as a cancel.
std::int32_t runResultFromRender(std::int32_t code) {
    switch (code) {
    case 0:
    case 1:
    case -1:
    case -108:
        return code;
    case -128:
        return 1;
    case hostOutOfMemory:
        return -108;
    default:
        return -1;
    }
}

// Keeps the high byte: 65535 gives 255 and 0x80FF gives 128.
std::uint8_t shift8(std::uint16_t v) {
    return std::uint8_t(v >> 8);
}

} // namespace

// The handlers capture this, so the object must stay at one address for as long as they are
// registered; a moved or copied object would leave them pointing at the old one.
FilterGlobals::FilterGlobals() {
    registerHandler(selOK, [this](const msgBase* r) { onOK(r); });
    registerHandler(selCancel, [this](const msgBase* r) { onCancel(r); });
    registerHandler(selFinishedRendering, [this](const msgBase* r) { onFinishedRendering(r); });
    registerHandler(selProgress, [this](const msgBase* r) { onProgress(r); });
    registerHandler(selReadScaledInputPixels, [this](const msgBase* r) { onReadScaledInputPixels(r); });
    registerHandler(selReadScaledMaskPixels, [this](const msgBase* r) { onReadScaledMaskPixels(r); });
    registerHandler(selWriteOutputPixels, [this](const msgBase* r) { onWriteOutputPixels(r); });
    registerHandler(selConverByteImageColorSpace, [this](const msgBase* r) { onConvertImageColorSpace(r); });
    registerHandler(selColorCorrect, [this](const msgBase* r) { onColorCorrect(r); });
    registerHandler(selPickColor, [this](const msgBase* r) { onPickColor(r); });
    registerHandler(selConvertColor, [this](const msgBase* r) { onConvertColor(r); });
}

FilterGlobals::~FilterGlobals() = default;

void FilterGlobals::serveRequestsUntilDone() {
    ServerProxy::serveRequestsUntilDone();
}

// The buffers were opened under names the peer sent, so they are let go before the base class
// forgets the peer itself.
void FilterGlobals::forgetDeadPeer() {
    m_inputTransferBuffer.release();
    m_maskTransferBuffer.release();
    m_outputTransferBuffer.release();
    m_correctionInput.release();
    m_correctionOutput.release();
    ServerProxy::forgetDeadPeer();
}

void FilterGlobals::sendHostInfo() {
    FilterRecord* r = state().record;
    msgHostInfo m{};
    m.selector = selHostInfo;
    m.host.batch = 0;
    m.host.reserved5 = 1;
    m.host.reserved6 = 1;
    m.host.reserved7 = 0;
    m.host.canCreateNewLayer = hostCanOutputToNewLayer();
    m.host.canRemoveImages = 0;
    m.host.reserved11 = 1;
    m.host.maskIsTransparency = maskFromTransparency;
    m.host.maskFullyOpaque = maskFullyOpaque;
    m.host.hasScriptingParameters = state().descriptorParametersFlag;
    m.host.smartLayer = hostIsInSmartLayer();
    // A run with laminorRunFlag set is reported as not playing an action, even when the host says
    // it is.
    m.host.playingAction = hostIsPlayingAction() && !state().laminorRunFlag;
    m.host.reserved17 = 1;
    const RGBColor b = r->background;
    const RGBColor f = r->foreground;
    // Colours go out as red, green, blue and a full fourth byte, cut from the host's 16-bit
    // components.
    m.host.background[0] = shift8(b.red), m.host.background[1] = shift8(b.green);
    m.host.background[2] = shift8(b.blue), m.host.background[3] = 255;
    m.host.foreground[0] = shift8(f.red), m.host.foreground[1] = shift8(f.green);
    m.host.foreground[2] = shift8(f.blue), m.host.foreground[3] = 255;
    sendMessage(m);
}

void FilterGlobals::announceImage(const PluginParameterMap& map, std::int32_t selector) {
    PixelRect image = wholeImageRect();
    PixelRect whole = wholeSizeRect();
    const auto w = map.find(fourCharCode("SSow"));
    const auto h = map.find(fourCharCode("SSoh"));
    // The size in the parameters replaces the host's rectangles only when both keys are there: 800
    // and 600 give 0, 0, 800, 600 for both. A value that is not a 32-bit integer makes std::get
    // throw, which ends the call with an error at the entry point.
    if (w != map.end() && h != map.end()) {
        image = whole = PixelRect{0, 0, std::get<std::int32_t>(w->second), std::get<std::int32_t>(h->second)};
    }
    sendImageInfo(image, whole, selector);
}

void FilterGlobals::sendImageInfo(const PixelRect& first, const PixelRect& second, std::int32_t selector) {
    FilterRecord* r = state().record;
    msgImageInfo m{};
    m.selector = selector;
    m.imageID = 1;
    m.bytesPerChannel = std::uint8_t(hostBytesPerChannel());
    m.hasMask = mask != nullptr;
    m.hasSelection = hostHasSelection();
    // The document name is optional: if a procedure is missing or the property fails, the zeroed
    // field goes out empty and the rest of the message is still sent.
    if (r->handleProcs && r->propertyProcs && r->propertyProcs->getPropertyProc) {
        Handle name = nullptr;
        if (r->propertyProcs->getPropertyProc(kPhotoshopSignature, propUnicodeName, 0, nullptr, &name) == 0 &&
            name) {
            const std::int32_t size = r->handleProcs->getSizeProc ? r->handleProcs->getSizeProc(name) : 0;
            // A name of 512 bytes or more is left out, not cut. The handle is locked just for the
            // copy, since its memory may move while unlocked.
            if (size > 0 && size < 512 && r->handleProcs->lockProc) {
                const char* bytes = r->handleProcs->lockProc(name, 0);
                if (bytes)
                    std::memcpy(m.documentName, bytes, std::size_t(size));
                if (r->handleProcs->unlockProc)
                    r->handleProcs->unlockProc(name);
            }
            // The handle is ours once the property call has returned it, so it is disposed of
            // whether or not its text was used. The suite goes first, with the record's own
            // procedure as the fallback.
            if (state().handleSuite && state().handleSuite->Dispose)
                state().handleSuite->Dispose(name);
            else if (r->handleProcs->disposeProc)
                r->handleProcs->disposeProc(name);
        }
    }
    m.imageBounds = toWire(first);
    m.documentBounds = toWire(second);
    // Without a mask the filter rectangle stands in, so the field is filled either way; hasMask
    // tells the two cases apart.
    m.maskBounds = toWire(mask ? mask->bounds : filterRectAsRect());
    const HostPixelFormat format = hostPixelFormat();
    m.mode = std::uint8_t(format.mode);
    m.colourChannels = std::uint8_t(format.colourChannels);
    m.hasAlpha = format.hasAlpha;
    sendMessage(m);
}

void FilterGlobals::sendShowUI() {
    sendMessage(msgShowUI());
}

void FilterGlobals::sendSetLaminor() {
    msgSetLaminor m{};
    m.selector = selSetLaminor;
    m.laminor = flags.laminorValue;
    sendMessage(m);
}

void FilterGlobals::sendRender() {
    // Must come before the message: a flag left from an earlier aborted render would make
    // onWriteOutputPixels refuse the tiles of this one.
    m_hostAborted = false;
    sendMessage(msgRender());
}

void FilterGlobals::setParameters(const PluginParameterMap& map) {
    if (map.empty())
        return;
    const std::vector<std::uint8_t> block = writeParameterBlock(map);
    // The process id in the name keeps two running hosts from sharing a parameter block.
    IPCMemoryBuffer buffer("SetParams", std::to_string(platform::currentProcessId()),
                           std::int32_t(block.size()), true);
    buffer.requireIntact();
    std::memcpy(buffer.data(), block.data(), block.size());
    msgSetParameters m{};
    m.selector = selSetParameters;
    writeNameField(m.bufferName, buffer.currentName());
    // Waiting for the answer keeps the local buffer alive while the application reads it. A plain
    // sendMessage would let the block go when this method returns, perhaps before it was opened.
    sendRequestAwaitResponse<msgSetParametersResponse>(m);
}

PluginParameterMap FilterGlobals::getParameters() {
    // Two round trips: the size comes first, because we create the buffer that the application
    // then fills.
    const auto size = sendRequestAwaitResponse<msgGetParametersSizeResponse>(msgGetParametersSize())->value;
    if (size < 1)
        return {};
    IPCMemoryBuffer buffer("GetParams", std::to_string(platform::currentProcessId()), size, true);
    msgGetParameters m{};
    m.selector = selGetParameters;
    writeNameField(m.bufferName, buffer.currentName());
    // A refusal gives an empty map, as a size below 1 does, so callers cannot tell the two apart.
    if (sendRequestAwaitResponse<msgGetParametersResponse>(m)->value != 0)
        return {};
    // Checked after the answer, since the application had the block open in the meantime and could
    // have shrunk it. The bytes are then copied out before they are parsed, so the parser works on
    // data that no longer changes.
    buffer.requireIntact();
    const std::vector<std::uint8_t> block(buffer.data(), buffer.data() + std::min(size, buffer.size()));
    return readParameterBlock(block.data(), block.size());
}

FilterGlobals::NewLayerParameters FilterGlobals::getNewLayerParameters() {
    const auto answer =
        sendRequestAwaitResponse<msgGetNewLayerParametersResponse>(msgGetNewLayerParameters());
    NewLayerParameters p;
    p.flags[0] = answer->modeNot2 != 0;
    p.flags[1] = answer->mode3 != 0;
    p.flags[2] = answer->mode4 != 0;
    p.layerName = readNameField(answer->layerName);
    p.effectID = readNameField(answer->pluginID);
    // 65 units of two bytes make the 130 bytes copied. The length is not trimmed, so units after a
    // shorter text stay in the title.
    p.title.resize(65);
    std::memcpy(p.title.data(), answer->title, 130);
    return p;
}

void FilterGlobals::onOK(const msgBase*) {
    // Ends the run before the window is hidden. The result is 0 here and 1 in onCancel, which
    // sends the exit message instead.
    m_running = false;
    state().runResult = 0;
    endWaitingDialog();
    sendMessage(msgHideUI());
}

void FilterGlobals::onCancel(const msgBase*) {
    m_running = false;
    state().runResult = 1;
    endWaitingDialog();
    sendMessage(msgExit());
}

void FilterGlobals::onFinishedRendering(const msgBase* r) {
    const auto m = recordFrom<msgFinishedRendering>(r);
    m_running = false;
    // The application may finish before our abort notice reaches it; the
    // user's answer still stands, so the host keeps its layer.
    const std::int32_t result = runResultFromRender(m.result);
    // An abort changes a success into a cancel but does not hide an error: with m_hostAborted set,
    // 0 becomes 1 while -108 stays -108.
    state().runResult = result == 0 && m_hostAborted ? 1 : result;
    // The application reports each tile as it starts, a full queue drops
    // reports, and some renders make none: a finished render has reached the end.
    FilterRecord* rec = state().record;
    // Fills the bar to the end of this run's share: a progressEnd of 0.5 reports 5000 of 10000. A
    // failed or cancelled render leaves the bar where it was.
    if (state().runResult == 0 && rec && rec->progressProc)
        rec->progressProc(std::int32_t(10000 * state().progressEnd), 10000);
}

void FilterGlobals::onProgress(const msgBase* r) {
    const auto m = recordFrom<msgProgress>(r);
    FilterRecord* rec = state().record;
    // A count of zero or more is a progress report. A negative one asks whether the host wants to
    // abort, and is handled below.
    if (m.done >= 0) {
        if (!rec->progressProc)
            return;
        const std::int32_t total = m.total <= 0 ? 1000 : m.total;
        const std::int32_t done = std::min(std::max(m.done, 0), total);
        const std::int32_t s = std::int32_t(10000 * state().progressStart);
        const std::int32_t e = std::int32_t(10000 * state().progressEnd);
        // Maps the render's progress onto its share of the bar: a share from 0.5 to 1.0 with 250
        // of 1000 done gives 5000 + 250 * 5000 / 1000 = 6250. The product is taken in 64 bits, as
        // done can be large enough to overflow 32.
        rec->progressProc(std::int32_t(s + std::int64_t(done) * (e - s) / total), 10000);
        return;
    }
    if (rec->abortProc && rec->abortProc()) {
        // Set before the notice goes out, so that tiles already on their way are refused too. When
        // the host does not abort, nothing is sent back.
        m_hostAborted = true;
        msgProgress notice{};
        notice.selector = selProgress;
        notice.done = 0;
        notice.total = 1000;
        sendMessage(notice);
    }
}

void FilterGlobals::onReadScaledInputPixels(const msgBase* r) {
    const auto m = recordFrom<msgReadScaledInputPixels>(r);
    openNamed(m_inputTransferBuffer, m.bufferName, m.reopenBuffer != 0);
    FilterRecord* rec = state().record;
    const PixelRect tile = fromWire(m.rect);
    const std::int32_t hostElement = hostBytesPerChannel();
    const std::int32_t planes = hostInputPlaneCount();
    // Only 16-bit host data can be narrowed to 8 bits. In other cases the request must use the
    // host's own element size, or layoutFits fails.
    const bool convert = m.eightBitFromSixteen && hostElement == 2;
    const std::int32_t dstElement = convert ? 1 : hostElement;
    // The request must describe the buffer and the host's layout before a byte moves.
    const bool layoutFits = m.bytesPerChannel == dstElement && m.channels == planes && m.scale >= 1 &&
                            m.scale <= kMaxInputScale &&
                            fitsBuffer(tile, std::int64_t(m.bytesPerChannel) * m.channels, m.rowBytes,
                                       m_inputTransferBuffer.size());
    // Starts as a refusal, so the early return below needs no code of its own. The return still
    // answers, because the application waits for a response.
    msgReadScaledInputPixelsResponse answer{selReadScaledInputPixelsResponse, -1};
    if (!layoutFits) {
        sendResponse(&answer, sizeof answer);
        return;
    }
    resetHostRequests();
    rec->inLoPlane = 0;
    // The plane range includes both ends: four planes are 0 to 3.
    rec->inHiPlane = std::int16_t(planes - 1);
    // The rate is fixed point with 16 fraction bits: scale 1 gives 65536 and scale 2 gives 131072.
    rec->inputRate = m.scale * 65536;
    setInRectFromRect(tile);
    std::int16_t code = advanceHostState();
    if (code != 0) {
        answer.value = code;
        sendResponse(&answer, sizeof answer);
        return;
    }
    // The rectangle is read back after the advance, and just its overlap with the tile is copied.
    // Buffer bytes outside the overlap keep what they held.
    const PixelRect host = inRectAsRect();
    const PixelRect region = host.intersected(tile);
    const std::int64_t hostPixel = std::int64_t(hostElement) * planes;
    // The server could have shrunk the block since it was mapped.
    const bool intact = m_inputTransferBuffer.intact();
    // A host row too short for its own rectangle would make the copy run past it, so nothing is
    // copied then.
    if (intact && rec->inData && !region.isEmpty() &&
        std::int64_t(host.width()) * hostPixel <= rec->inRowBytes) {
        const auto* src = static_cast<const std::uint8_t*>(rec->inData);
        std::uint8_t* dst = m_inputTransferBuffer.data();
        for (std::int32_t y = region.top; y < region.bottom; ++y) {
            // Source and target have their own origins: with host.left 96 and tile.left 100,
            // copying starts 4 pixels into the host's row and at the start of the buffer's row.
            const std::uint8_t* s = src + std::size_t(y - host.top) * std::size_t(rec->inRowBytes) +
                                    std::size_t(region.left - host.left) * std::size_t(hostPixel);
            std::uint8_t* d = dst + std::size_t(y - tile.top) * std::size_t(m.rowBytes) +
                              std::size_t(region.left - tile.left) * std::size_t(dstElement * planes);
            if (convert) {
                const std::size_t n = std::size_t(region.width()) * std::size_t(planes);
                for (std::size_t i = 0; i < n; ++i) {
                    std::uint16_t v;
                    std::memcpy(&v, s + 2 * i, 2);
                    // The host's 16-bit range ends at 32768, not 65535. Adding 16384, half of the
                    // divisor, rounds to nearest: 32768 gives 255 and 16384 gives 128.
                    d[i] = std::uint8_t((std::uint32_t(v) * 255 + 16384) >> 15);
                }
            } else {
                std::memcpy(d, s, std::size_t(region.width()) * std::size_t(hostPixel));
            }
        }
    }
    // The host is advanced once more with the requests cleared, and the application gets the
    // status of this second advance. A shrunken buffer turns a 0 into -1, but a host error keeps
    // its own code.
    resetHostRequests();
    answer.value = advanceHostState();
    if (!intact && answer.value == 0)
        answer.value = -1;
    sendResponse(&answer, sizeof answer);
}

void FilterGlobals::onReadScaledMaskPixels(const msgBase* r) {
    const auto m = recordFrom<msgReadScaledMaskPixels>(r);
    msgReadScaledMaskPixelsResponse answer{};
    answer.selector = selReadScaledMaskPixelsResponse;
    // The zeroed answer says that no mask is present. It goes out before the buffer is opened, so
    // such a request needs no valid buffer name.
    if (m.noMask || !mask) {
        sendResponse(&answer, sizeof answer);
        return;
    }
    openNamed(m_maskTransferBuffer, m.bufferName, m.reopenBuffer != 0);
    answer.maskPresent = 1;
    const PixelRect tile = fromWire(m.rect);
    const std::int32_t element = m.bytesPerChannel;
    // Mask samples may be narrowed from 16 to 8 bits or copied at equal size; an 8-bit mask is not
    // widened.
    const bool convert = element == 1 && mask->elementSize == 2;
    const bool plain = element == mask->elementSize && (element == 1 || element == 2);
    if ((convert || plain) && m.channels == 1 &&
        fitsBuffer(tile, element, m.rowBytes, m_maskTransferBuffer.size()) && m_maskTransferBuffer.intact()) {
        // Pixels of the tile outside the mask's bounds are not written here.
        const PixelRect region = tile.intersected(mask->bounds);
        for (std::int32_t y = region.top; y < region.bottom; ++y) {
            // row(y) takes y in image coordinates, while the column is counted from the mask's
            // left edge: region.left 30 with bounds.left 10 starts at sample 20.
            const std::uint8_t* s =
                mask->row(y) + std::size_t(region.left - mask->bounds.left) * std::size_t(mask->elementSize);
            std::uint8_t* d = m_maskTransferBuffer.data() +
                              std::size_t(y - tile.top) * std::size_t(m.rowBytes) +
                              std::size_t(region.left - tile.left) * std::size_t(element);
            if (convert) {
                for (std::int32_t i = 0; i < region.width(); ++i) {
                    std::uint16_t v;
                    std::memcpy(&v, s + 2 * i, 2);
                    // The same rounding from 0..32768 to 0..255 as for the input pixels, so mask
                    // and image agree at equal depth.
                    d[i] = std::uint8_t((std::uint32_t(v) * 255 + 16384) >> 15);
                }
            } else {
                std::memcpy(d, s, std::size_t(region.width()) * std::size_t(element));
            }
        }
    }
    sendResponse(&answer, sizeof answer);
}

void FilterGlobals::onWriteOutputPixels(const msgBase* r) {
    const auto m = recordFrom<msgWriteOutputPixels>(r);
    // Mapped even when the tile is then refused, so that a recreated flag is not lost for the
    // tiles that follow.
    openNamed(m_outputTransferBuffer, m.bufferName, m.recreated != 0);
    // After the host's abort the layer takes nothing more, even from a
    // render that finished before it heard the notice.
    if (m_hostAborted) {
        sendWriteOutputPixelsResponse(-128);
        return;
    }
    FilterRecord* rec = state().record;
    const PixelRect rect = fromWire(m.rect);
    const std::int32_t element = hostBytesPerChannel();
    const std::int32_t planes = hostOutputPlaneCount();
    // The application may send the colours without the last plane: three channels suit a host
    // layer of four planes, as four do. Other counts are refused.
    const bool colourOnly = m.channels == planes - 1;
    const bool equal = m.channels == planes;
    if (m.bytesPerChannel != element || !(colourOnly || equal) ||
        !fitsBuffer(rect, std::int64_t(m.bytesPerChannel) * m.channels, m.rowBytes,
                    m_outputTransferBuffer.size())) {
        sendWriteOutputPixelsResponse(-1);
        return;
    }
    resetHostRequests();
    rec->outLoPlane = 0;
    rec->outHiPlane = std::int16_t(planes - 1);
    // The host may settle on another rectangle than the one asked for, so it is read back after
    // the advance and the copy is limited to the overlap.
    setOutRectFromRect(rect);
    std::int16_t code = advanceHostState();
    if (code != 0) {
        sendWriteOutputPixelsResponse(code);
        return;
    }
    const PixelRect host = outRectAsRect();
    const PixelRect region = host.intersected(rect);
    const std::size_t hostPixel = std::size_t(element) * std::size_t(planes);
    const std::size_t srcPixel = std::size_t(element) * std::size_t(m.channels);
    // Checked after the host's advance, right before the copy, as the application could shrink the
    // block while the host works.
    const bool intact = m_outputTransferBuffer.intact();
    if (intact && rec->outData && !region.isEmpty() &&
        std::int64_t(host.width()) * std::int64_t(hostPixel) <= rec->outRowBytes) {
        const std::uint8_t* src = m_outputTransferBuffer.data();
        auto* dst = static_cast<std::uint8_t*>(rec->outData);
        const std::size_t colourBytes = std::size_t(element) * std::size_t(hostPixelFormat().colourChannels);
        for (std::int32_t y = region.top; y < region.bottom; ++y) {
            const std::uint8_t* s = src + std::size_t(y - rect.top) * std::size_t(m.rowBytes) +
                                    std::size_t(region.left - rect.left) * srcPixel;
            std::uint8_t* d = dst + std::size_t(y - host.top) * std::size_t(rec->outRowBytes) +
                              std::size_t(region.left - host.left) * hostPixel;
            if (equal) {
                std::memcpy(d, s, std::size_t(region.width()) * hostPixel);
            } else {
                // Copies the colour bytes and leaves the last plane as the host gave it. With
                // 16-bit RGB, 6 bytes are copied, the source moves on by 6 and a four-plane host
                // pixel by 8.
                const std::size_t n = std::min(colourBytes, srcPixel);
                for (std::int32_t x = 0; x < region.width(); ++x, s += srcPixel, d += hostPixel)
                    std::memcpy(d, s, n);
            }
        }
    }
    resetHostRequests();
    // This advance comes after the pixels are in the host's memory, so its status is the one worth
    // reporting. A shrunken buffer counts as a failure although the host saw none.
    const std::int16_t status = advanceHostState();
    sendWriteOutputPixelsResponse(!intact && status == 0 ? -1 : status);
}

// The exits of onWriteOutputPixels all come through here, so a tile gets one status whether it was
// stored or refused. It goes out by sendMessage, where the read handlers use sendResponse.
void FilterGlobals::sendWriteOutputPixelsResponse(std::int32_t status) {
    sendMessage(msgWriteOutputPixelsResponse{selWriteOutputPixelsResponse, status});
}

// Colour work stays in the application; the host's conversions are not offered.
void FilterGlobals::onConvertImageColorSpace(const msgBase*) {
    // The refusal is still sent as a response, so that the application is not left waiting.
    msgConverByteImageColorSpaceResponse answer{selConverByteImageColorSpaceResponse, -1};
    sendResponse(&answer, sizeof answer);
}

// What the application shows is drawn through the host's display routine, so that it looks as
// the host will show it.
void FilterGlobals::onColorCorrect(const msgBase* r) {
    const auto m = recordFrom<msgColorCorrect>(r);
    // The message names its buffers from the application's side: its out buffer is our input, and
    // its in buffer takes our answer. The second is opened only when the pixels do not go back in
    // place.
    openNamed(m_correctionInput, m.outBufferName, m.outRecreated != 0);
    if (!m.writeBackInPlace)
        openNamed(m_correctionOutput, m.inBufferName, m.inRecreated != 0);
    msgColorCorrectResponse answer{selColorCorrectResponse, -1};
    // m_displayBitmap is a member so that its memory serves again for the next image instead of
    // being allocated anew.
    answer.value = correctForDisplay(m, *state().record, m_correctionInput,
                                     m.writeBackInPlace ? nullptr : &m_correctionOutput, m_displayBitmap);
    sendResponse(&answer, sizeof answer);
}

void FilterGlobals::onPickColor(const msgBase* r) {
    // The request's copy doubles as the answer: it goes back with its status and, on success, new
    // components. The -1 stands when the host offers no colour services.
    auto m = recordFrom<msgPickColor>(r);
    FilterRecord* rec = state().record;
    m.status = -1;
    if (rec->colorServices) {
        ColorServicesInfo info{};
        info.infoSize = sizeof info;
        info.selector = plugIncolorServicesChooseColor;
        info.sourceSpace = m.colourSpace;
        // Source and result space are the same, so the picked colour comes back in the space the
        // application asked in.
        info.resultSpace = m.colourSpace;
        std::memcpy(info.colorComponents, m.components, sizeof info.colorComponents);
        m.status = rec->colorServices(&info);
        // On a cancel or an error the components return unchanged, so the application keeps its
        // old colour.
        if (m.status == 0)
            std::memcpy(m.components, info.colorComponents, sizeof m.components);
    }
    sendResponse(&m, sizeof m);
}

void FilterGlobals::onConvertColor(const msgBase* r) {
    auto m = recordFrom<msgConvertColor>(r);
    FilterRecord* rec = state().record;
    m.status = -1;
    if (rec->colorServices) {
        ColorServicesInfo info{};
        info.infoSize = sizeof info;
        info.selector = plugIncolorServicesConvertColor;
        info.sourceSpace = m.sourceSpace;
        // Works as onPickColor does, but with two different spaces and no dialog selector. The
        // component arrays of message and record must be of equal size, as both copies use the
        // size of their target.
        info.resultSpace = m.targetSpace;
        std::memcpy(info.colorComponents, m.components, sizeof info.colorComponents);
        m.status = rec->colorServices(&info);
        if (m.status == 0)
            std::memcpy(m.components, info.colorComponents, sizeof m.components);
    }
    sendResponse(&m, sizeof m);
}

} // namespace lustrane::plugin
