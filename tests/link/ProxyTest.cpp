/*
 * Tests how two link proxies exchange records and how they fail when the peer is dead, silent or
 * answers wrongly. Each end posts requests on its own channel, and the other end opens that
 * channel by name, reads them and puts the answer on its response queue. PeerProxy plays the
 * plug-in and ClientProxy the application, mostly inside one process, so whichever end must answer
 * while the other waits runs in a thread or a forked child. The plug-in's channel has to exist
 * before a ClientProxy is made, because that opens it.
 */
#include "LinkTestSupport.h"

#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "link/transport/ProxyBase.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace lustrane::link;
using linktest::uniqueKey;

namespace {

// The plug-in's end as far as these tests need it: its own channel, and the
// application's once that exists.
class PeerProxy : public ProxyBase {
public:
    // The last argument true creates the queues; openApplication passes false to open queues that
    // exist already.
    PeerProxy(const std::string& key, std::int32_t selfPid) {
        m_channelKey = key;
        m_ownChannel = std::make_shared<ProxyChannel>(requestQueueName(key, selfPid),
                                                      responseQueueName(key, selfPid), true);
    }
    // Throws while the application has not created its channel yet; the dead-peer test retries on
    // that.
    void openApplication(std::int32_t pid) {
        m_peerProcessId = pid;
        m_peerChannel = std::make_shared<ProxyChannel>(requestQueueName(m_channelKey, pid),
                                                       responseQueueName(m_channelKey, pid), false);
    }
};

std::int64_t proxyMsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

} // namespace

TEST(ProxyTest, PingIsAnsweredAndUnknownSelectorsRefused) {
    const std::string key = uniqueKey();
    const int self = lustrane::platform::currentProcessId();
    // Here one process plays both ends: the application's proxy names its own
    // channel with our id too, so the peer's channel gets another id.
    const int fakePeer = 1; // init: alive and never ours
    PeerProxy plugin(key, fakePeer);
    ClientProxy app(key, fakePeer);
    plugin.openApplication(self);

    // The ping below blocks the main thread until it is answered, so the application end must be
    // served from another thread.
    std::thread server([&] {
        // Serve the ping, then see an unknown record refused and consumed.
        for (int i = 0; i < 200 && !app.processMessage(10);) {
        }
        // Each wait lasts up to 200 × 10 ms, about two seconds. If processMessage returns true the
        // record was accepted, refused stays false and the check fails.
        for (std::int32_t bad : {99, 26}) {
            bool refused = false;
            for (int i = 0; i < 200; ++i) {
                try {
                    if (app.processMessage(10))
                        break;
                } catch (const std::runtime_error& e) {
                    refused = std::string(e.what()) == "Unknown selector in handleRequest.";
                    break;
                }
            }
            EXPECT_TRUE(refused) << bad;
        }
        // A refused record must be gone from the queue, or it would be met again here.
        EXPECT_FALSE(app.processMessage(0));
    });
    auto answer = plugin.sendRequestAwaitResponse<msgPingResponse>(msgPing());
    EXPECT_EQ(answer->selector, selPingResponse);
    for (std::int32_t bad : {99, 26}) {
        msgBase record{bad};
        plugin.sendMessage(record);
    }
    // The thread uses app until it ends, so app may be touched here only after the join.
    server.join();

    // Registering again replaces the handler.
    int calls = 0;
    // Calls handleRequest directly, without a queue; the result 2 shows that the first handler is
    // not run as well.
    app.registerHandler(selExit, [&](const msgBase*) { calls = 1; });
    app.registerHandler(selExit, [&](const msgBase*) { calls = 2; });
    msgBase exitRecord{selExit};
    app.handleRequest(&exitRecord);
    EXPECT_EQ(calls, 2);
}

