#pragma once

#include "link/transport/MessageQueue.h"
#include "link/transport/Messages.h"
#include "link/transport/Mutexes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace lustrane::platform {
class ProcessHandle;
}

namespace lustrane::link {

// Where link diagnostics go; stderr when LUSTRANE_DEBUG is set, unless the
// program installs its own.
void setLinkDebugOutput(std::function<void(const std::string&)> sink);
void linkDebug(const std::string& text);

// One process's end of the host link: its own channel (requests out, answers
// in), the peer's (requests in, answers out), handlers by selector, and the
// lock that keeps one request of this process on the wire at a time.
class ProxyBase {
public:
    using Handler = std::function<void(const msgBase*)>;

    ProxyBase();
    virtual ~ProxyBase();

    void registerHandler(std::int32_t selector, Handler handler);
    // Throws "Unknown selector in handleRequest." for a selector without handler.
    void handleRequest(const msgBase* record);
    // Takes at most one request of the peer and dispatches it.
    bool processMessage(std::uint32_t timeoutMs);
    void sendResponse(const void* bytes, std::size_t length);
    bool isRemoteAlive();
    bool isBroken() const { return m_broken; }
    // The peer died: drop what we hold of its channel and remove every object
    // of the channel key that only dead processes still hold. Our own channel
    // goes with us. Any thread may call it, once or more, while others are
    // inside a request or a serve: each of those keeps the channel it took
    // until it leaves, and lets go of it then.
    virtual void forgetDeadPeer();

    template <class Response, class Request>
    std::shared_ptr<Response> sendRequestAwaitResponse(const Request& request);
    template <class Record> void sendMessage(const Record& record) {
        static_assert(sizeof(Record) <= kMaxRecordSize, "records fit a slot");
        postOneWay(&record, sizeof(Record));
    }

    // How long a response is waited for: in slices, each followed by a
    // liveness test of the peer, up to an overall bound.
    void setResponseWaits(std::uint32_t sliceMs, std::uint32_t overallMs);
    std::int32_t peerProcessId() const { return m_peerProcessId; }
    const std::string& channelKey() const { return m_channelKey; }
    ProxyChannel* ownChannel() const { return m_ownChannel.get(); }
    // Null once the peer has been forgotten; only for the thread that serves.
    ProxyChannel* peerChannel() const { return sharedPeerChannel().get(); }

protected:
    // Posts without waiting for queue space; false when the queue was full.
    bool postWithoutWaiting(const void* bytes, std::size_t length);
    void awaitResponse(void* buffer);
    void postOneWay(const void* bytes, std::size_t length);
    // Runs post(slice) until it succeeds, the peer is found dead or the post time is up.
    bool postInSlices(const std::function<bool(std::uint32_t)>& post);
    // The peer's channel as it is now: the caller's reference keeps it while it uses it.
    std::shared_ptr<ProxyChannel> sharedPeerChannel() const;

    // The channels and the peer's process are set up before the proxy is shared between
    // threads; from then on m_peerChannel and m_peerProcess change only under m_peerMutex.

    std::int32_t m_peerProcessId = 0;
    std::shared_ptr<platform::ProcessHandle> m_peerProcess;
    std::string m_channelKey;
    std::shared_ptr<ProxyChannel> m_ownChannel;
    std::shared_ptr<ProxyChannel> m_peerChannel;
    std::map<std::int32_t, Handler> m_handlers;
    std::shared_ptr<Mutex> m_proxyLock;
    std::atomic<bool> m_broken{false};
    mutable std::mutex m_peerMutex;
    bool m_peerForgotten = false;
    std::uint32_t m_responseSliceMs = 500;
    std::uint32_t m_responseOverallMs = 30u * 60u * 1000u;
};

template <class Response, class Request>
std::shared_ptr<Response> ProxyBase::sendRequestAwaitResponse(const Request& request) {
    static_assert(sizeof(Request) <= kMaxRecordSize && sizeof(Response) <= kMaxRecordSize,
                  "records fit a slot");
    if (m_broken)
        throw std::runtime_error("Coms are broken");
    MutexLocker locker(*m_proxyLock);
    if (!m_ownChannel->postRequest(&request, sizeof(Request), 10000)) {
        m_broken = true;
        linkDebug("Unable to post message on outgoing channel.");
        throw std::runtime_error("Unable to post message on outgoing channel.");
    }
    auto buffer = std::make_unique<std::uint8_t[]>(kMaxRecordSize);
    awaitResponse(buffer.get());
    auto response = std::make_shared<Response>();
    const std::int32_t expected = Response::kSelector;
    std::memcpy(static_cast<void*>(response.get()), buffer.get(), sizeof(Response));
    if (response->selector != expected)
        throw std::runtime_error("Unexpected selector received.");
    return response;
}

// The filter application's proxy: opens the plug-in's channel (named with the
// host's id) and creates its own.
class ClientProxy : public ProxyBase {
public:
    ClientProxy(const std::string& channelKey, std::int32_t hostProcessId);
    ~ClientProxy() override;

private:
    void onPing(const msgBase* record);
};

} // namespace lustrane::link
