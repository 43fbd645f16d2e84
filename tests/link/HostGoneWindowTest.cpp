#include "LinkTestSupport.h"
#include "ScriptedPlugin.h"

#include "app/SingleInstanceHandOver.h"
#include "filter/ProductNames.h"
#include "link/HostGoneBox.h"
#include "platform/NamedSharedMemory.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane;
using namespace lustrane::link;
using linktest::linkObjectsOfKey;
using linktest::ScriptedPlugin;
using linktest::shmEntriesContaining;

namespace {

using Steady = std::chrono::steady_clock;
using linktest::elapsedMs;

// The first visible window whose title matches the pattern, or "".
std::string visibleWindow(const std::string& titlePattern) {
    const std::string command = "xdotool search --onlyvisible --name '" + titlePattern + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[64];
        if (fgets(line, sizeof line, p))
            out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

template <class P> bool waitUntil(P done, int ms) {
    const auto t = Steady::now();
    while (!done() && elapsedMs(t) < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

msgImageInfo goneImageInfo(const VTImageBuffer& image) {
    msgImageInfo m{};
    m.selector = selImageInfo;
    m.imageID = 1;
    m.bytesPerChannel = 1;
    const char16_t name[] = u"gone";
    std::memcpy(m.documentName, name, sizeof name);
    const WireRect r{image.bounds.left, image.bounds.right, image.bounds.top, image.bounds.bottom};
    m.imageBounds = m.documentBounds = m.maskBounds = r;
    m.colourChannels = 3;
    m.hasAlpha = true;
    return m;
}

std::shared_ptr<VTImageBuffer> gonePicture() {
    auto image = std::make_shared<VTImageBuffer>(Rect(0, 0, 400, 300), 1, 4);
    for (std::int32_t y = 0; y < 300; ++y)
        for (std::int32_t x = 0; x < 400; ++x) {
            uchar* p = image->pixelAddress(x, y);
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(x ^ y);
            p[3] = 255;
        }
    return image;
}

} // namespace

// The plug-in dies with the filter window open, under a display of the test's own: the box
// says so over the window; nobody answers and it goes by itself, or someone presses Return;
// either way the program ends with status 1 well within five seconds and leaves nothing of
// the run in shared memory.
TEST(HostGoneWindowTest, TheBoxSaysItAndTheProgramEndsAnsweredOrNot) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("LUSTRANE_HOST_GONE_WINDOW"))
        GTEST_SKIP() << "runs under a display of its own (ctest -L xvfb)";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    // The program, orphaned by the plug-in's death, comes back to us to wait for.
    struct Reaper {
        Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } reaper;
    const std::string handOver = platform::NamedSharedMemory::posixName(
        SingleInstanceHandOver::blockName(ProductNames::applicationTitle(), getuid(),
                                          SingleInstanceHandOver::currentDisplay())
            .toStdString());
    // Another program on a display of this number may have left one before; none may come.
    const std::set<std::string> handOverBefore = shmEntriesContaining(handOver);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string home = folder.path().toStdString();
    // A client of the test's own for the whole test: the X server resets when its last client
    // leaves, and a program starting just then could not connect.
    struct Keeper {
        pid_t pid = fork();
        ~Keeper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } keeper;
    if (keeper.pid == 0) {
        execlp("xdotool", "xdotool", "search", "--sync", "--name", "^no window is named so$", nullptr);
        _exit(127);
    }
    ASSERT_GT(keeper.pid, 0);
    const std::string errorsPath = home + "/stderr.txt";
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        int report[2], go[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            close(go[1]);
            const std::string key = linktest::uniqueKey();
            ScriptedPlugin plugin(key, getpid());
            // The program's standard error, for the test to read.
            const int app = linktest::startServerAsHost(LUSTRANE_PROGRAM, key, home, "xcb", errorsPath);
            if (app <= 0 || !plugin.connectTo(app))
                _exit(2);
            try {
                plugin.sendRequestAwaitResponse<msgPingResponse>(msgPing());
                const int keyNumber = std::stoi(key);
                if (write(report[1], &app, sizeof app) != sizeof app ||
                    write(report[1], &keyNumber, sizeof keyNumber) != sizeof keyNumber)
                    _exit(2);
                plugin.image = gonePicture();
                plugin.output = std::make_shared<VTImageBuffer>(plugin.image->bounds, 1, 4);
                plugin.sendMessage(goneImageInfo(*plugin.image));
                plugin.sendMessage(msgShowUI());
                // Serve the window until the test has seen it, then die as a crashing host does.
                pollfd told{go[0], POLLIN, 0};
                plugin.serveUntil([&] { return poll(&told, 1, 0) > 0; }, 120000);
            } catch (...) {
                _exit(3);
            }
            raise(SIGKILL);
        }
        close(report[1]);
        close(go[0]);
        // What the program said on standard error so far.
        const auto programErrors = [&] {
            QFile file(QString::fromStdString(errorsPath));
            return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
        };
        int app = 0, keyNumber = 0;
        const bool reported = read(report[0], &app, sizeof app) == ssize_t(sizeof app) &&
                              read(report[0], &keyNumber, sizeof keyNumber) == ssize_t(sizeof keyNumber);
        close(report[0]);
        if (!reported) {
            int st = 0;
            waitpid(child, &st, 0);
            FAIL() << "the plug-in could not start the program (" << st
                   << "): " << programErrors().toStdString();
        }
        const bool windowShown = waitUntil([] { return !visibleWindow("^Lustrane 7").empty(); }, 90000);
        EXPECT_TRUE(windowShown) << "the filter window never came up: " << programErrors().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(visibleWindow("^Lustrane$"), "") << "a box before the host's death";
        const char byte = 1;
        const auto toldToDie = Steady::now();
        EXPECT_EQ(write(go[1], &byte, 1), 1);
        close(go[1]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the plug-in left early: " << WEXITSTATUS(status);
        const auto died = Steady::now();

        std::string box;
        waitUntil([&] { return !(box = visibleWindow("^Lustrane$")).empty(); }, 3000);
        EXPECT_FALSE(box.empty()) << "no box titled with the product's name";
        if (answered && !box.empty()) {
            const std::string press = "xdotool windowfocus --sync " + box + " key --clearmodifiers Return";
            EXPECT_EQ(std::system(press.c_str()), 0) << press;
        }

        bool ended = false;
        while (elapsedMs(died) < 10000 && !ended) {
            ended = waitpid(app, &status, WNOHANG) == app;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const long endedMs = elapsedMs(died);
        if (!ended) {
            kill(app, SIGKILL);
            waitpid(app, nullptr, 0);
        }
        ASSERT_TRUE(ended) << "the program outlived its host";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_LT(endedMs, 5000);
        // The box comes after the host's death, so it cannot go by itself before this long after
        // the host was told to die.
        const long sinceTold = elapsedMs(toldToDie);
        if (answered) {
            EXPECT_LT(sinceTold, kHostGoneBoxMs - 300) << "Return closes the box and the program ends";
        } else {
            EXPECT_GE(sinceTold, kHostGoneBoxMs) << "the box stayed for its seconds";
        }
        // The text once, and no failure on the way out.
        const QString said = programErrors();
        EXPECT_EQ(said.count("An unexpected error has occurred.  The filter will now exit."), 1)
            << said.toStdString();
        EXPECT_FALSE(said.contains("general error")) << said.toStdString();
        EXPECT_FALSE(said.contains("QPainter")) << "nothing thrown through a paint: " << said.toStdString();
        // An answer ends the run in order, long before the watch's last resort would (a box
        // left alone ends it in order too, but on a loaded machine the last resort may be first).
        if (answered) {
            EXPECT_FALSE(said.contains("the filter ends")) << said.toStdString();
        }
        EXPECT_EQ(linkObjectsOfKey(std::to_string(keyNumber)), std::set<std::string>());
        EXPECT_EQ(shmEntriesContaining(handOver), handOverBefore) << "a hand-over block of this display";
    }
}
