#include "LinkApplication.h"
#include "LinkTestSupport.h"
#include "ScriptedPlugin.h"

#include "app/SettingLookup.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/ImageIO.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "link/ParameterBlock.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace lustrane;
using namespace lustrane::link;
using linktest::ensureApplication;
using linktest::linkObjectsOfKey;
using linktest::processState;
using linktest::ScriptedPlugin;

namespace {

QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("LUSTRANE_APPDATA", home + "/appdata");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

std::string freshKey() {
    static int n = 0;
    return std::to_string((getpid() * 7 + ++n * 131) % 30000);
}

msgImageInfo imageInfo(const VTImageBuffer& image, bool hasMask, int mode = 0, int colourChannels = 3,
                       bool alpha = true) {
    msgImageInfo m{};
    m.selector = selImageInfo;
    m.imageID = 1;
    m.bytesPerChannel = std::uint8_t(image.elementSize);
    m.hasMask = hasMask;
    const char16_t name[] = u"star";
    std::memcpy(m.documentName, name, sizeof name);
    const WireRect r{image.bounds.left, image.bounds.right, image.bounds.top, image.bounds.bottom};
    m.imageBounds = m.documentBounds = m.maskBounds = r;
    m.mode = std::uint8_t(mode);
    m.colourChannels = std::uint8_t(colourChannels);
    m.hasAlpha = alpha;
    return m;
}

ParameterMap brickWallSetting() {
    ensureApplication();
    registerEffectFilters();
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    EXPECT_TRUE(general && applySettingByName(*general, "Brick Wall"));
    return general ? general->currentParameters() : ParameterMap();
}

// One run of the application in server mode against the scripted plug-in.
class ServerRun {
public:
    explicit ServerRun(const QString& home) : key(freshKey()), plugin(key, platform::currentProcessId()) {
        process.setProcessEnvironment(programEnvironment(home));
        process.start(LUSTRANE_PROGRAM, {QString::fromStdString("-server:" + key),
                                         QString("-clientpid:%1").arg(platform::currentProcessId())});
        started = process.waitForStarted(10000);
        pid = int(process.processId());
        started = started && plugin.connectTo(pid);
    }
    ~ServerRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool ping() {
        return plugin.sendRequestAwaitResponse<msgPingResponse>(msgPing())->selector == selPingResponse;
    }
    int setParameters(const ParameterMap& map) {
        const std::vector<std::uint8_t> block = encodeParameterBlock(map);
        IPCMemoryBuffer buffer("SetParams", std::to_string(platform::currentProcessId()) + "",
                               int(block.size()), true);
        std::memcpy(buffer.data(), block.data(), block.size());
        msgSetParameters m{};
        m.selector = selSetParameters;
        writeNameField(m.bufferName, buffer.currentName());
        return plugin.sendRequestAwaitResponse<msgSetParametersResponse>(m)->value;
    }
    // Waits for the program's end; its status, or -1.
    int finish(int timeoutMs) {
        if (!process.waitForFinished(timeoutMs))
            return -1;
        errors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    std::string key;
    ScriptedPlugin plugin;
    QProcess process;
    bool started = false;
    int pid = 0;
    QString errors;
};

// The standalone program's render of the same file with the same setting.
std::shared_ptr<VTImageBuffer> referenceRender(const QTemporaryDir& dir, const QString& tiff) {
    const QString copy = dir.filePath("reference-" + QFileInfo(tiff).fileName());
    QFile::copy(tiff, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess p;
    p.setProcessEnvironment(programEnvironment(dir.path()));
    p.start(LUSTRANE_PROGRAM, {"-no-ui", "-s:Brick Wall", copy});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return nullptr;
    ImageIO io;
    io.readImage(copy);
    return io.currentImageBuffer();
}

bool sameRows(const VTImageBuffer& a, const VTImageBuffer& b) {
    if (a.bounds.width() != b.bounds.width() || a.bounds.height() != b.bounds.height() ||
        a.pixelBytes != b.pixelBytes)
        return false;
    for (std::int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.data + std::size_t(y) * a.rowBytes, b.data + std::size_t(y) * b.rowBytes,
                        std::size_t(a.width() * a.pixelBytes)) != 0)
            return false;
    return true;
}

} // namespace

class ServerModeTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    QTemporaryDir dir;
};

