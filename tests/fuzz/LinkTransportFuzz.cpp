#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/InterProcessException.h"
#include "link/transport/MessageQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

using namespace lustrane::link;

namespace {

// One queue and one sized block for the whole run; each input overwrites what
// a peer could write in them: the queue's header, read index, flags and slots,
// the conditions' waiter counts and a block's size word.
struct Objects {
    std::string queueName = "lustrane-fuzz-queue." + std::to_string(getpid());
    std::string blockName = "lustrane-fuzz-block." + std::to_string(getpid());
    std::unique_ptr<MessageQueue> queue =
        std::make_unique<MessageQueue>(queueName, MessageQueue::kCapacity, MessageQueue::kSlotSize);
    std::unique_ptr<IPCMemoryBuffer> block = std::make_unique<IPCMemoryBuffer>(blockName, std::string(), 64, false);
    IPCMemoryBuffer queueBytes, sentCount, receivedCount;
    Objects() {
        queueBytes.reopen(queueName);
        sentCount.reopen(queueName + "_sentCond");
        receivedCount.reopen(queueName + "_receivedCond");
    }
};

Objects& objects() {
    static Objects o;
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Objects& o = objects();
    if (size < 12)
        return 0;
    // The size word of a block, as an opener finds it.
    std::memcpy(o.block->data() - 4, data, 4);
    try {
        IPCMemoryBuffer opened;
        opened.reopen(o.blockName);
        if (opened.size() > 64)
            __builtin_trap();
        if (opened.size() > 0)
            opened.data()[opened.size() - 1] = 1;
    } catch (const InterProcessException&) {
    }
    std::memcpy(o.block->data() - 4, "\x40\0\0\0", 4);

    std::memcpy(o.sentCount.data(), data + 4, 4);
    std::memcpy(o.receivedCount.data(), data + 8, 4);
    const std::size_t n = std::min(size - 12, std::size_t(o.queueBytes.size()));
    std::memcpy(o.queueBytes.data(), data + 12, n);

    std::uint8_t record[MessageQueue::kSlotSize] = {};
    try {
        MessageQueue opened(o.queueName);
        opened.tryReceive(record, sizeof record);
        opened.send(record, sizeof record, 0);
    } catch (const InterProcessException&) {
    }
    o.queue->tryReceive(record, sizeof record);
    o.queue->receive(record, sizeof record, 0);
    o.queue->send(record, sizeof record, 0);
    return 0;
}
