/*
 * Plays the plug-in's side of the link, answering pixel, colour and progress records while a test
 * steers the answers and counts what arrives. A test constructs the object first, starts the
 * application, calls connectTo, fills in the images and then runs serveUntil. That loop lets
 * processMessage pass each record to the handler registered for it, and the handlers copy pixels
 * between the named shared blocks and the images held here. Problems met on the way are gathered
 * in the errors text and do not stop the serving.
 */
#pragma once

// A host plug-in of our own for the tests: the same transport, its own
// channel, and the application's requests served from images it holds.

#include "image/VTImageBuffer.h"
#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "link/transport/Messages.h"
#include "link/transport/ProxyBase.h"
#include "platform/NamedSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace linktest {

class ScriptedPlugin : public lustrane::link::ProxyBase {
public:
    using VTImageBuffer = lustrane::VTImageBuffer;

    // Creates the channel at once, because the application opens it by key and process id when it
    // starts.
    ScriptedPlugin(const std::string& key, int selfPid) : m_self(selfPid) {
        using namespace lustrane::link;
        m_channelKey = key;
        m_ownChannel = std::make_shared<ProxyChannel>(requestQueueName(key, selfPid),
                                                      responseQueueName(key, selfPid), true);
        // A request of our own may take up to 20 seconds in all before it fails.
        setResponseWaits(100, 20000);
        registerHandler(selReadScaledInputPixels, [this](const msgBase* r) { onInput(r); });
        registerHandler(selReadScaledMaskPixels, [this](const msgBase* r) { onMask(r); });
        registerHandler(selWriteOutputPixels, [this](const msgBase* r) { onOutput(r); });
        // The record is copied into a local of its full type, as in the other handlers, so no
        // field is read through the base pointer.
        registerHandler(selFinishedRendering, [this](const msgBase* r) {
            msgFinishedRendering m;
            std::memcpy(&m, r, sizeof m);
            finished = true;
            renderResult = m.result;
        });
        registerHandler(selOK, [this](const msgBase*) { ++okCount; });
        registerHandler(selCancel, [this](const msgBase*) { ++cancelCount; });
        registerHandler(selProgress, [this](const msgBase* r) {
            msgProgress m;
            std::memcpy(&m, r, sizeof m);
            lastProgress = m.done;
        });
        // The status is read when the request arrives, so a test can change it between two
        // requests.
        registerHandler(selConverByteImageColorSpace, [this](const msgBase*) {
            msgConverByteImageColorSpaceResponse answer{selConverByteImageColorSpaceResponse,
                                                        conversionStatus};
            sendResponse(&answer, sizeof answer);
        });
        registerHandler(selColorCorrect, [this](const msgBase* r) { onColorCorrect(r); });
    }

    // Waits for the application's channel, as the plug-in does after its start.
    bool connectTo(int applicationPid, int timeoutMs = 20000) {
        using namespace lustrane::link;
        // Set before the loop because isRemoteAlive needs it to tell a slow start from an
        // application that has ended.
        m_peerProcessId = applicationPid;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            try {
                m_peerChannel =
                    std::make_shared<ProxyChannel>(requestQueueName(m_channelKey, applicationPid),
                                                   responseQueueName(m_channelKey, applicationPid), false);
                return true;
            } catch (const std::exception&) {
                // Opening fails until the application has made its queues. If it has already
                // exited they will not come, so waiting for the full time is pointless.
                if (!isRemoteAlive())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return false;
    }

    // Serves the application's requests until done() or the time runs out.
    bool serveUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            // done() is asked once more, so a condition met at the last moment still counts. A
            // done that is always false serves for the whole time and returns false.
            if (std::chrono::steady_clock::now() > end || !isRemoteAlive())
                return done();
            try {
                // Waits at most 50 ms for a record, so that done(), the deadline and the peer's
                // life are looked at regularly.
                processMessage(50);
            } catch (const std::exception& e) {
                // A record without a handler throws; it is noted here and the loop goes on.
                errors += std::string(e.what()) + "\n";
            }
        }
        return true;
    }

    std::shared_ptr<VTImageBuffer> image;  // what the host holds
    std::shared_ptr<VTImageBuffer> mask;   // null: no mask
    // The test must allocate it with the bounds and pixel format it expects; while it is null each
    // write is answered with -1.
    std::shared_ptr<VTImageBuffer> output; // assembled from the writes
    // A nonzero value is sent as the answer to input requests, and no pixels are copied.
    int inputStatus = 0;
    bool shrinkInputBlock = false; // a hostile peer: the block cut to 0 bytes, then "done"
    // Answers a mask request with a record of another selector, before maskTiles is counted.
    bool maskAnswerWrong = false;
    int conversionStatus = 0;
    int correctionStatus = 0;
    // -999 means that no progress record has arrived yet, as it does for renderResult.
    std::atomic<int> lastProgress{-999};
    // Called for every input tile, before and after its answer: a test's host may die there.
    std::function<void(int tile, bool answered)> inputTileHook;
    // Counts requests and not successes, so refused tiles are included; the same holds for writes.
    int inputTiles = 0;
    int maskTiles = 0;
    int writes = 0;
    int okCount = 0;
    int cancelCount = 0;
    bool finished = false;
    int renderResult = -999;
    std::string errors;