// star.tif as a 16-bit file: samples on the 0..32768 scale.
QString sixteenBitCopy(const QTemporaryDir& dir, const QString& tiff) {
    ImageIO io;
    io.readImage(tiff);
    const auto eight = io.currentImageBuffer();
    VTImageBuffer sixteen(eight->bounds, 2, eight->channels);
    for (std::int32_t y = eight->bounds.top; y < eight->bounds.bottom; ++y) {
        const uchar* s = eight->pixelAddress(eight->bounds.left, y);
        auto* d = reinterpret_cast<std::uint16_t*>(sixteen.pixelAddress(sixteen.bounds.left, y));
        for (std::int32_t i = 0; i < eight->width() * eight->channels; ++i)
            d[i] = std::uint16_t((s[i] * 32768 + 127) / 255 - (i % 7 == 3 && s[i] > 0 ? 1 : 0));
    }
    ImageFileInfo info = ImageIO::readInfo(tiff);
    info.bitsPerSample = 16;
    const QString path = dir.filePath("star16.tif");
    ImageIO::writeFile(path, sixteen, io.currentFormat(), info, 1.0f);
    return path;
}

TEST_F(ServerModeTest, RendersForThePlugInExactlyAsTheProgramRendersTheFile) {
    const ParameterMap setting = brickWallSetting();
    const QString eightBit = QString(LUSTRANE_SOURCE_DIR) + "/resources/samples/star.tif";
    for (const QString& tiff : {eightBit, sixteenBitCopy(dir, eightBit)}) {
        ImageIO io;
        io.readImage(tiff);
        ASSERT_EQ(io.currentFormat().totalChannels, 4);
        ASSERT_EQ(io.currentFormat().alphaLast, 1);
        const auto source = io.currentImageBuffer();
        const auto reference = referenceRender(dir, tiff);
        ASSERT_TRUE(reference);
        ASSERT_EQ(reference->elementSize, source->elementSize);

        for (const bool withMask : {false, true}) {
            SCOPED_TRACE(std::to_string(source->elementSize * 8) +
                         (withMask ? " bits, opaque mask" : " bits, no mask"));
            std::string key;
            {
                ServerRun run(dir.path());
                key = run.key;
                ASSERT_TRUE(run.started);
                EXPECT_TRUE(run.ping());
                auto& plugin = run.plugin;
                plugin.image = source;
                plugin.output = std::make_shared<VTImageBuffer>(source->bounds, source->elementSize, 4);
                std::memset(plugin.output->data, 0x55,
                            std::size_t(plugin.output->rowBytes) * plugin.output->height());
                if (withMask) {
                    plugin.mask = std::make_shared<VTImageBuffer>(source->bounds, source->elementSize, 1);
                    if (source->elementSize == 1) {
                        std::memset(plugin.mask->data, 255,
                                    std::size_t(plugin.mask->rowBytes) * plugin.mask->height());
                    } else {
                        for (std::int32_t y = 0; y < plugin.mask->height(); ++y)
                            for (std::int32_t x = 0; x < plugin.mask->width(); ++x) {
                                const std::uint16_t full = 32768;
                                std::memcpy(plugin.mask->pixelAddress(x, y), &full, 2);
                            }
                    }
                }
                msgHostInfo host{};
                host.selector = selHostInfo;
                host.host.maskFullyOpaque = !withMask;
                plugin.sendMessage(host);
                plugin.sendMessage(imageInfo(*plugin.image, withMask));
                EXPECT_EQ(run.setParameters(setting), 0);
                plugin.sendMessage(msgRender());
                ASSERT_TRUE(plugin.serveUntil([&] { return plugin.finished; }, 60000)) << plugin.errors;
                EXPECT_EQ(plugin.renderResult, 0);
                EXPECT_EQ(plugin.inputTiles, 4) << "600 × 600 in tiles of 500";
                EXPECT_GT(plugin.writes, 0);
                EXPECT_TRUE(sameRows(*plugin.output, *reference));
                // Every object of the run is ours and private.
                const auto objects = linkObjectsOfKey(key);
                EXPECT_GE(objects.size(), 20u);
                for (const std::string& object : objects) {
                    struct stat st;
                    ASSERT_EQ(stat(("/dev/shm/" + object).c_str(), &st), 0) << object;
                    EXPECT_EQ(st.st_mode & 0777, 0600u) << object;
                    EXPECT_EQ(st.st_uid, geteuid()) << object;
                }
                EXPECT_TRUE(plugin.errors.empty()) << plugin.errors;

                // The parameters read back are the setting's (pruned), plus the new-layer choice.
                const auto size =
                    plugin.sendRequestAwaitResponse<msgGetParametersSizeResponse>(msgGetParametersSize());
                ASSERT_GT(size->value, 13);
                IPCMemoryBuffer get("GetParams", std::to_string(platform::currentProcessId()), size->value,
                                    true);
                msgGetParameters request{};
                request.selector = selGetParameters;
                writeNameField(request.bufferName, get.currentName());
                EXPECT_EQ(plugin.sendRequestAwaitResponse<msgGetParametersResponse>(request)->value, 0);
                bool ok = false;
                const ParameterMap back = decodeParameterBlock(get.data(), std::size_t(get.size()), &ok);
                EXPECT_TRUE(ok);
                EXPECT_EQ(back.value(keys::FilterMode), setting.value(keys::FilterMode));
                EXPECT_EQ(back.value(fourCC("NLnl")).toInt(), 1);

                plugin.sendMessage(msgExit());
                EXPECT_EQ(run.finish(10000), 0) << run.errors.toStdString();
            }
            // Once both sides have let go, nothing of the run is left.
            EXPECT_EQ(linkObjectsOfKey(key), std::set<std::string>());
        }
    }
}

