/*
 * Runs one process's end of the link. Requests go out on the own channel, where their answers
 * return; the peer's requests arrive on the peer's channel through processMessage, which
 * dispatches them by selector, and sendResponse answers there. Waits are cut into slices with a
 * liveness test between them, and a dead peer leads to forgetDeadPeer, which drops its channel
 * once and removes abandoned objects. The flag m_broken is shared by these paths: once set, new
 * sends throw at their start.
 */
#include "link/transport/ProxyBase.h"

#include "link/transport/LinkNames.h"
#include "platform/NamedSharedMemory.h"
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace lustrane::link {

namespace {

// Function-local statics are built on first use, so linkDebug works even when called during the
// start-up of another translation unit.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}

constexpr std::uint32_t kPostTimeoutMs = 10000;
// A full queue is waited on in slices with a liveness test between them: a
// peer that died with our queue full is noticed within a slice, not at the end.
constexpr std::uint32_t kPostSliceMs = 250;
// Spacing of the diagnostic notes during a long wait for an answer; it does not end the wait.
constexpr std::uint32_t kNotRespondingNoteMs = 60000;

} // namespace

void setLinkDebugOutput(std::function<void(const std::string&)> s) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(s);
}

void linkDebug(const std::string& text) {
    // Held while the sink runs, which keeps lines from several threads apart. The mutex is not
    // recursive, so a sink must not call linkDebug or setLinkDebugOutput.
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sink())
        sink()(text);
    else if (std::getenv("LUSTRANE_DEBUG"))
        std::fprintf(stderr, "%s\n", text.c_str());
}

ProxyBase::ProxyBase() : m_proxyLock(std::make_shared<Mutex>()) {}

ProxyBase::~ProxyBase() = default;

void ProxyBase::registerHandler(std::int32_t selector, Handler handler) {
    // A second registration for a selector replaces the first. The map has no lock, so register
    // before another thread starts to dispatch.
    m_handlers[selector] = std::move(handler);
}

void ProxyBase::handleRequest(const msgBase* record) {
    const auto it = m_handlers.find(record->selector);
    if (it == m_handlers.end())
        throw std::runtime_error("Unknown selector in handleRequest.");
    it->second(record);
}

bool ProxyBase::processMessage(std::uint32_t timeoutMs) {
    // Every record is read from a full slot's worth of bytes, so a handler
    // never reads past the buffer whatever the peer put in the slot.
    alignas(8) std::uint8_t buffer[kMaxRecordSize];
    // This reference keeps the channel alive through the receive even if another thread forgets
    // the peer meanwhile.
    const std::shared_ptr<ProxyChannel> channel = sharedPeerChannel();
    if (!channel)
        return false;
    // A request already queued is taken without waiting; with timeoutMs at 0 the call is a pure
    // poll.
    bool got = channel->tryReceiveRequest(buffer, kMaxRecordSize);
    if (!got && timeoutMs > 0)
        got = channel->receiveRequest(buffer, kMaxRecordSize, timeoutMs);
    if (!got)
        return false;
    // The handler runs on this thread before the call returns, and what it throws reaches the
    // caller.
    handleRequest(reinterpret_cast<const msgBase*>(buffer));
    return true;
}

std::shared_ptr<ProxyChannel> ProxyBase::sharedPeerChannel() const {
    std::lock_guard<std::mutex> lock(m_peerMutex);
    return m_peerChannel;
}

bool ProxyBase::postInSlices(const std::function<bool(std::uint32_t)>& post) {
    // At most 10000 / 250 = 40 attempts. The count adds up nominal slices, not measured time, so
    // attempts that fail at once end the loop early.
    for (std::uint32_t waited = 0; waited < kPostTimeoutMs; waited += kPostSliceMs) {
        if (post(kPostSliceMs))
            return true;
        if (!isRemoteAlive()) {
            forgetDeadPeer();
            return false;
        }
    }
    return false;
}

// Does not take m_proxyLock, so a request of the peer can be answered while another thread holds
// that lock waiting for its own answer. With the channel gone each attempt fails at once and the
// call ends in the throw.
void ProxyBase::sendResponse(const void* bytes, std::size_t length) {
    const std::shared_ptr<ProxyChannel> channel = sharedPeerChannel();
    const bool sent = postInSlices(
        [&](std::uint32_t slice) { return channel && channel->sendResponse(bytes, length, slice); });
    if (!sent)
        throw std::runtime_error("Unable to send response");
}

void ProxyBase::forgetDeadPeer() {
    // Set first, so that other threads stop starting requests while the clean-up is still going
    // on.
    m_broken = true;
    std::shared_ptr<ProxyChannel> channel;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        // The exchange lets the first caller through; later ones return with the work done or
        // under way.
        if (std::exchange(m_peerForgotten, true))
            return;
        // Moved out under the lock but released after it, so the channel's destructor never runs
        // while m_peerMutex is held.
        channel.swap(m_peerChannel);
    }
    // Ours was the last reference unless a thread is still serving on it; the
    // objects that only the dead peer held go now, the rest with our last reference.
    channel.reset();
    const std::string key = m_channelKey;
    platform::NamedSharedMemory::removeAbandoned(
        [&key](const std::string& name) { return isLinkObjectOfKey(name, key); });
}

