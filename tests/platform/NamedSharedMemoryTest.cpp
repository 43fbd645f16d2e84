/*
 * Follows named shared memory and named mutexes through their life: how names are formed, who
 * creates and who joins, and what happens when a holder closes, exits, crashes or lingers as a
 * zombie. Forked children act as the other processes and report through their exit status. The
 * parent then checks through the same classes, or looks straight at the object's file under
 * /dev/shm.
 */
#include "platform/NamedSharedMemory.h"
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using lustrane::platform::NamedMutex;
using lustrane::platform::NamedSharedMemory;

namespace {

// The spaces are characters that posixName has to replace, so tests using these names cover that
// path too. Build the name before forking, because it contains the caller's process id.
std::string namedSharedMemoryUniqueName(const char* tag) {
    return std::string("lustrane-test ") + tag + " " + std::to_string(getpid());
}

// Runs body in a child process; returns its exit status.
template <class F> int namedSharedMemoryInChild(F body) {
    // The child leaves by _exit once body returns: body's own locals have been destroyed by then,
    // but the parent's copied handles and stdio buffers are left alone.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which cannot be mistaken for the 0 that the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(NamedSharedMemoryTest, PosixNamesAreSafeAndDistinct) {
    EXPECT_EQ(NamedSharedMemory::posixName("Plain-name_1.x"), "/Plain-name_1.x");
    // All three read as Lustrane_7 once the space and the slash are replaced. The part after the
    // dot keeps the rewritten names apart from each other and from the name that really has an
    // underscore.
    const std::string a = NamedSharedMemory::posixName("Lustrane 7");
    const std::string b = NamedSharedMemory::posixName("Lustrane/7");
    const std::string c = NamedSharedMemory::posixName("Lustrane_7");
    EXPECT_EQ(a.rfind("/Lustrane_7.", 0), 0u) << a;
    EXPECT_EQ(std::set<std::string>({a, b, c}).size(), 3u);
    // The two long names differ only in their last character, so merely cutting them to 255, the
    // Linux limit for a file name, would make them equal.
    const std::string longName = NamedSharedMemory::posixName(std::string(1000, 'x'));
    const std::string longOther = NamedSharedMemory::posixName(std::string(999, 'x') + "y");
    EXPECT_LE(longName.size(), 255u);
    EXPECT_NE(longName, longOther);
    // The search starts at 1 to skip the leading slash, the only one a portable shared memory name
    // may have.
    for (const std::string& n : {a, b, longName})
        EXPECT_EQ(n.find('/', 1), std::string::npos) << n;
}

TEST(NamedSharedMemoryTest, BlocksAreSharedSizedByTheirCreatorAndGoneWithTheLastHolder) {
    const std::string name = namedSharedMemoryUniqueName("shared block");
    EXPECT_EQ(NamedSharedMemory::open(name), nullptr);
    auto first =
        NamedSharedMemory::createOrOpen(name, 1000, [](std::uint8_t* d) { std::memcpy(d, "init", 4); });
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    EXPECT_EQ(first->size(), 1000u);
    // The block already exists, so the 50 asked for is ignored and the creator's 1000 stands.
    auto second = NamedSharedMemory::createOrOpen(name, 50);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_EQ(second->size(), 1000u);
    EXPECT_EQ(std::memcmp(second->data(), "init", 4), 0);

    // Another process sees and changes the same bytes.
    EXPECT_EQ(namedSharedMemoryInChild([&] {
                  auto m = NamedSharedMemory::open(name);
                  if (!m || std::memcmp(m->data(), "init", 4) != 0)
                      return 1;
                  // Offset 10 keeps clear of the "init" bytes. The child's handle closes when the
                  // lambda returns, and that must not remove the block its parent still holds.
                  std::memcpy(m->data() + 10, "child", 5);
                  return 0;
              }),
              0);
    EXPECT_EQ(std::memcmp(first->data() + 10, "child", 5), 0);

    first.reset();
    // The handle returned here is a temporary that is gone at the end of the statement, so
    // `second` is again the last holder.
    EXPECT_TRUE(NamedSharedMemory::open(name)); // still held by `second`
    second.reset();
    EXPECT_EQ(NamedSharedMemory::open(name), nullptr);
}

TEST(NamedSharedMemoryTest, ABlockWhoseHoldersAllCrashedIsGone) {
    const std::string name = namedSharedMemoryUniqueName("crashed holder");
    EXPECT_EQ(namedSharedMemoryInChild([&] {
                  auto m = NamedSharedMemory::createOrOpen(name, 64);
                  if (!m)
                      return 1;
                  m->data()[0] = 42;
                  _exit(0); // no destructor: the holder entry stays behind
              }),
              0);
    EXPECT_EQ(NamedSharedMemory::open(name), nullptr);
    auto fresh = NamedSharedMemory::createOrOpen(name, 64);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    // A zero where the child left 42 shows that this is a new block and not the old one taken
    // over.
    EXPECT_EQ(fresh->data()[0], 0);
}

// Looks at the file itself, since opening the block could change what is being checked. The
// argument brings its own leading slash.
bool shmExists(const std::string& posix) {
    struct stat st;
    return stat(("/dev/shm" + posix).c_str(), &st) == 0;
}

// A holder that died without letting go holds nothing, whether or not its parent has reaped
// it yet (a zombie still answers kill(pid, 0)); one that ends through exit() without
// unwinding, as Qt ends a program whose display has gone, lets go on its way out.
TEST(NamedSharedMemoryTest, AZombieHoldsNothingAndExitLetsGo) {
    const std::string zombieName = namedSharedMemoryUniqueName("zombie holder");
    const std::string zombiePosix = NamedSharedMemory::posixName(zombieName);
    // The child writes one byte after creating the block, so the parent cannot kill it before it
    // is a holder.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        auto m = NamedSharedMemory::createOrOpen(zombieName, 64);
        const char made = m ? 1 : 0;
        if (write(ready[1], &made, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char made = 0;
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(made, 1);
    kill(child, SIGKILL);
    siginfo_t info{};
    // WNOWAIT reports the death but leaves the child waitable, so it stays a zombie during the
    // sweep; the waitpid further down reaps it.
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0); // dead, not reaped
    EXPECT_TRUE(shmExists(zombiePosix));
    NamedSharedMemory::removeAbandoned([&](const std::string& n) { return "/" + n == zombiePosix; });
    EXPECT_FALSE(shmExists(zombiePosix)) << "its only holder is a zombie";
    waitpid(child, nullptr, 0);

    const std::string exitName = namedSharedMemoryUniqueName("exit holder");
    // The child ends through std::exit, which flushes its copy of the stdio buffers. Output still
    // pending at the fork would be printed twice.
    std::fflush(nullptr);
    EXPECT_EQ(namedSharedMemoryInChild([&] {
                  // Never destroyed: exit() does not unwind.
                  NamedSharedMemory* kept = NamedSharedMemory::createOrOpen(exitName, 64).release();
                  std::exit(kept ? 0 : 1);
                  // Not reached, but it gives the lambda the int result that _exit(body()) needs.
                  return 1;
              }),
              0);
    EXPECT_FALSE(shmExists(NamedSharedMemory::posixName(exitName)));
}

// A peer may cut an object to nothing under our mapping: touching it then is SIGBUS.
TEST(NamedSharedMemoryTest, AShrunkBlockIsNoticedNeverTouchedAndRemoved) {
    const std::string name = namedSharedMemoryUniqueName("shrunk");
    const std::string posix = NamedSharedMemory::posixName(name);
    {
        auto creator = NamedSharedMemory::createOrOpen(name, 4096);
        auto opener = NamedSharedMemory::open(name);
        ASSERT_TRUE(creator && opener);
        EXPECT_TRUE(creator->intact());
        EXPECT_TRUE(opener->intact());
        const int fd = shm_open(posix.c_str(), O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 0), 0);
        close(fd);
        // Both handles still have their mappings, so intact() must find out without reading
        // through them.
        EXPECT_FALSE(creator->intact());
        EXPECT_FALSE(opener->intact());
        EXPECT_EQ(NamedSharedMemory::open(name), nullptr);
    } // both destructors run on the cut object
    EXPECT_FALSE(shmExists(posix));

    // An object too small for a header, left by nobody we know: gone once it has sat a while.
    const std::string tiny = NamedSharedMemory::posixName(namedSharedMemoryUniqueName("tiny"));
    // O_EXCL makes sure the object is new. Without an ftruncate its size stays 0, as in the moment
    // between a creator's shm_open and its sizing.
    const int fd = shm_open(tiny.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    auto match = [&](const std::string& n) { return "/" + n == tiny; };
    NamedSharedMemory::removeAbandoned(match);
    EXPECT_TRUE(shmExists(tiny)) << "a creator may be about to size it";
    // The first sweep has to spare the object and the second has to take it, so the grace period
    // must be shorter than these 1100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    NamedSharedMemory::removeAbandoned(match);
    EXPECT_FALSE(shmExists(tiny));
}

TEST(NamedMutexTest, RecursiveExclusiveAndGrantedWhenTheOwnerDies) {
    const std::string name = namedSharedMemoryUniqueName("mutex");
    EXPECT_EQ(NamedMutex::open(name), nullptr);
    auto mutex = NamedMutex::createOrOpen(name);
    ASSERT_TRUE(mutex);
    mutex->lock();
    mutex->lock(); // recursive for its owner
    // The child returns 0 only if it could open the mutex and was refused the lock, so a failed
    // open is not taken for a refusal.
    EXPECT_EQ(namedSharedMemoryInChild([&] {
                  auto m = NamedMutex::open(name);
                  return m && !m->tryLock() ? 0 : 1;
              }),
              0);
    mutex->unlock();
    // Each lock needs its own unlock. If one were left out, the next child would block in lock()
    // and the parent in waitpid.
    mutex->unlock();

    // The child dies holding the lock; we get it all the same.
    EXPECT_EQ(namedSharedMemoryInChild([&] {
                  auto m = NamedMutex::open(name);
                  if (!m)
                      return 1;
                  m->lock();
                  _exit(0);
              }),
              0);
    // tryLock instead of lock, so a mutex still owned by the dead child fails the check and does
    // not hang the test.
    EXPECT_TRUE(mutex->tryLock());
    mutex->unlock();
}