namespace {

std::shared_ptr<VTImageBuffer> testImage(int width, int height) {
    auto image = std::make_shared<VTImageBuffer>(Rect(0, 0, width, height), 1, 4);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            uchar* p = image->pixelAddress(x, y);
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(x ^ y);
            p[3] = 255;
        }
    return image;
}

std::int64_t serverModeMsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

} // namespace

TEST_F(ServerModeTest, ExitDeadlineEndsTheRunUnlessContactCancelsIt) {
    // A deadline alone: the program ends in order, status 0, after its seconds,
    // and leaves nothing behind.
    std::string key;
    {
        ServerRun run(dir.path());
        key = run.key;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.ping());
        const auto t = std::chrono::steady_clock::now();
        run.plugin.sendMessage(msgSetExitDeadline{selSetExitDeadline, 2});
        EXPECT_EQ(run.finish(6000), 0);
        EXPECT_GE(serverModeMsSince(t), 1900);
        EXPECT_LE(serverModeMsSince(t), 4000);
    }
    EXPECT_EQ(linkObjectsOfKey(key), std::set<std::string>());
    // A request after it, or a second deadline, leaves the program running.
    for (const bool twice : {false, true}) {
        ServerRun run(dir.path());
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.ping());
        run.plugin.sendMessage(msgSetExitDeadline{selSetExitDeadline, 2});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (twice)
            run.plugin.sendMessage(msgSetExitDeadline{selSetExitDeadline, 2});
        else
            EXPECT_TRUE(run.ping());
        EXPECT_FALSE(run.process.waitForFinished(3500)) << (twice ? "two deadlines" : "a ping");
        EXPECT_TRUE(run.ping());
        run.plugin.sendMessage(msgExit());
        EXPECT_EQ(run.finish(10000), 0);
    }
}

TEST_F(ServerModeTest, ShowUIWithoutADisplayOrWithoutTheImageIsCancelled) {
    for (const int status : {0, -1}) {
        ServerRun run(dir.path());
        ASSERT_TRUE(run.started);
        auto& plugin = run.plugin;
        plugin.image = testImage(64, 48);
        plugin.inputStatus = status;
        plugin.sendMessage(msgHostInfo{selHostInfo, {}, {}});
        plugin.sendMessage(imageInfo(*plugin.image, false));
        plugin.sendMessage(msgShowUI());
        EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 0; }, 10000)) << status;
        EXPECT_EQ(plugin.inputTiles, 1);
        plugin.sendMessage(msgShowUI());
        EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 1; }, 10000)) << status;
        plugin.sendMessage(msgExit());
        EXPECT_EQ(run.finish(10000), 0);
        EXPECT_TRUE(run.errors.contains(status == 0 ? "No display to show the filter window on"
                                                    : "could not be read"))
            << run.errors.toStdString();
    }
}

