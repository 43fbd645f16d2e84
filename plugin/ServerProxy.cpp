/*
 * Finds and starts the filter application as a separate process, talks to it over message queues,
 * and serves its requests until it is done or gone. Queue names are built from a channel key and a
 * process id, so both ends must hold the same key: connect() draws one and passes it on the
 * command line, while connectLaminor() takes one over. Both open the own channel, ping, and only
 * then open the peer's channel. After that the serving loops poll for requests and, after a
 * silence, test whether the peer still lives; they throw if it does not.
 */
#include "plugin/FilterGlobals.h"
#include "plugin/PluginHost.h"
#include "plugin/WaitingDialog.h"

#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "platform/Process.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lustrane::plugin {

using namespace link;

namespace {

// dladdr maps the address of a function in this library back to the file it was loaded from.
// "/opt/x/p.so" yields "/opt/x"; a name without a slash, or a file directly under the root, yields
// an empty string, which locateFilterApplicationFrom takes as "no folder".
std::string folderOfThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&locateFilterApplication), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return path.substr(0, slash);
}

// Absolute, a regular file, executable by us.
bool isStartableProgram(const std::string& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// From the steady clock, so that a change of the system time can neither fake nor hide a silence.
// Only the difference of two readings has a meaning.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string drawChannelKey() {
    // From the system's random source and 31 bits wide: another local user
    // who sees our process id in ps can neither guess the key nor squat on
    // every name it could take.
    static std::random_device source;
    return std::to_string(std::uniform_int_distribution<std::int32_t>(0, kMaxChannelKey)(source));
}

// Accepts only the form drawChannelKey() produces: "0" passes, "007" and "-1" do not. The limit of
// ten digits also keeps stoll within 64 bits, so it cannot throw here.
bool isChannelKey(const std::string& text) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return std::stoll(text) <= kMaxChannelKey;
}

bool isWaitingApplication(std::int32_t pid) {
    if (pid <= 0)
        return false;
    auto handle = platform::ProcessHandle::open(pid);
    if (!handle || !handle->isAlive())
        return false;
    char running[PATH_MAX];
    char expected[PATH_MAX];
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminator; one byte is held back for the zero set below.
    const ssize_t n = ::readlink(exe.c_str(), running, sizeof running - 1);
    if (n <= 0)
        return false;
    running[n] = 0;
    const std::string located = locateFilterApplication();
    // The exe link already names the real file, so the located path must go through realpath
    // before the two can be compared as strings.
    return !located.empty() && ::realpath(located.c_str(), expected) && std::string(running) == expected;
}

std::string locateFilterApplication() {
    return locateFilterApplicationFrom(folderOfThisLibrary());
}

// The first source that gives something wins: the link beside the library, then the first line of
// the configuration file, then the environment. A path from the last two is returned as it stands,
// so a caller must test it before use, as launchFilterApplication does.
std::string locateFilterApplicationFrom(const std::string& folder) {
    if (!folder.empty()) {
        const std::string link = folder + "/Vantroke Lustrane 7.lnk";
        char resolved[PATH_MAX];
        if (::realpath(link.c_str(), resolved))
            return resolved;
        std::ifstream conf(folder + "/lustrane7.conf");
        std::string line;
        if (conf && std::getline(conf, line) && !line.empty())
            return line;
    }
    if (const char* env = std::getenv("LUSTRANE_SERVER_PATH"))
        return env;
    return {};
}

ServerProxy::ServerProxy() {
    m_channelKey = drawChannelKey();
}