TEST(ProxyTest, DeadPeerIsNoticedWithinSecondsAndBreaksTheLink) {
    const std::string key = uniqueKey();
    const int self = lustrane::platform::currentProcessId();
    PeerProxy plugin(key, self);
    // The application: opens our channel, creates its own, and dies without answering.
    const pid_t child = fork();
    // The child leaves by _exit or a signal, so it never returns into the test runner. Its 300 ms
    // of life give the parent time to open its channel.
    if (child == 0) {
        try {
            ClientProxy app(key, self);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } catch (...) {
            _exit(2);
        }
        raise(SIGKILL);
    }
    // Wait for its channel to exist.
    for (int i = 0; i < 200; ++i) {
        // Tries every 10 ms for about two seconds, well inside the time the child keeps its
        // channel.
        try {
            plugin.openApplication(child);
            break;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_NE(plugin.peerChannel(), nullptr);
    // Our end of the request: the proxy here waits for an answer from the application.
    class Requester : public ProxyBase {
    public:
        // Opens the queues that plugin created and knows the peer by its process id alone, so the
        // failure below must come from the check that this process still runs.
        Requester(const std::string& key, int self, int peer) {
            m_peerProcessId = peer;
            m_ownChannel = std::make_shared<ProxyChannel>(requestQueueName(key, self),
                                                          responseQueueName(key, self), false);
        }
    } requester(key, self, child);
    const auto t = std::chrono::steady_clock::now();
    std::string text;
    try {
        requester.sendRequestAwaitResponse<msgPingResponse>(msgPing());
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "The remote process is not running.");
    EXPECT_LT(proxyMsSince(t), 3000);
    EXPECT_TRUE(requester.isBroken());
    // The link is now marked broken, so further calls fail with texts of their own, one for
    // requests and another for plain messages.
    try {
        requester.sendRequestAwaitResponse<msgPingResponse>(msgPing());
        text.clear();
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "Coms are broken");
    try {
        requester.sendMessage(msgExit());
        text.clear();
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "Coms are broken in sendMessage.");
}

TEST(ProxyTest, LivingSilentPeerHitsTheOverallBoundAndWrongSelectorsKeepTheLink) {
    const std::string key = uniqueKey();
    const int self = lustrane::platform::currentProcessId();
    const int livingPeer = 1; // init: alive for the whole test
    PeerProxy plugin(key, livingPeer);
    ClientProxy app(key, livingPeer);
    plugin.openApplication(self);
    // The second number is the overall bound of 300 ms; the check for at least 280 leaves 20 ms
    // for rounding and timer differences.
    app.setResponseWaits(50, 300);
    auto t = std::chrono::steady_clock::now();
    std::string text;
    try {
        app.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(msgReadScaledInputPixels{});
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "The remote process is running but is not responding.");
    EXPECT_GE(proxyMsSince(t), 280);
    EXPECT_LT(proxyMsSince(t), 2000);

    // A fresh application end, answered with the wrong record.
    ClientProxy app2(key, livingPeer);
    std::uint8_t request[kMaxRecordSize];
    std::thread answer([&] {
        // The first request gets a record with another selector and the second the right one, so
        // the same proxy is seen to recover.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(plugin.peerChannel()->receiveRequest(request, sizeof request, 3000));
            msgGetParametersResponse wrong{selGetParametersResponse, 0};
            msgReadScaledInputPixelsResponse right{selReadScaledInputPixelsResponse, 0};
            if (round == 0)
                plugin.peerChannel()->sendResponse(&wrong, sizeof wrong, 1000);
            else
                plugin.peerChannel()->sendResponse(&right, sizeof right, 1000);
        }
    });
    try {
        app2.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(msgReadScaledInputPixels{});
        text.clear();
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "Unexpected selector received.");
    // An unexpected answer fails that one request; unlike a dead peer it does not break the link.
    EXPECT_FALSE(app2.isBroken());
    EXPECT_EQ(
        app2.sendRequestAwaitResponse<msgReadScaledInputPixelsResponse>(msgReadScaledInputPixels{})->selector,
        selReadScaledInputPixelsResponse);
    answer.join();
}