// The plug-in in a child process that dies at a chosen moment; the program
// must notice and end within seconds.
TEST_F(ServerModeTest, ProgramEndsSoonAfterThePlugInIsKilled) {
    // Orphaned programs come back to us, so that we can wait for them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // With a display (ctest -L xvfb) also with the filter window open, where nobody may be
    // left to answer a box; and a SIGTERM to the program while its plug-in lives.
    enum Moment { Idle, MidFetch, MidRender, QueueFull, WindowOpen, Terminated };
    std::vector<Moment> moments = {Idle, MidFetch, MidRender, QueueFull, Terminated};
    // (This process itself runs off screen whatever its environment says.)
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsSet("LUSTRANE_LINK_WINDOW");
    if (display)
        moments = {WindowOpen, Terminated};
    const ParameterMap setting = brickWallSetting();
    const std::vector<std::uint8_t> block = encodeParameterBlock(setting);
    const QByteArray program = QByteArray(LUSTRANE_PROGRAM);
    const QByteArray home = dir.path().toLocal8Bit();
    for (const Moment moment : moments) {
        SCOPED_TRACE(int(moment));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            const std::string key = freshKey();
            // Owned apart, so that a plug-in that outlives the program can close its channel
            // before _exit.
            auto owned = std::make_unique<ScriptedPlugin>(key, getpid());
            ScriptedPlugin& plugin = *owned;
            const int app = linktest::startServerAsHost(program.toStdString(), key, home.toStdString(),
                                                        display ? "xcb" : "offscreen");
            if (app <= 0 || !plugin.connectTo(app))
                _exit(2);
            try {
                plugin.sendRequestAwaitResponse<msgPingResponse>(msgPing());
                // The program is up and serving: now the parent may wait for it.
                const int keyNumber = std::stoi(key);
                if (write(pipeFds[1], &app, sizeof app) != sizeof app ||
                    write(pipeFds[1], &keyNumber, sizeof keyNumber) != sizeof keyNumber)
                    _exit(2);
                plugin.image = testImage(1200, 700);
                plugin.output = std::make_shared<VTImageBuffer>(plugin.image->bounds, 1, 4);
                if (moment != QueueFull)
                    plugin.sendMessage(imageInfo(*plugin.image, false));
                if (moment == QueueFull) {
                    // Without an image each ShowUI is cancelled on the program's
                    // queue, which nobody reads now: it fills, and the program waits to post.
                    for (int i = 0; i < MessageQueue::kCapacity + 4; ++i)
                        plugin.sendMessage(msgShowUI());
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    raise(SIGKILL);
                }
                if (moment == WindowOpen) {
                    plugin.sendMessage(msgShowUI());
                    // Serve the window's tiles until it has had time to come up, then die.
                    plugin.serveUntil([] { return false; }, 3000);
                    raise(SIGKILL);
                }
                if (moment == MidFetch) {
                    plugin.sendMessage(msgShowUI());
                    // Let the first tile request arrive, then die without answering.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    raise(SIGKILL);
                }
                if (moment == MidRender) {
                    IPCMemoryBuffer params("SetParams", std::to_string(getpid()), int(block.size()), true);
                    std::memcpy(params.data(), block.data(), block.size());
                    msgSetParameters m{};
                    m.selector = selSetParameters;
                    writeNameField(m.bufferName, params.currentName());
                    plugin.sendRequestAwaitResponse<msgSetParametersResponse>(m);
                    plugin.sendMessage(msgRender());
                    plugin.serveUntil([&] { return plugin.writes > 0; }, 30000);
                    raise(SIGKILL);
                }
            } catch (...) {
                _exit(3);
            }
            if (moment == Terminated) {
                // The program is our child: its status becomes ours, for the test to read.
                int st = 0;
                waitpid(app, &st, 0);
                owned.reset();
                _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 255);
            }
            pause();
            _exit(0);
        }
        close(pipeFds[1]);
        int app = 0;
        int keyNumber = 0;
        ASSERT_EQ(read(pipeFds[0], &app, sizeof app), ssize_t(sizeof app));
        ASSERT_EQ(read(pipeFds[0], &keyNumber, sizeof keyNumber), ssize_t(sizeof keyNumber));
        close(pipeFds[0]);
        if (moment == Idle || moment == Terminated)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        if (moment == Terminated) {
            kill(app, SIGTERM);
        } else {
            // With the window the plug-in serves it for a while and then dies by itself.
            if (moment != WindowOpen)
                kill(child, SIGKILL); // a child that already killed itself is simply reaped
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status)) << "the plug-in left early: " << WEXITSTATUS(status);
        }
        const auto t = std::chrono::steady_clock::now();
        bool ended = false;
        const pid_t waited = moment == Terminated ? child : app;
        while (serverModeMsSince(t) < 10000 && !ended) {
            ended = waitpid(waited, &status, WNOHANG) == waited;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(ended) << "the program outlived its plug-in or the signal";
        const int expected = moment == Terminated ? 128 + SIGTERM : 1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected)
            << "ended by signal or status " << status;
        if (!ended) {
            kill(app, SIGKILL);
            waitpid(app, nullptr, 0);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        EXPECT_LT(serverModeMsSince(t), 5000);
        // Both holders are gone, and so is everything of the run.
        EXPECT_EQ(linkObjectsOfKey(std::to_string(keyNumber)), std::set<std::string>());
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The host dies in the middle of the tile fetches, again and again: at another tile each
// time, before or after its answer, and its own parent either reaps it at once or leaves it
// a zombie (as an editor does with a plug-in program it has not waited for yet). Each time
// the program says so once and ends with status 1, and nothing of the run's channel stays.
TEST_F(ServerModeTest, HostKilledDuringTileFetchesLeavesNothingReapedOrNot) {
    // The program, orphaned by its host's death, comes back to us to wait for.
    struct Reaper {
        Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } reaper;
    const std::string program = LUSTRANE_PROGRAM;
    const std::string home = dir.path().toStdString();
    // 1500 × 1000 in six tiles of 500: the host dies at one of the first four, before
    // or after its answer, reaped and unreaped.
    constexpr int kRounds = 8;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        // Bounded in time too: a slow machine runs fewer rounds, never fewer than both kinds twice.
        if (round >= 4 && serverModeMsSince(start) > 10000)
            break;
        const bool reaped = round % 2 == 0;
        const int dieAt = 1 + round / 2;
        const bool afterAnswer = (round / 2) % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (reaped ? " reaped" : " unreaped") + ", tile " +
                     std::to_string(dieAt) + (afterAnswer ? " answered" : " unanswered"));
        const std::string errorsPath = home + "/errors-" + std::to_string(round) + ".txt";
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t parent = fork();
        if (parent == 0) {
            // The host's parent; should the test itself die, nothing of it waits on.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const pid_t host = fork();
            if (host == 0) {
                close(report[0]);
                const std::string key = freshKey();
                ScriptedPlugin plugin(key, getpid());
                const int app = linktest::startServerAsHost(program, key, home, "offscreen", errorsPath);
                if (app <= 0 || !plugin.connectTo(app))
                    _exit(2);
                try {
                    plugin.sendRequestAwaitResponse<msgPingResponse>(msgPing());
                    const int facts[3] = {getpid(), app, std::stoi(key)};
                    if (write(report[1], facts, sizeof facts) != ssize_t(sizeof facts))
                        _exit(2);
                    plugin.image = testImage(1500, 1000);
                    plugin.inputTileHook = [&](int tile, bool answered) {
                        if (tile == dieAt && answered == afterAnswer)
                            raise(SIGKILL);
                    };
                    plugin.sendMessage(imageInfo(*plugin.image, false));
                    plugin.sendMessage(msgShowUI());
                    plugin.serveUntil([] { return false; }, 20000);
                } catch (...) {
                    _exit(3);
                }
                _exit(4);
            }
            close(report[0]);
            close(report[1]);
            if (host > 0 && reaped)
                waitpid(host, nullptr, 0);
            for (;;)
                pause();
        }
        ASSERT_GT(parent, 0);
        close(report[1]);
        int facts[3] = {0, 0, 0};
        const bool reported = read(report[0], facts, sizeof facts) == ssize_t(sizeof facts);
        close(report[0]);
        const pid_t host = facts[0];
        const pid_t app = facts[1];
        const std::string key = std::to_string(facts[2]);
        int status = 0;
        bool ended = false;
        const auto t = std::chrono::steady_clock::now();
        // The program is the host's child until the host dies; then it is ours.
        while (reported && !ended && serverModeMsSince(t) < 15000) {
            ended = waitpid(app, &status, WNOHANG) == app;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const char hostState = host > 0 ? processState(host) : 0;
        const std::set<std::string> left = reported ? linkObjectsOfKey(key) : std::set<std::string>();
        if (reported && !ended) {
            kill(app, SIGKILL);
            waitpid(app, nullptr, 0);
        }
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        // An orphaned zombie comes to us.
        if (host > 0)
            waitpid(host, nullptr, 0);
        ASSERT_TRUE(reported) << "the host could not start the program";
        ASSERT_TRUE(ended) << "the program outlived its host";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(hostState, reaped ? 0 : 'Z') << "the host's state when the program had ended";
        EXPECT_TRUE(left.empty()) << left.size() << " objects of the run left, such as "
                                  << (left.empty() ? std::string() : *left.begin());
        QFile errorsFile(QString::fromStdString(errorsPath));
        ASSERT_TRUE(errorsFile.open(QIODevice::ReadOnly));
        const QString said = QString::fromLocal8Bit(errorsFile.readAll());
        EXPECT_EQ(said.count("An unexpected error has occurred.  The filter will now exit."), 1)
            << said.toStdString();
        EXPECT_FALSE(said.contains("general error")) << said.toStdString();
    }
}