// Waits 50 times 10 ms, half a second at most. connectLaminor() does not set m_launched, so a
// process that was merely joined is not waited for.
ServerProxy::~ServerProxy() {
    // The application we started is our child: give it a moment to end after
    // its exit message, so that it is reaped and leaves no zombie in the host.
    if (m_peerProcess && m_launched)
        for (int i = 0; i < 50 && m_peerProcess->isAlive(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Starts the application with our key and process id, from which it can form our queue names. An
// unsuitable path leaves child at -1, so it ends in the same exception as a failed start; the text
// gathered so far becomes its message.
void ServerProxy::launchFilterApplication() {
    std::ostringstream text;
    const std::string key = m_channelKey;
    const std::string pid = std::to_string(platform::currentProcessId());
    text << " -server:" << key << " -clientpid:" << pid;
    const std::string path = locateFilterApplication();
    int child = -1;
    if (isStartableProgram(path))
        child = platform::spawnProcess(path, {"-server:" + key, "-clientpid:" + pid});
    if (child <= 0) {
        text << " Unable to launch server at " << path << "\nError : " << (child <= 0 ? 2 : 0);
        throw std::runtime_error(text.str());
    }
    m_peerProcessId = child;
    m_peerProcess = platform::ProcessHandle::open(child);
    m_launched = true;
}

// Retries only the creation of the own channel: with kChannelKeyAttempts at 3 there would be four
// tries, the last one passing its exception on.
void ServerProxy::connect() {
    const std::int32_t self = platform::currentProcessId();
    // A name someone already holds (a squatter, or a stale run) costs a fresh key, not the run.
    for (int attempt = 0;; ++attempt) {
        try {
            m_ownChannel = std::make_shared<ProxyChannel>(requestQueueName(m_channelKey, self),
                                                          responseQueueName(m_channelKey, self), true);
            break;
        } catch (const std::exception&) {
            if (attempt >= kChannelKeyAttempts)
                throw;
            m_channelKey = drawChannelKey();
        }
    }
    // Must follow the loop, since the key on the command line has to be the one that finally
    // worked. The launch also sets m_peerProcessId, which the peer channel's names need.
    launchFilterApplication();
    ping();
    m_peerChannel = std::make_shared<ProxyChannel>(requestQueueName(m_channelKey, m_peerProcessId),
                                                   responseQueueName(m_channelKey, m_peerProcessId), false);
}

// Joins an application that already runs. The key is given from outside, so a failure here cannot
// be answered by drawing another one as in connect().
bool ServerProxy::connectLaminor(const std::string& key, std::int32_t applicationPid) {
    const std::int32_t self = platform::currentProcessId();
    m_channelKey = key;
    m_peerProcessId = applicationPid;
    m_ownChannel =
        std::make_shared<ProxyChannel>(requestQueueName(key, self), responseQueueName(key, self), false);
    ping();
    m_peerChannel = std::make_shared<ProxyChannel>(requestQueueName(key, applicationPid),
                                                   responseQueueName(key, applicationPid), false);
    return true;
}

// Blocks until the answer arrives and drops its content; only the fact that the peer answered
// counts.
void ServerProxy::ping() {
    sendRequestAwaitResponse<msgPingResponse>(msgPing());
}

bool ServerProxy::pollOneRequest(std::uint32_t timeoutMs) {
    return processMessage(timeoutMs);
}

// Times are whole seconds, so "more than 2" means a difference of 3: contact at 10.9 reads as 10,
// and the test passes from 13.0 on, after 2.1 real seconds. A peer found alive starts the count
// anew.
void ServerProxy::serveRequestsUntilDone() {
    std::int64_t lastContact = nowSeconds();
    m_running = true;
    while (m_running) {
        if (pollOneRequest(250)) {
            lastContact = nowSeconds();
        } else if (nowSeconds() - lastContact > 2) {
            lastContact = nowSeconds();
            if (!isRemoteAlive()) {
                forgetDeadPeer();
                throw std::runtime_error("The remote process is not running.");
            }
        }
    }
}

void ServerProxy::runWaitingDialog(std::intptr_t parentWindow) {
    const std::unique_ptr<WaitingDialog> dialog = WaitingDialog::open(
        static_cast<unsigned long>(parentWindow), waitingDialogText(nullptr, hostApplicationName()), true,
        waitingDialogText("en", hostApplicationName()));
    if (!dialog) {
        serveWithoutDialog();
        return;
    }
    // endWaitingDialog() reaches the dialog through this plain pointer while run() is still on the
    // stack. The guard below is declared after the dialog and so is destroyed first, which clears
    // the pointer before the dialog goes.
    m_dialog = dialog.get();
    m_dialogOpen = true;
    // The dialog goes on every way out, a handler's exception included.
    struct Closed {
        ServerProxy& proxy;
        ~Closed() {
            proxy.m_dialog = nullptr;
            proxy.m_dialogOpen = false;
        }
    } closed{*this};
    const WaitingDialog::Hooks hooks{[this] { return pollOneRequest(250); },
                                     [this] { return isRemoteAlive(); },
                                     [this] { bringApplicationToFront(); }, peerProcessId()};
    // Enter and end() both simply return to the caller; only a dead peer becomes an exception.
    if (dialog->run(hooks) == WaitingDialog::End::Died) {
        forgetDeadPeer();
        throw std::runtime_error("The remote process is not running.");
    }
}

// Stands in for the dialog when none can be shown. endWaitingDialog() ends the loop by clearing
// m_dialogOpen, normally from a request served in the poll.
void ServerProxy::serveWithoutDialog() {
    m_dialogOpen = true;
    std::int64_t lastContact = nowSeconds();
    while (m_dialogOpen) {
        try {
            if (pollOneRequest(10)) {
                lastContact = nowSeconds();
            } else if (nowSeconds() - lastContact >= 2) {
                lastContact = nowSeconds();
                if (!isRemoteAlive()) {
                    forgetDeadPeer();
                    throw std::runtime_error("The remote process is not running.");
                }
            }
        } catch (...) {
            m_dialogOpen = false;
            throw;
        }
    }
}

// Serves both ways of waiting: the flag stops serveWithoutDialog(), end() stops the dialog's
// run(). Neither stops at once; each loop looks at its flag after the current poll returns.
void ServerProxy::endWaitingDialog() {
    m_dialogOpen = false;
    if (m_dialog)
        m_dialog->end();
}

void ServerProxy::bringApplicationToFront() {
    // Only a wish, sent on every focus of the waiting dialog: one the application
    // has not read yet stands for the next, and a busy application must not
    // break the link by a full queue.
    const msgBringToFront request;
    postWithoutWaiting(&request, sizeof request);
}

void ServerProxy::sendExitDeadline() {
    // There is no own channel before connect() or connectLaminor() has made one.
    if (m_ownChannel)
        m_ownChannel->setCreator(false);
    sendMessage(msgSetExitDeadline{selSetExitDeadline, 600});
}

void ServerProxy::sendExit() {
    sendMessage(msgExit());
}

} // namespace lustrane::plugin