private:
    // Opens the block named in a record, but only if the name carries the expected tag and this
    // run's key. Otherwise it notes the name in errors and returns false, and the buffer stays
    // unopened.
    template <class Request>
    bool openNamed(lustrane::link::IPCMemoryBuffer& buffer, const Request& m, const char* tag) {
        const std::string name = lustrane::link::readNameField(m.bufferName);
        if (!lustrane::link::isLinkBufferName(name, tag, m_channelKey)) {
            errors += "foreign buffer name " + name + "\n";
            return false;
        }
        buffer.reopen(name);
        return true;
    }

    // Tells whether a tile's rows fit the stated row size and all rows fit the block. A tile of
    // 500 × 500 with 4-byte pixels needs rowBytes of at least 2000 and then a block of 1000000
    // bytes. The products are taken in 64 bits so that large values from a record cannot wrap.
    static bool fits(const lustrane::Rect& tile, std::int32_t rowBytes, std::int32_t pixelBytes,
                     std::int32_t size) {
        return !tile.isEmpty() && std::int64_t(tile.width()) * pixelBytes <= rowBytes &&
               std::int64_t(rowBytes) * tile.height() <= size;
    }

    void onInput(const lustrane::link::msgBase* r) {
        using namespace lustrane::link;
        msgReadScaledInputPixels m;
        std::memcpy(&m, r, sizeof m);
        msgReadScaledInputPixelsResponse answer{selReadScaledInputPixelsResponse, inputStatus};
        // Raised before the hook runs, so the first tile is number 1 in both of its calls.
        ++inputTiles;
        if (inputTileHook)
            inputTileHook(inputTiles, false);
        const lustrane::Rect tile(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom);
        IPCMemoryBuffer buffer;
        // Cuts the block through a second descriptor while the application still has it mapped,
        // then answers as if the pixels were there. Touching the lost pages would raise SIGBUS in
        // the application. This path returns without the hook's second call.
        if (shrinkInputBlock && openNamed(buffer, m, "In")) {
            const int fd = shm_open(
                lustrane::platform::NamedSharedMemory::posixName(buffer.currentName()).c_str(), O_RDWR, 0600);
            if (fd >= 0 && ftruncate(fd, 0) == 0)
                close(fd);
            sendResponse(&answer, sizeof answer);
            return;
        }
        if (answer.value == 0 && image && openNamed(buffer, m, "In") &&
            fits(tile, m.rowBytes, image->pixelBytes, buffer.size()) &&
            m.bytesPerChannel == image->elementSize && m.channels == image->channels) {
            // The block holds the tile alone: for a tile with top 500, image row 500 goes to row 0
            // of the block.
            for (std::int32_t y = tile.top; y < tile.bottom; ++y)
                std::memcpy(buffer.data() + std::size_t(y - tile.top) * std::size_t(m.rowBytes),
                            image->pixelAddress(tile.left, y), std::size_t(tile.width() * image->pixelBytes));
        } else if (answer.value == 0) {
            // Reached when there is no image, the name is foreign, or the size or pixel format
            // does not match.
            answer.value = -1;
        }
        sendResponse(&answer, sizeof answer);
        if (inputTileHook)
            inputTileHook(inputTiles, true);
    }

    void onColorCorrect(const lustrane::link::msgBase* r) {
        using namespace lustrane::link;
        msgColorCorrect m;
        std::memcpy(&m, r, sizeof m);
        IPCMemoryBuffer buffer;
        const std::string name = readNameField(m.outBufferName);
        // The pixels are changed in place, and only when the record asks for that and the name
        // belongs to this run.
        if (correctionStatus == 0 && m.writeBackInPlace &&
            isLinkBufferName(name, "CCOutBuffer", m_channelKey)) {
            buffer.reopen(name);
            // "Correct" by inverting, so that a test sees the pixels came back.
            const std::int64_t bytes = std::int64_t(m.rowBytes) * (m.rect.bottom - m.rect.top);
            // Bounded by the block's size as well as by the record's numbers. A byte of 10 becomes
            // 245.
            for (std::int64_t i = 0; i < bytes && i < buffer.size(); ++i)
                buffer.data()[i] = std::uint8_t(255 - buffer.data()[i]);
        }
        msgColorCorrectResponse answer{selColorCorrectResponse, correctionStatus};
        sendResponse(&answer, sizeof answer);
    }

    void onMask(const lustrane::link::msgBase* r) {
        using namespace lustrane::link;
        if (maskAnswerWrong) {
            msgGetParametersResponse wrong{selGetParametersResponse, 0};
            sendResponse(&wrong, sizeof wrong);
            return;
        }
        msgReadScaledMaskPixels m;
        std::memcpy(&m, r, sizeof m);
        // Zeroed, so without a mask the answer says that none is present.
        msgReadScaledMaskPixelsResponse answer{};
        answer.selector = selReadScaledMaskPixelsResponse;
        ++maskTiles;
        const lustrane::Rect tile(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom);
        IPCMemoryBuffer buffer;
        if (mask && !m.noMask && openNamed(buffer, m, "MaskBuffer")) {
            answer.maskPresent = 1;
            if (fits(tile, m.rowBytes, mask->pixelBytes, buffer.size()) &&
                m.bytesPerChannel == mask->elementSize)
                for (std::int32_t y = tile.top; y < tile.bottom; ++y)
                    std::memcpy(buffer.data() + std::size_t(y - tile.top) * std::size_t(m.rowBytes),
                                mask->pixelAddress(tile.left, y),
                                std::size_t(tile.width() * mask->pixelBytes));
        }
        sendResponse(&answer, sizeof answer);
    }

    void onOutput(const lustrane::link::msgBase* r) {
        using namespace lustrane::link;
        msgWriteOutputPixels m;
        std::memcpy(&m, r, sizeof m);
        ++writes;
        const lustrane::Rect rect(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom);
        IPCMemoryBuffer buffer;
        // Stays -1 unless the pixels were really copied, so each write gets an acknowledgement,
        // good or bad.
        std::int32_t status = -1;
        if (output && openNamed(buffer, m, "OutData") &&
            fits(rect, m.rowBytes, output->pixelBytes, buffer.size())) {
            // Parts outside the output are dropped, while offsets into the block still count from
            // the full rect. With rect.left at -10 and the output starting at 0, each row skips 10
            // pixels, or 40 bytes at 4 bytes each.
            const lustrane::Rect r2 = rect.intersected(output->bounds);
            for (std::int32_t y = r2.top; y < r2.bottom; ++y)
                std::memcpy(output->pixelAddress(r2.left, y),
                            buffer.data() + std::size_t(y - rect.top) * std::size_t(m.rowBytes) +
                                std::size_t(r2.left - rect.left) * std::size_t(output->pixelBytes),
                            std::size_t(r2.width() * output->pixelBytes));
            status = 0;
        }
        // The acknowledgement travels on our own request queue.
        sendMessage(msgWriteOutputPixelsResponse{selWriteOutputPixelsResponse, status});
    }

    int m_self;
};

} // namespace linktest