// A peer that sends what no plug-in of ours would: each record gets the error
// answer where it has one, and the program goes on serving.
TEST_F(ServerModeTest, HostilePeerRecordsAreRefusedAndTheProgramGoesOn) {
    ServerRun run(dir.path());
    ASSERT_TRUE(run.started);
    auto& plugin = run.plugin;
    const std::string pid = std::to_string(platform::currentProcessId());
    ParameterMap setting;
    setting.insert(keys::FilterMode, 7);
    const std::vector<std::uint8_t> block = encodeParameterBlock(setting);

    auto setParametersNamed = [&](const char* field32) {
        msgSetParameters m{};
        m.selector = selSetParameters;
        std::memcpy(m.bufferName, field32, kNameFieldSize);
        return plugin.sendRequestAwaitResponse<msgSetParametersResponse>(m)->value;
    };
    auto nameField = [](const std::string& name) {
        std::string f(kNameFieldSize, '\0');
        std::memcpy(&f[0], name.data(), std::min(name.size(), kNameFieldSize));
        return f;
    };

    // Parameters before any image: refused, the filter's map left alone.
    IPCMemoryBuffer good("SetParams", pid, int(block.size()), true);
    std::memcpy(good.data(), block.data(), block.size());
    EXPECT_EQ(setParametersNamed(nameField(good.currentName()).data()), -1);

    // Images the program cannot hold are refused; parameters still find none.
    auto image = testImage(16, 16);
    msgImageInfo deep = imageInfo(*image, false);
    deep.bytesPerChannel = 4;
    plugin.sendMessage(deep);
    msgImageInfo huge = imageInfo(*image, false);
    huge.imageBounds = WireRect{-2147483647 - 1, 2147483647, 0, 2147483647};
    plugin.sendMessage(huge);
    EXPECT_EQ(setParametersNamed(nameField(good.currentName()).data()), -1);
    plugin.sendMessage(imageInfo(*image, false));

    // Records without a handler, and one longer than it says, do not stop the serving.
    for (std::int32_t selector : {99, 26, -1})
        plugin.sendMessage(msgBase{selector});
    EXPECT_TRUE(run.ping());

    // Buffer names: cut at 32 bytes with no zero, another process's, the wrong tag, missing, a path.
    const std::string full32(32, 'S');
    IPCMemoryBuffer other("SetParams", std::to_string(platform::currentProcessId() + 1), int(block.size()),
                          true);
    std::memcpy(other.data(), block.data(), block.size());
    IPCMemoryBuffer wrongTag("GetParams", pid, int(block.size()), true);
    std::memcpy(wrongTag.data(), block.data(), block.size());
    for (const std::string& field :
         {std::string(full32), nameField("SetParams" + pid + ".0123456789012345678901"),
          nameField(other.currentName()), nameField(wrongTag.currentName()),
          nameField("SetParams" + pid + ".99"), nameField("../SetParams" + pid)})
        EXPECT_EQ(setParametersNamed(field.data()), -1) << field.c_str();

    // A size word larger than the block, a block running past its end.
    // (Each buffer under a name of its own: a held name comes back as it is.)
    IPCMemoryBuffer liar("SetParams", pid + ".1", int(block.size()), false);
    std::memcpy(liar.data(), block.data(), block.size());
    const std::int32_t lie = int(block.size()) + 100000;
    std::memcpy(liar.data() - 4, &lie, 4);
    EXPECT_EQ(setParametersNamed(nameField(liar.currentName()).data()), -1);
    IPCMemoryBuffer cut("SetParams", pid + ".2", int(block.size()) - 2, false);
    std::memcpy(cut.data(), block.data(), block.size() - 2);
    EXPECT_EQ(setParametersNamed(nameField(cut.currentName()).data()), -1);

    // The good buffer still works, and a "GetParams" too small for the answer gets a failure.
    EXPECT_EQ(setParametersNamed(nameField(good.currentName()).data()), 0);
    IPCMemoryBuffer small("GetParams", pid, 4, true);
    std::memset(small.data(), 0x5a, 4);
    msgGetParameters get{};
    get.selector = selGetParameters;
    writeNameField(get.bufferName, small.currentName());
    EXPECT_EQ(plugin.sendRequestAwaitResponse<msgGetParametersResponse>(get)->value, -1);
    EXPECT_EQ(small.data()[0], 0x5a) << "nothing written";
    writeNameField(get.bufferName, "GetParams" + std::to_string(platform::currentProcessId() + 1) + ".0");
    EXPECT_EQ(plugin.sendRequestAwaitResponse<msgGetParametersResponse>(get)->value, -1);

    // The same image announced again, larger, after its pixels were fetched: fetched anew.
    plugin.image = image;
    plugin.sendMessage(msgShowUI());
    EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 0; }, 10000));
    plugin.image = testImage(640, 480);
    plugin.sendMessage(imageInfo(*plugin.image, false));
    plugin.sendMessage(msgShowUI());
    EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 1; }, 10000));
    EXPECT_EQ(plugin.inputTiles, 1 + 2);

    EXPECT_TRUE(run.ping());
    plugin.sendMessage(msgExit());
    EXPECT_EQ(run.finish(10000), 0) << run.errors.toStdString();
}

