/*
 * Exercises the shared-memory transport from both ends: named blocks that can grow, conditions,
 * the bounded message queue, the naming rules and the byte layout of the records. Creator and
 * opener are mostly two objects in one process that meet through a name, and only the notify test
 * forks a second process. Several tests also map an object raw through IPCMemoryBuffer and
 * overwrite its control words, playing a peer that misbehaves. Tests that create shared objects
 * build their names from uniqueKey(), so that leftovers or parallel runs do not meet.
 */
#include "LinkGoldenBytes.h"
#include "LinkTestSupport.h"

#include "link/transport/IPCMemoryBuffer.h"
#include "link/transport/InterProcessException.h"
#include "link/transport/LinkNames.h"
#include "link/transport/MessageQueue.h"
#include "link/transport/Messages.h"
#include "link/transport/NamedCondition.h"
#include "platform/NamedSharedMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace lustrane::link;
using linktest::linkObjectsOfKey;
using linktest::shmEntriesContaining;
using linktest::uniqueKey;

namespace {

// The cast drops the fraction of a millisecond, one reason why the lower bounds below sit a little
// under the timeouts (140 for 150, 90 for 100).
std::int64_t transportMsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// Gives an empty string when f returns normally, so comparing the result with a message also fails
// if nothing was thrown. Exceptions not derived from std::exception pass through.
template <class F> std::string thrownText(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(IPCMemoryBufferTest, GrowableNamesCountAndGrowOnlyUpwards) {
    const std::string key = uniqueKey();
    IPCMemoryBuffer out("OutData", key, 1000, true);
    EXPECT_EQ(out.currentName(), "OutData" + key + ".0");
    EXPECT_EQ(out.size(), 1000);
    // Asking for the size already held is no growth: the result is false and the counter in the
    // name stays at .0, so the other side need not reopen.
    EXPECT_FALSE(out.grow(1000));
    EXPECT_EQ(out.currentName(), "OutData" + key + ".0");
    // Real growth moves to a new object under the next number, which is why a reader has to be
    // told currentName() again afterwards.
    EXPECT_TRUE(out.grow(5000));
    EXPECT_EQ(out.currentName(), "OutData" + key + ".1");

    IPCMemoryBuffer reader;
    reader.reopen(out.currentName());
    EXPECT_EQ(reader.size(), 5000);
    // Index 4999 is the last of the 5000 bytes; seeing it change through the reader shows that
    // both map the same object over its full length.
    out.data()[4999] = 0x5a;
    EXPECT_EQ(reader.data()[4999], 0x5a);
    // The first mapping was released with the growth: nobody holds it now.
    EXPECT_TRUE(shmEntriesContaining("OutData" + key + ".0").empty());

    // With the last argument false the name carries no counter.
    IPCMemoryBuffer plain("imagecnvcolor", key, 16, false);
    EXPECT_EQ(plain.currentName(), "imagecnvcolor" + key);
    plain.reopen("anything"); // a creator does not reopen
    EXPECT_EQ(plain.currentName(), "imagecnvcolor" + key);
}

TEST(IPCMemoryBufferTest, OpenerRefusesMissingAndLyingBuffersAndHoldsOneMapping) {
    const std::string key = uniqueKey();
    IPCMemoryBuffer reader;
    // A failed reopen must leave the reader empty, with a null pointer and size 0, and still
    // usable for the valid reopens further down.
    EXPECT_EQ(thrownText([&] { reader.reopen("In" + key + ".7"); }), "IPC cannot create file mapping");
    EXPECT_EQ(reader.data(), nullptr);
    EXPECT_EQ(reader.size(), 0);

    IPCMemoryBuffer a("In", key, 64, true);
    for (int i = 0; i < 100; ++i)
        reader.reopen(a.currentName());
    EXPECT_EQ(reader.size(), 64);

    // A size word beyond the block, or below zero, is the peer's lie.
    for (std::int32_t word : {68, -1, 0x7fffffff}) {
        // The size word lies in the four bytes just before data(). The value 68 is the 64 payload
        // bytes plus those four, so it catches a check that forgets to subtract the word itself.
        std::memcpy(a.data() - 4, &word, 4);
        IPCMemoryBuffer liar;
        EXPECT_EQ(thrownText([&] { liar.reopen(a.currentName()); }), "IPC cannot map view of file") << word;
        EXPECT_EQ(liar.data(), nullptr);
    }
    // A size smaller than the block is acceptable, and the opener then goes by the announced 10
    // and not by the 64 that were created.
    std::int32_t word = 10;
    std::memcpy(a.data() - 4, &word, 4);
    IPCMemoryBuffer smaller;
    smaller.reopen(a.currentName());
    EXPECT_EQ(smaller.size(), 10);
}

TEST(IPCMemoryBufferTest, CreatingOverASmallerHeldNameFails) {
    const std::string key = uniqueKey();
    IPCMemoryBuffer first("In", key, 16, false);
    // A name the other side still holds comes back with its first size.
    EXPECT_EQ(thrownText([&] { IPCMemoryBuffer bigger("In", key, 4096, false); }),
              "IPC cannot create file mapping");
    // The same 16 bytes succeed while first still holds the name, so the refusal above is about
    // the size and not about the name being taken.
    IPCMemoryBuffer same("In", key, 16, false);
    EXPECT_EQ(same.size(), 16);
}

TEST(IPCMemoryBufferTest, ObjectsArePrivateAndGoneAfterRelease) {
    const std::string key = uniqueKey();
    {
        // The inner scope ends the buffer's life before the last check, which expects its name to
        // be gone.
        IPCMemoryBuffer b("CCInBuffer", key, 128, true);
        const auto names = linkObjectsOfKey(key);
        // Has to be an ASSERT, because the next lines dereference names.begin().
        ASSERT_EQ(names.size(), 1u);
        struct stat st;
        ASSERT_EQ(stat(("/dev/shm/" + *names.begin()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    EXPECT_TRUE(linkObjectsOfKey(key).empty());
}

TEST(NamedConditionTest, NotifyWithoutWaiterLeavesNothingAndCrossProcessNotifyWakes) {
    const std::string name = "lustrane-test-cond" + uniqueKey();
    NamedCondition cond(NamedCondition::Create{}, name);
    NamedMutex lock(NamedMutex::Create{}, name + "_lock");
    // Nobody waits yet, so this notify must not be remembered; otherwise the wait below would
    // return true at once instead of running out its 150 ms.
    cond.notify();
    lock.lock();
    auto t = std::chrono::steady_clock::now();
    EXPECT_FALSE(cond.timed_wait(150, lock));
    EXPECT_GE(transportMsSince(t), 140);
    lock.unlock();

    const pid_t pid = fork();
    if (pid == 0) {
        NamedCondition other(NamedCondition::Open{}, name);
        NamedMutex otherLock(NamedMutex::Open{}, name + "_lock");
        // An unheard notify is lost, so a single one could come before the parent waits. A hundred
        // of them 20 ms apart cover about two seconds.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            MutexLocker l(otherLock);
            other.notify();
        }
        // Leaves without running destructors or exit handlers, so the child neither releases its
        // copies of the parent's objects nor carries on with the test run.
        _exit(0);
    }
    lock.lock();
    t = std::chrono::steady_clock::now();
    EXPECT_TRUE(cond.timed_wait(5000, lock));
    // Far below the 5000 ms limit, so the wait must have ended through a notify and not near its
    // timeout.
    EXPECT_LT(transportMsSince(t), 2000);
    lock.unlock();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The waiter count lies in shared memory a peer can write: any value it
// leaves there is taken without overflow (UBSan) and put back in range.
TEST(NamedConditionTest, AnyWaiterCountThePeerWritesIsSafe) {
    const std::string name = "lustrane-test-count" + uniqueKey();
    NamedCondition cond(NamedCondition::Create{}, name);
    NamedMutex lock(NamedMutex::Create{}, name + "_lock");
    IPCMemoryBuffer count;
    // Maps the condition's own object, whose data begins with the waiter count.
    count.reopen(name);
    // The maximum would overflow when a waiter is added, the minimum when one is taken off, and -1
    // is the nearest value out of range.
    for (std::int32_t planted :
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), -1}) {
        std::memcpy(count.data(), &planted, 4);
        lock.lock();
        cond.timed_wait(0, lock); // a planted count may have left the event set
        lock.unlock();
        std::int32_t after = 0;
        std::memcpy(&after, count.data(), 4);
        EXPECT_GE(after, 0) << planted;
        cond.notify();
    }
}

TEST(MessageQueueTest, OrderWrapFullAndOversize) {
    const std::string name = "vtipcreq" + uniqueKey() + ".1";
    // The constructor with capacity and slot size creates the queue; the one with only a name
    // opens it and takes the geometry from the block.
    MessageQueue writer(name, MessageQueue::kCapacity, MessageQueue::kSlotSize);
    MessageQueue reader(name);
    std::uint8_t big[kMaxRecordSize + 1] = {};
    EXPECT_FALSE(writer.send(big, sizeof big, 0)) << "a send longer than a slot is refused";

    std::uint8_t out[kMaxRecordSize];
    EXPECT_FALSE(reader.tryReceive(out, sizeof out));
    auto t = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.receive(out, sizeof out, 100));
    EXPECT_GE(transportMsSince(t), 90);

    // Fill, wrap around the ring, and read back in order.
    for (std::int32_t round = 0; round < 3; ++round) {
        // The ring has ten slots, so seven messages a round make the second round run over its
        // end: after slots 0 to 6 come 7, 8, 9 and then 0 to 3.
        for (std::int32_t i = 0; i < 7; ++i) {
            // Makes each value unique across rounds, for example 203 for the fourth message of the
            // last round, so a stale slot cannot pass for a fresh one.
            std::int32_t v = round * 100 + i;
            ASSERT_TRUE(writer.send(&v, 4, 0));
        }
        for (std::int32_t i = 0; i < 7; ++i) {
            ASSERT_TRUE(reader.receive(out, sizeof out, 0));
            std::int32_t v;
            std::memcpy(&v, out, 4);
            EXPECT_EQ(v, round * 100 + i);
        }
    }
    std::int32_t v = 0;
    // Ten messages fill the queue, so the eleventh send waits its 100 ms and then reports false.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(writer.send(&v, 4, 0));
    t = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer.send(&v, 4, 100));
    EXPECT_GE(transportMsSince(t), 90);
    // A reader that takes a message meanwhile lets the waiting send through.
    std::thread take([&] {
        // The pause gives the main thread time to be blocked in its send before a slot comes free.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.receive(out, sizeof out, 0);
    });
    EXPECT_TRUE(writer.send(&v, 4, 3000));
    // The thread writes to out and uses reader, so it must have ended before the draining loop
    // touches them.
    take.join();

    // A short message over a long one leaves the rest of the slot as it was.
    while (reader.tryReceive(out, sizeof out)) {
    }
    std::vector<std::uint8_t> longRecord(576, 0xab);
    // Ten rounds match the ten slots, so the pattern has been in each slot, whichever one the
    // short message gets. Receiving after each send keeps the queue from filling.
    for (int i = 0; i < 10; ++i) {
        writer.send(longRecord.data(), longRecord.size(), 0);
        reader.tryReceive(out, sizeof out);
    }
    std::int32_t four = 42;
    writer.send(&four, 4, 0);
    ASSERT_TRUE(reader.tryReceive(out, sizeof out));
    EXPECT_EQ(out[4], 0xab);
    EXPECT_EQ(out[575], 0xab);
}

TEST(MessageQueueTest, OpeningRefusesMissingAndForeignLayouts) {
    const std::string name = "vtipcrsp" + uniqueKey() + ".2";
    // The error names the mutex, so a queue that does not exist is noticed there before its block
    // is mapped.
    EXPECT_EQ(thrownText([&] { MessageQueue q(name); }), "Cannot open NamedMutex");
    MessageQueue writer(name, MessageQueue::kCapacity, MessageQueue::kSlotSize);
    // A peer that rewrites the geometry or the read index cannot send us out of the block.
    IPCMemoryBuffer block;
    block.reopen(name);
    std::int32_t huge = 1 << 20;
    // The first word is the capacity. 1 << 20 slots cannot fit in the block, so opening must fail;
    // ten restores the true value for the reader below.
    std::memcpy(block.data(), &huge, 4);
    EXPECT_EQ(thrownText([&] { MessageQueue q(name); }), "IPC cannot map view of file");
    std::int32_t ten = 10;
    std::memcpy(block.data(), &ten, 4);
    MessageQueue reader(name);
    // The read index is planted after both sides have opened, so a check made only on opening
    // would miss it. Send and receive must each test it and return false.
    std::memcpy(block.data() + 8, &huge, 4);
    std::uint8_t out[kMaxRecordSize];
    EXPECT_FALSE(writer.send(&ten, 4, 0));
    EXPECT_FALSE(reader.receive(out, sizeof out, 0));
}

// Every object of a queue cut to nothing by the peer: an error, never SIGBUS.
TEST(MessageQueueTest, ObjectsCutShortByThePeerAreErrors) {
    const std::string base = "vtipcreq" + uniqueKey() + ".3";
    for (const std::string& cut : {std::string(), std::string("_mutex"), std::string("_sentCond"),
                                   std::string("_sentCond_signalEvent")}) {
        SCOPED_TRACE(cut);
        // The length of the suffix keeps the rounds on separate names: "_mutex" ends in .36 and
        // "_sentCond" in .39.
        const std::string name = base + std::to_string(cut.size());
        MessageQueue writer(name, MessageQueue::kCapacity, MessageQueue::kSlotSize);
        // Mutexes and events are stored under a prefix of their own, while the block and the
        // condition's count use the plain name.
        std::string object = name + cut;
        if (cut == "_mutex")
            object = "lustrane-mutex." + object;
        else if (cut == "_sentCond_signalEvent")
            object = "lustrane-event." + object;
        const int fd =
            shm_open(lustrane::platform::NamedSharedMemory::posixName(object).c_str(), O_RDWR, 0600);
        ASSERT_GE(fd, 0) << object;
        // The writer's mapping stays while its object shrinks to zero bytes, and touching a page
        // beyond the end of the object would raise SIGBUS.
        ASSERT_EQ(ftruncate(fd, 0), 0);
        close(fd);
        // One message goes in and two receives follow, so the second finds the queue empty and has
        // to go through the waiting path.
        std::uint8_t record[16] = {};
        // The send notifies (waiter count), the receive waits (event): one of them meets the cut.
        EXPECT_ANY_THROW({
            writer.send(record, sizeof record, 0);
            writer.receive(record, sizeof record, 0);
            writer.receive(record, sizeof record, 0);
        });
    }
}

TEST(LinkNamesTest, NumbersStayApartAndOnlyOwnPatternsOpen) {
    // Without the dot both pairs would run together to 12345 and share one queue.
    EXPECT_NE(requestQueueName("12", 345), requestQueueName("123", 45));
    EXPECT_EQ(requestQueueName("12", 345), "vtipcreq12.345");
    EXPECT_EQ(responseQueueName("4711", 9), "vtipcrsp4711.9");

    struct Case {
        const char* name;
        const char* tag;
        const char* id;
        bool ok;
    } cases[] = {
        {"SetParams345.0", "SetParams", "345", true},     {"SetParams345", "SetParams", "345", true},
        {"SetParams345.12", "SetParams", "345", true},    {"SetParams3451", "SetParams", "345", false},
        {"SetParams34.5", "SetParams", "345", false},     {"GetParams345.0", "SetParams", "345", false},
        {"SetParams345.", "SetParams", "345", false},     {"SetParams345.0x", "SetParams", "345", false},
        {"../SetParams345.0", "SetParams", "345", false}, {"", "SetParams", "345", false},
        {"SetParams.0", "SetParams", "", false},
    };
    // A match needs the tag, the exact id and then either the end or a dot with digits:
    // SetParams3451 fails because its number goes on after 345, and an empty id is refused.
    for (const Case& c : cases)
        EXPECT_EQ(isLinkBufferName(c.name, c.tag, c.id), c.ok) << c.name;

    char field[kNameFieldSize];
    // Forty characters are cut to the 32 the field can give back.
    writeNameField(field, std::string(40, 'x'));
    EXPECT_EQ(readNameField(field), std::string(32, 'x'));
    writeNameField(field, "In12.0");
    EXPECT_EQ(readNameField(field), "In12.0");
    // The field was full of x before this shorter write, so zeros at 6, right after the name, and
    // at 31 show that the old tail was cleared too.
    EXPECT_EQ(field[6], 0);
    EXPECT_EQ(field[31], 0);
}

// Which shared objects a crashed run's clean-up may remove: the link's own
// blocks, mutexes and events, and nothing else of ours.
TEST(LinkNamesTest, OnlyTheLinksOwnObjectsCount) {
    const struct {
        const char* name;
        bool ok;
        const char* rest;
    } cases[] = {
        {"vtipcreq12.345", true, "12.345"},
        {"lustrane-mutex.vtipcrsp12.345_mutex", true, "12.345_mutex"},
        {"lustrane-event.OutData7.0_cond", true, "7.0_cond"},
        {"In4711.0", true, "4711.0"},
        {"lustrane-mutex.lustrane-test_mutex_25583.4febeb06a2253fce", false, ""},
        {"lustrane-settings", false, ""},
        {"xvtipcreq12.345", false, ""},
        {"lustrane-mutex.", false, ""},
    };
    for (const auto& c : cases) {
        // On a match this receives what follows the prefix and the tag, so it starts with the key:
        // "7.0_cond" for the OutData event. It is compared only for accepted names.
        std::string rest;
        EXPECT_EQ(isLinkObjectName(c.name, &rest), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(rest, c.rest) << c.name;
        }
    }
}

// The byte layouts of the records, worked once by hand: the plug-in's codec
// reads the same table.
TEST(MessagesTest, WorkedRecordBytes) {
    // Value initialisation zeroes the fields not set below, so the comparison with the golden
    // bytes does not depend on stack contents.
    msgReadScaledInputPixels m{};
    m.selector = selReadScaledInputPixels;
    m.rect = WireRect{10, 110, 20, 220};
    m.scale = 1;
    m.reopenBuffer = 1;
    m.rowBytes = 0x1234;
    writeNameField(m.bufferName, "In4711.0");
    const auto& golden = linktest::goldenRecords();
    const auto* b = reinterpret_cast<const std::uint8_t*>(&m);
    EXPECT_EQ(std::memcmp(b, golden[0].head.data(), golden[0].head.size()), 0);
    // 0x1234 has two different bytes, so the low one coming first pins the little-endian order.
    EXPECT_EQ(b[28], 0x34);
    EXPECT_EQ(b[29], 0x12);
    // Nine bytes take in the zero after the eight characters of the name.
    EXPECT_EQ(std::memcmp(b + 43, "In4711.0", 9), 0);

    const msgFinishedRendering f{selFinishedRendering, 1, -108};
    EXPECT_EQ(std::memcmp(&f, golden[1].head.data(), golden[1].head.size()), 0);
    const msgSetExitDeadline d{selSetExitDeadline, 600};
    EXPECT_EQ(std::memcmp(&d, golden[2].head.data(), golden[2].head.size()), 0);
}