bool ProxyBase::isRemoteAlive() {
    std::shared_ptr<platform::ProcessHandle> peer;
    {
        std::lock_guard<std::mutex> lock(m_peerMutex);
        if (!m_peerProcess) {
            // No process id is known yet, so there is nothing to declare dead.
            if (m_peerProcessId == 0)
                return true;
            // Opened on first need and then kept. A process that cannot be opened counts as dead.
            m_peerProcess = platform::ProcessHandle::open(m_peerProcessId);
            if (!m_peerProcess)
                return false;
        }
        peer = m_peerProcess;
    }
    // Asked outside the lock, on a reference of our own, so a slow query does not hold up other
    // threads.
    return peer->isAlive();
}

void ProxyBase::setResponseWaits(std::uint32_t sliceMs, std::uint32_t overallMs) {
    m_responseSliceMs = sliceMs;
    m_responseOverallMs = overallMs;
}

void ProxyBase::awaitResponse(void* buffer) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastNote = start;
    for (;;) {
        // The buffer must have room for kMaxRecordSize bytes, whatever response is expected.
        if (m_ownChannel->receiveResponse(buffer, kMaxRecordSize, m_responseSliceMs))
            return;
        // Short waits, each followed by a liveness test: a dead peer is noticed
        // within a slice, a living one that never answers within the bound.
        if (!isRemoteAlive()) {
            forgetDeadPeer();
            linkDebug("The remote process is not running.");
            throw std::runtime_error("The remote process is not running.");
        }
        const auto now = Clock::now();
        // With the default 500 ms slices and 30 minute bound, a living but silent peer gives about
        // one note a minute until the throw.
        if (now - lastNote >= std::chrono::milliseconds(kNotRespondingNoteMs)) {
            linkDebug("The remote process is running but is not responding.");
            lastNote = now;
        }
        if (now - start >= std::chrono::milliseconds(m_responseOverallMs)) {
            // Answers are matched by selector alone, so a late one could be taken for the answer
            // to a later request of the same kind; marking the link broken stops further requests.
            m_broken = true;
            linkDebug("The remote process is running but is not responding.");
            throw std::runtime_error("The remote process is running but is not responding.");
        }
    }
}

void ProxyBase::postOneWay(const void* bytes, std::size_t length) {
    if (m_broken)
        throw std::runtime_error("Coms are broken in sendMessage.");
    // One lock covers one-way records and requests with answers, so this may wait until another
    // thread's request has been answered.
    MutexLocker locker(*m_proxyLock);
    if (!postInSlices([&](std::uint32_t slice) { return m_ownChannel->postRequest(bytes, length, slice); })) {
        m_broken = true;
        linkDebug("Unable to send message on outgoing channel.");
        throw std::runtime_error("Unable to send message on outgoing channel.");
    }
}

bool ProxyBase::postWithoutWaiting(const void* bytes, std::size_t length) {
    if (m_broken)
        throw std::runtime_error("Coms are broken");
    MutexLocker locker(*m_proxyLock);
    // A timeout of 0 makes a full queue an ordinary false: unlike postOneWay it neither throws nor
    // marks the link broken. It can still wait for m_proxyLock.
    return m_ownChannel->postRequest(bytes, length, 0);
}

ClientProxy::ClientProxy(const std::string& channelKey, std::int32_t hostProcessId) {
    m_peerProcessId = hostProcessId;
    m_peerProcess = platform::ProcessHandle::open(hostProcessId);
    m_channelKey = channelKey;
    // Names carry the id of the process whose requests the channel takes: the host's id for the
    // one opened here, our own for the one created below.
    m_peerChannel = std::make_shared<ProxyChannel>(requestQueueName(channelKey, hostProcessId),
                                                   responseQueueName(channelKey, hostProcessId), false);
    const std::int32_t self = platform::currentProcessId();
    m_ownChannel = std::make_shared<ProxyChannel>(requestQueueName(channelKey, self),
                                                  responseQueueName(channelKey, self), true);
    m_broken = false;
    // The handler captures this, so it must not be run after the proxy is gone.
    registerHandler(selPing, [this](const msgBase* r) { onPing(r); });
}

ClientProxy::~ClientProxy() = default;

void ClientProxy::onPing(const msgBase*) {
    msgPingResponse response;
    // Set by hand, as msgPingResponse has no constructor; the peer's check of the answer depends
    // on it.
    response.selector = selPingResponse;
    sendResponse(&response, sizeof response);
}

} // namespace lustrane::link