TEST_F(ServerModeTest, AnInputBlockShrunkByThePeerFailsTheReadAndIsRemoved) {
    ServerRun run(dir.path());
    ASSERT_TRUE(run.started);
    auto& plugin = run.plugin;
    plugin.image = testImage(64, 48);
    plugin.shrinkInputBlock = true;
    plugin.sendMessage(imageInfo(*plugin.image, false));
    plugin.sendMessage(msgShowUI());
    EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 0 || plugin.inputTiles > 0; }, 10000));
    // Still serving: no SIGBUS on the cut block.
    EXPECT_TRUE(run.ping());
    EXPECT_GE(plugin.inputTiles, 1);
    plugin.sendMessage(msgExit());
    EXPECT_EQ(run.finish(10000), 0) << run.errors.toStdString();
    std::set<std::string> left;
    for (const std::string& name : linkObjectsOfKey(run.key))
        if (name.rfind("In", 0) == 0)
            left.insert(name);
    EXPECT_TRUE(left.empty()) << *left.begin();
}

TEST_F(ServerModeTest, TwoPlugInsAtOnceBothComplete) {
    ServerRun first(dir.path());
    ServerRun second(dir.path());
    ASSERT_TRUE(first.started && second.started);
    ASSERT_NE(first.key, second.key);
    ParameterMap setting;
    setting.insert(keys::FilterMode, 7);
    for (ServerRun* run : {&first, &second}) {
        EXPECT_TRUE(run->ping());
        run->plugin.image = testImage(700, 300);
        run->plugin.sendMessage(imageInfo(*run->plugin.image, false));
    }
    // Interleaved: each program serves its own plug-in only.
    EXPECT_EQ(first.setParameters(setting), 0);
    EXPECT_EQ(second.setParameters(setting), 0);
    for (ServerRun* run : {&first, &second}) {
        run->plugin.sendMessage(msgShowUI());
        auto& plugin = run->plugin;
        EXPECT_TRUE(plugin.serveUntil([&] { return plugin.cancelCount > 0; }, 10000));
        EXPECT_EQ(plugin.inputTiles, 2);
    }
    for (ServerRun* run : {&first, &second}) {
        run->plugin.sendMessage(msgExit());
        EXPECT_EQ(run->finish(10000), 0);
    }
}
