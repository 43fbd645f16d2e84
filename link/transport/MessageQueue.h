#pragma once

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/Mutexes.h"
#include "link/transport/NamedCondition.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lustrane::link {

// A ring of fixed-size slots in one shared block, guarded by a named mutex and
// signalled through two named conditions. The geometry and names are a wire
// format between the two programs.
class MessageQueue {
public:
    static constexpr std::int32_t kCapacity = 10;
    static constexpr std::int32_t kSlotSize = 768;

    MessageQueue(const std::string& name, std::int32_t capacity, std::int32_t slotSize); // create
    explicit MessageQueue(const std::string& name);                                      // open

    // False when every slot stayed full, or when length exceeds the slot.
    bool send(const void* source, std::size_t length, std::uint32_t timeoutMs);
    bool receive(void* destination, std::size_t length, std::uint32_t timeoutMs);
    bool tryReceive(void* destination, std::size_t length);

    void setCreator(bool creator);
    bool isCreator() const { return m_creator; }
    const std::string& name() const { return m_name; }

    static std::int32_t payloadSize(std::int32_t capacity, std::int32_t slotSize) {
        return (slotSize + 4) * capacity + 12;
    }

private:
    bool placeMessage(const void* source, std::size_t length);
    bool takeMessage(void* destination, std::size_t length);

    std::uint8_t* m_base = nullptr;
    std::int32_t m_capacity = 0; // our own copies: the peer may rewrite the header
    std::int32_t m_slotSize = 0;
    bool m_creator = false;
    std::shared_ptr<IPCMemoryBuffer> m_block;
    std::shared_ptr<NamedMutex> m_lock;
    std::shared_ptr<NamedCondition> m_sentCondition;
    std::shared_ptr<NamedCondition> m_receivedCondition;
    std::string m_name;
};

class ProxyQueue {
public:
    ProxyQueue(const std::string& name, bool create);
    MessageQueue& queue() { return *m_queue; }

private:
    std::shared_ptr<MessageQueue> m_queue;
};

// A process's request queue towards its peer and the queue of the peer's answers.
class ProxyChannel {
public:
    ProxyChannel(const std::string& requestName, const std::string& responseName, bool create);

    bool postRequest(const void* source, std::size_t length, std::uint32_t timeoutMs);
    bool receiveResponse(void* destination, std::size_t length, std::uint32_t timeoutMs);
    bool receiveRequest(void* destination, std::size_t length, std::uint32_t timeoutMs);
    bool tryReceiveRequest(void* destination, std::size_t length);
    bool sendResponse(const void* source, std::size_t length, std::uint32_t timeoutMs);
    // Hand-over of the named objects' ownership.
    void setCreator(bool creator);
    bool isCreator() const { return m_creator; }

private:
    bool m_creator;
    std::string m_requestName;
    std::string m_responseName;
    std::shared_ptr<ProxyQueue> m_requestQueue;
    std::shared_ptr<ProxyQueue> m_responseQueue;
};

} // namespace lustrane::link
