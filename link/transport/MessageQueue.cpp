/*
 * Passes fixed-size messages between two processes through a ring in shared memory. A sender
 * copies into the first free slot from the read index on, sets the slot's flag and signals the
 * sent condition; a receiver empties the slot at the read index, frees it and moves the index on.
 * Both work under the named mutex and, when the ring is full or empty, wait once and try once
 * more. ProxyChannel pairs two such queues, one for requests and one for responses.
 */
#include "link/transport/MessageQueue.h"

#include "link/transport/InterProcessException.h"

#include <cstring>

namespace lustrane::link {

namespace {

// Payload layout: capacity at 0, slot size at 4, read index at 8, then one int32 flag per slot
// from 12, then the slots. With 10 slots of 768 bytes the slots start at 52, and the payload is
// 7732 bytes.
constexpr std::size_t kReadIndexOffset = 8;
constexpr std::size_t kFlagsOffset = 12;

std::int32_t loadInt(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void storeInt(std::uint8_t* p, std::int32_t v) {
    std::memcpy(p, &v, 4);
}

} // namespace

MessageQueue::MessageQueue(const std::string& name, std::int32_t capacity, std::int32_t slotSize)
    : m_capacity(capacity), m_slotSize(slotSize), m_creator(true), m_name(name) {
    // These limits keep payloadSize() within int32: the largest result is 65540 * 1024 + 12 =
    // 67112972.
    if (capacity <= 0 || slotSize <= 0 || capacity > 1024 || slotSize > 65536)
        throw InterProcessException("IPC cannot create file mapping");
    m_lock = std::make_shared<NamedMutex>(NamedMutex::Create{}, name + "_mutex");
    m_sentCondition = std::make_shared<NamedCondition>(NamedCondition::Create{}, name + "_sentCond");
    m_receivedCondition = std::make_shared<NamedCondition>(NamedCondition::Create{}, name + "_receivedCond");
    // Held until the header is complete, so an opener waiting on this mutex does not read a
    // half-written one.
    MutexLocker locker(*m_lock);
    m_block = std::make_shared<IPCMemoryBuffer>(name, std::string(), payloadSize(capacity, slotSize), false);
    m_base = m_block->data();
    storeInt(m_base, capacity);
    storeInt(m_base + 4, slotSize);
    storeInt(m_base + kReadIndexOffset, 0);
    // The block may be an existing one under the same name, so the flags are cleared to make each
    // slot free.
    std::memset(m_base + kFlagsOffset, 0, std::size_t(capacity) * 4);
}

MessageQueue::MessageQueue(const std::string& name) : m_name(name) {
    m_lock = std::make_shared<NamedMutex>(NamedMutex::Open{}, name + "_mutex");
    m_sentCondition = std::make_shared<NamedCondition>(NamedCondition::Open{}, name + "_sentCond");
    m_receivedCondition = std::make_shared<NamedCondition>(NamedCondition::Open{}, name + "_receivedCond");
    MutexLocker locker(*m_lock);
    auto block = std::make_shared<IPCMemoryBuffer>();
    block->reopen(name);
    // The three header words must be there before the geometry is read from them.
    if (block->size() < 12)
        throw InterProcessException("IPC cannot map view of file");
    const std::int32_t capacity = loadInt(block->data());
    const std::int32_t slotSize = loadInt(block->data() + 4);
    // The geometry is fixed; anything else in the header is not a queue of ours.
    if (capacity != kCapacity || slotSize != kSlotSize || block->size() < payloadSize(capacity, slotSize))
        throw InterProcessException("IPC cannot map view of file");
    m_capacity = capacity;
    m_slotSize = slotSize;
    m_block = std::move(block);
    m_base = m_block->data();
}

bool MessageQueue::placeMessage(const void* source, std::size_t length) {
    m_block->requireIntact();
    // The index lies in memory the peer can write, so it is checked on each call before it
    // addresses a slot. A bad one counts as a full ring here and as an empty ring in
    // takeMessage().
    const std::int32_t readIndex = loadInt(m_base + kReadIndexOffset);
    if (readIndex < 0 || readIndex >= m_capacity)
        return false;
    for (std::int32_t j = 0; j < m_capacity; ++j) {
        // Messages fill the ring without gaps from the read index, so the first free slot is the
        // tail and order is kept. With read index 8 and slots 8, 9 and 0 in use, the new message
        // goes to slot 1.
        const std::int32_t d = (readIndex + j) % m_capacity;
        std::uint8_t* flag = m_base + kFlagsOffset + std::size_t(d) * 4;
        if (loadInt(flag) == 0) {
            std::uint8_t* slot =
                m_base + kFlagsOffset + std::size_t(m_capacity) * 4 + std::size_t(d) * m_slotSize;
            // Just length bytes are written; the rest of the slot keeps what it held, and the
            // length itself is not stored.
            std::memcpy(slot, source, length);
            storeInt(flag, 1);
            m_sentCondition->notify();
            return true;
        }
    }
    return false;
}

bool MessageQueue::send(const void* source, std::size_t length, std::uint32_t timeoutMs) {
    // A longer message would run over into the next slot, or past the end of the block from the
    // last one.
    if (length > std::size_t(m_slotSize))
        return false;
    MutexLocker locker(*m_lock);
    if (placeMessage(source, length))
        return true;
    // The wait's own result is not used: the second attempt decides, so a wake that finds the ring
    // still full returns false.
    m_receivedCondition->timed_wait(timeoutMs, *m_lock);
    return placeMessage(source, length);
}

bool MessageQueue::takeMessage(void* destination, std::size_t length) {
    m_block->requireIntact();
    const std::int32_t readIndex = loadInt(m_base + kReadIndexOffset);
    if (readIndex < 0 || readIndex >= m_capacity)
        return false;
    std::uint8_t* flag = m_base + kFlagsOffset + std::size_t(readIndex) * 4;
    if (loadInt(flag) == 0)
        return false;
    const std::uint8_t* slot =
        m_base + kFlagsOffset + std::size_t(m_capacity) * 4 + std::size_t(readIndex) * m_slotSize;
    // Copies as many bytes as the receiver asks for, whatever the sender wrote, so both ends must
    // agree on the message size.
    std::memcpy(destination, slot, length);
    m_receivedCondition->notify();
    storeInt(flag, 0);
    // Wraps from the last slot to the first: with 10 slots, 9 is followed by 0.
    storeInt(m_base + kReadIndexOffset, (readIndex + 1) % m_capacity);
    return true;
}

bool MessageQueue::receive(void* destination, std::size_t length, std::uint32_t timeoutMs) {
    if (length > std::size_t(m_slotSize))
        return false;
    MutexLocker locker(*m_lock);
    if (takeMessage(destination, length))
        return true;
    m_sentCondition->timed_wait(timeoutMs, *m_lock);
    return takeMessage(destination, length);
}

bool MessageQueue::tryReceive(void* destination, std::size_t length) {
    if (length > std::size_t(m_slotSize))
        return false;
    // Does not wait for a message, but still waits for the mutex if the peer holds it.
    MutexLocker locker(*m_lock);
    return takeMessage(destination, length);
}

void MessageQueue::setCreator(bool creator) {
    m_creator = creator;
    m_block->setCreator(creator);
    m_sentCondition->setCreator(creator);
    m_receivedCondition->setCreator(creator);
}

// A created queue gets the very geometry that the opening constructor insists on.
ProxyQueue::ProxyQueue(const std::string& name, bool create)
    : m_queue(create ? std::make_shared<MessageQueue>(name, MessageQueue::kCapacity, MessageQueue::kSlotSize)
                     : std::make_shared<MessageQueue>(name)) {}

// Both queues are created or both opened; if either fails, its exception leaves the constructor
// and no channel exists.
ProxyChannel::ProxyChannel(const std::string& requestName, const std::string& responseName, bool create)
    : m_creator(create), m_requestName(requestName), m_responseName(responseName),
      m_requestQueue(std::make_shared<ProxyQueue>(requestName, create)),
      m_responseQueue(std::make_shared<ProxyQueue>(responseName, create)) {}

// One end pairs postRequest() with receiveResponse(); the other answers with receiveRequest() or
// tryReceiveRequest() and sendResponse(), over the same two queue names.
bool ProxyChannel::postRequest(const void* source, std::size_t length, std::uint32_t timeoutMs) {
    return m_requestQueue->queue().send(source, length, timeoutMs);
}

bool ProxyChannel::receiveResponse(void* destination, std::size_t length, std::uint32_t timeoutMs) {
    return m_responseQueue->queue().receive(destination, length, timeoutMs);
}

bool ProxyChannel::receiveRequest(void* destination, std::size_t length, std::uint32_t timeoutMs) {
    return m_requestQueue->queue().receive(destination, length, timeoutMs);
}

bool ProxyChannel::tryReceiveRequest(void* destination, std::size_t length) {
    return m_requestQueue->queue().tryReceive(destination, length);
}

bool ProxyChannel::sendResponse(const void* source, std::size_t length, std::uint32_t timeoutMs) {
    return m_responseQueue->queue().send(source, length, timeoutMs);
}

// Goes down through both queues to their blocks and conditions, so one end should give up the role
// when the other takes it.
void ProxyChannel::setCreator(bool creator) {
    m_creator = creator;
    m_requestQueue->queue().setCreator(creator);
    m_responseQueue->queue().setCreator(creator);
}

} // namespace lustrane::link
