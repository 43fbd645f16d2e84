// A 24-megapixel 8-bit RGBA image fetched from a second process in 500 × 500
// tiles and written back in render-sized pieces, each write acknowledged, as
// server mode moves pixels. Printed beside memcpy of the copies the transfer
// must make (into the shared buffer and out of it, each way): the target is
// at most 3×.

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/LinkNames.h"
#include "link/transport/Messages.h"
#include "link/transport/ProxyBase.h"
#include "platform/Process.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane::link;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPixelBytes = 4;
// 24,000 bytes, the row stride of the full image and also of the shared fetch buffer.
constexpr int kRowBytes = kWidth * kPixelBytes;
constexpr int kTile = 500;
constexpr int kPiece = 1024; // the side of a render's output piece

struct Tile {
    int left, top, right, bottom;
};

// Cuts the image row by row, clipping the last column and row to its edges. Side 500 gives 12 × 8
// = 96 full tiles; side 1024 gives 6 × 4 = 24 pieces, the right column 880 pixels wide and the
// bottom row 928 high.
std::vector<Tile> tiles(int side) {
    std::vector<Tile> out;
    for (int y = 0; y < kHeight; y += side)
        for (int x = 0; x < kWidth; x += side)
            out.push_back({x, y, std::min(x + side, kWidth), std::min(y + side, kHeight)});
    return out;
}

// The plug-in's end: its channel, and the application's once it exists.
class Plugin : public ProxyBase {
public:
    // Creates this process's own channel and fills the image, both before the parent is told to go
    // on, so neither is timed. The peer channel is set later, in openApplication.
    Plugin(const std::string& key) : image(std::size_t(kRowBytes) * kHeight), output(image.size()) {
        m_channelKey = key;
        const int self = lustrane::platform::currentProcessId();
        m_ownChannel =
            std::make_shared<ProxyChannel>(requestQueueName(key, self), responseQueueName(key, self), true);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = std::uint8_t(i * 31);
        registerHandler(selReadScaledInputPixels, [this](const msgBase* r) {
            msgReadScaledInputPixels m;
            std::memcpy(&m, r, sizeof m);
            // As the plug-in does: a new mapping only when asked or renamed.
            const std::string name = readNameField(m.bufferName);
            // Each run builds its fetch buffer from the same name parts, so the flag asks for a
            // new mapping even when the name matches the last one.
            if (m.reopenBuffer || name != inName) {
                in.reopen(name);
                inName = name;
            }
            // Rows land m.rowBytes apart, which the application sets to 24,000 even though a tile
            // row is 2,000 bytes. The last row of a tile ends at 499 × 24,000 + 2,000 =
            // 11,978,000, inside the 12,000,000-byte buffer.
            for (int y = m.rect.top; y < m.rect.bottom; ++y)
                std::memcpy(in.data() + std::size_t(y - m.rect.top) * m.rowBytes,
                            image.data() + std::size_t(y) * kRowBytes +
                                std::size_t(m.rect.left) * kPixelBytes,
                            std::size_t(m.rect.right - m.rect.left) * kPixelBytes);
            // Sent only after the copy: the application reads the buffer as soon as this answer
            // arrives.
            msgReadScaledInputPixelsResponse answer{selReadScaledInputPixelsResponse, 0};
            sendResponse(&answer, sizeof answer);
        });
        registerHandler(selWriteOutputPixels, [this](const msgBase* r) {
            msgWriteOutputPixels m;
            std::memcpy(&m, r, sizeof m);
            const std::string name = readNameField(m.bufferName);
            if (m.recreated || name != outName) {
                out.reopen(name);
                outName = name;
            }
            for (int y = m.rect.top; y < m.rect.bottom; ++y)
                std::memcpy(output.data() + std::size_t(y) * kRowBytes +
                                std::size_t(m.rect.left) * kPixelBytes,
                            out.data() + std::size_t(y - m.rect.top) * m.rowBytes,
                            std::size_t(m.rect.right - m.rect.left) * kPixelBytes);
            // An ordinary message, not a response: the application does not await it in the send
            // but clears pendingWrite when its handler runs. It follows the copy because the
            // application may then overwrite the buffer.
            sendMessage(msgWriteOutputPixelsResponse{selWriteOutputPixelsResponse, 0});
        });
        registerHandler(selExit, [this](const msgBase*) { done = true; });
    }
    void openApplication(int pid) {
        m_peerProcessId = pid;
        m_peerChannel = std::make_shared<ProxyChannel>(requestQueueName(m_channelKey, pid),
                                                       responseQueueName(m_channelKey, pid), false);
    }
    std::vector<std::uint8_t> image, output;
    IPCMemoryBuffer in, out;
    std::string inName, outName;
    bool done = false;
};

class Application : public ClientProxy {
public:
    using ClientProxy::ClientProxy;
    // True from just before a write is sent until its acknowledgement is handled; while it is set,
    // the shared output buffer belongs to the plug-in.
    bool pendingWrite = false;
};

double seconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main() {
    // Computed before the fork, so both processes build their queue names from one key. A pid of
    // 123456 gives "234567".
    const std::string key = std::to_string(getpid() % 100000) + "7";
    // ready carries one byte from child to parent, back carries the parent's pid to the child; the
    // blocking reads put the two channel setups in order.
    int ready[2], back[2];
    if (pipe(ready) != 0 || pipe(back) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        Plugin plugin(key);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1)
            _exit(1);
        // Wait for the application's channel, then serve it.
        int app = 0;
        if (read(back[0], &app, sizeof app) != sizeof app)
            _exit(1);
        plugin.openApplication(app);
        while (!plugin.done)
            plugin.processMessage(100);
        // _exit skips the static destructors and stdio flushing that the child inherited from the
        // parent.
        _exit(0);
    }
    char go = 0;
    if (read(ready[0], &go, 1) != 1)
        return 1;
    Application app(key, child);
    const int self = lustrane::platform::currentProcessId();
    if (write(back[1], &self, sizeof self) != sizeof self)
        return 1;
    app.registerHandler(selWriteOutputPixelsResponse, [&](const msgBase*) { app.pendingWrite = false; });

    std::vector<std::uint8_t> cache(std::size_t(kRowBytes) * kHeight);
    double fetch = 0, write_ = 0;
    const int runs = 3;
    for (int run = 0; run < runs; ++run) {
        auto t = std::chrono::steady_clock::now();
        {
            IPCMemoryBuffer in("In", key, kRowBytes * kTile, true);
            bool first = true;
            for (const Tile& tile : tiles(kTile)) {
                msgReadScaledInputPixels m{};
                m.reopenBuffer = first;
                first = false;
                m.selector = selReadScaledInputPixels;
                m.rect = WireRect{tile.left, tile.right, tile.top, tile.bottom};
                m.scale = 1;
                m.rowBytes = kRowBytes;
                m.bytesPerChannel = 1;
                m.channels = 4;
                writeNameField(m.bufferName, in.currentName());
                // Waits until the plug-in has filled the buffer, so one buffer serves all 96 tiles
                // in turn.
                app.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(m);
                for (int y = tile.top; y < tile.bottom; ++y)
                    std::memcpy(cache.data() + std::size_t(y) * kRowBytes +
                                    std::size_t(tile.left) * kPixelBytes,
                                in.data() + std::size_t(y - tile.top) * kRowBytes,
                                std::size_t(tile.right - tile.left) * kPixelBytes);
            }
        }
        fetch += seconds(t);

        t = std::chrono::steady_clock::now();
        // The run number makes the name parts differ each time. 0x200000 bytes is half of a full
        // 1024 × 1024 × 4 piece (4,194,304), so the first piece needs the buffer to grow; no later
        // piece is larger.
        IPCMemoryBuffer out("OutData", key + "r" + std::to_string(run), 0x200000, true);
        for (const Tile& piece : tiles(kPiece)) {
            // The plug-in may still be reading the previous piece until its acknowledgement
            // arrives, so wait before growing or overwriting the buffer.
            while (app.pendingWrite)
                app.processMessage(1000);
            const int width = piece.right - piece.left;
            // Rows are packed tightly here, unlike the fetch: 4,096 bytes for a full piece, 3,520
            // in the right column.
            const int row = width * kPixelBytes;
            const bool recreated = out.grow(row * (piece.bottom - piece.top));
            for (int y = piece.top; y < piece.bottom; ++y)
                std::memcpy(out.data() + std::size_t(y - piece.top) * row,
                            cache.data() + std::size_t(y) * kRowBytes + std::size_t(piece.left) * kPixelBytes,
                            std::size_t(row));
            msgWriteOutputPixels m{};
            m.selector = selWriteOutputPixels;
            m.rect = WireRect{piece.left, piece.right, piece.top, piece.bottom};
            m.rowBytes = row;
            m.bytesPerChannel = 1;
            m.channels = 4;
            writeNameField(m.bufferName, out.currentName());
            m.recreated = recreated;
            // Set before sending, or an acknowledgement handled early could be overwritten and the
            // next wait would not end.
            app.pendingWrite = true;
            app.sendMessage(m);
        }
        while (app.pendingWrite)
            app.processMessage(1000);
        write_ += seconds(t);
    }
    app.sendMessage(msgExit());
    int status = 0;
    waitpid(child, &status, 0);

    // The anchor: the four copies of every byte, as plain memcpy.
    std::vector<std::uint8_t> a(cache.size()), b(cache.size());
    std::memset(a.data(), 1, a.size());
    std::memset(b.data(), 2, b.size());
    double anchor = 0;
    for (int run = 0; run < runs; ++run) {
        const auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < 2; ++i) {
            std::memcpy(b.data(), a.data(), a.size());
            std::memcpy(a.data(), b.data(), a.size());
        }
        anchor += seconds(t);
    }
    // fetch, write_ and anchor are sums over the same three runs, so their ratio needs no
    // division; the printed milliseconds are per run.
    const double total = fetch + write_;
    std::printf("link transfer of %d × %d RGBA: fetch %.1f ms, write %.1f ms, memcpy of its copies %.1f ms, "
                "ratio %.2f (target at most 3)\n",
                kWidth, kHeight, fetch / runs * 1000, write_ / runs * 1000, anchor / runs * 1000,
                total / anchor);
    // Success means the child ended normally with code 0; a ratio above the target does not change
    // the exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
