/*
 * Gives processes blocks of memory they find by name, and removes a block when its last holder
 * lets go. Each shared memory object begins with a header page: a robust lock, the payload size
 * and a table of holder pids. createOrOpen and open both go through attach, which enters our pid
 * in that table; the destructor or the exit hook takes it out, whichever comes first. Pids of dead
 * processes are pruned on the way, so a killed process does not keep a block alive. Within a
 * process, attached blocks form a list guarded by the mutex in Holdings.
 */
#include "platform/NamedSharedMemory.h"

#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lustrane::platform {

namespace {

constexpr std::uint32_t kMagic = 0x4C53484Du; // "LSHM"
constexpr int kMaxHolders = 256;
// The payload starts at this offset, and an opener first maps just this much to learn the
// payload's size.
constexpr std::size_t kHeaderBytes = 4096;
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kRunMarkBytes = 32;

struct Header {
    // Stored last by the creator with release order and read with acquire order: whoever sees
    // kMagic also sees the finished header and payload.
    std::atomic<std::uint32_t> magic;
    // Set under the lock together with unlinking the name. An opener that got the object just
    // before sees it and starts again instead of joining a block nobody else can find.
    std::uint32_t dead;
    pthread_mutex_t lock;
    std::uint64_t size;
    std::uint32_t holderCount;
    // One entry for each attached object, not for each process: a process that attaches twice is
    // listed twice. The first holderCount entries are in use, guarded by lock.
    pid_t holders[kMaxHolders];
    // The creator's LUSTRANE_RUN, zero-filled (last, so that the fields before
    // keep their places): a test run tells its own blocks from other programs' by it.
    char runMark[kRunMarkBytes];
};
static_assert(sizeof(Header) <= kHeaderBytes, "the header must fit its page");

void lockHeader(Header* h) {
    if (pthread_mutex_lock(&h->lock) == EOWNERDEAD)
        pthread_mutex_consistent(&h->lock);
}

// Read once: the environment is not safe to read while another thread may set it.
const std::string& runMark() {
    static const std::string mark = [] {
        const char* set = std::getenv("LUSTRANE_RUN");
        std::string text = set ? set : "";
        // Cut to 31 bytes, so at least one zero follows the mark in the header.
        if (text.size() >= kRunMarkBytes)
            text.resize(kRunMarkBytes - 1);
        return text;
    }();
    return mark;
}

bool alive(pid_t pid) {
    return processRuns(int(pid));
}

// Packs the living pids to the front in place: 10, 20, 30 with 20 dead becomes 10, 30 and a count
// of 2. The caller holds the header lock. The second bound keeps a damaged count from leading
// beyond the table.
void pruneDead(Header* h) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < h->holderCount && i < std::uint32_t(kMaxHolders); ++i)
        if (alive(h->holders[i]))
            h->holders[kept++] = h->holders[i];
    h->holderCount = kept;
}

// Needs the header lock, except in the creator before magic is stored. False when all 256 places
// are taken.
bool addHolder(Header* h) {
    if (h->holderCount >= std::uint32_t(kMaxHolders))
        return false;
    h->holders[h->holderCount++] = getpid();
    return true;
}

// Closes its descriptor at the end of the scope, unless release has handed it on; this covers the
// many early returns below.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

} // namespace

// The blocks this process holds, for the release at exit: a list through the blocks
// themselves, so that nothing here has a destructor to run before a late block's own.
struct NamedSharedMemory::Holdings {
    // Guards the list links and the m_released flag of the blocks in it.
    std::mutex mutex;
    NamedSharedMemory* first = nullptr;
    bool hooked = false;
};

NamedSharedMemory::Holdings& NamedSharedMemory::holdings() {
    static_assert(std::is_trivially_destructible<Holdings>::value, "outlives every block");
    static Holdings all;
    return all;
}

namespace {

// A creator sizes its object right after creating it; one still short of a
// header a second after its last change was shrunk or abandoned half-made.
bool unsizedForLong(const struct stat& st) {
    // The file's change time is wall-clock time, so the wall clock is what it is compared with.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double age =
        double(now.tv_sec - st.st_ctim.tv_sec) + 1e-9 * double(now.tv_nsec - st.st_ctim.tv_nsec);
    return age > 1.0;
}

} // namespace

std::string NamedSharedMemory::posixName(const std::string& name) {
    std::string clean;
    bool replaced = false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        clean += ok ? char(c) : '_';
        replaced = replaced || !ok;
    }
    // "my block" becomes "/my_block." and 16 hex digits, while "my_block" stays "/my_block". The
    // hash covers the whole name, so long names that differ only after byte 200 stay apart too.
    if (replaced || clean.size() > kMaxNameBytes) {
        // FNV-1a of the original keeps names that differ only in replaced bytes apart.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        char text[24];
        std::snprintf(text, sizeof text, ".%016llx", static_cast<unsigned long long>(hash));
        if (clean.size() > kMaxNameBytes)
            clean.resize(kMaxNameBytes);
        clean += text;
    }
    return "/" + clean;
}

std::unique_ptr<NamedSharedMemory>
NamedSharedMemory::createOrOpen(const std::string& name, std::size_t size,
                                const std::function<void(std::uint8_t*)>& init) {
    return attach(name, true, size, init);
}

std::unique_ptr<NamedSharedMemory> NamedSharedMemory::open(const std::string& name) {
    return attach(name, false, 0, {});
}

// Each attempt creates the object, joins a living one, or finds one that is vanishing and goes
// round again; after 50 attempts it gives up with null. Errors that a retry would not cure return
// null at once. The init function runs in the creator alone.
std::unique_ptr<NamedSharedMemory> NamedSharedMemory::attach(const std::string& name, bool mayCreate,
                                                             std::size_t size,
                                                             const std::function<void(std::uint8_t*)>& init) {
    const std::string posix = posixName(name);
    // A limit of 1 TiB, so that adding the header cannot overflow.
    if (size > (std::size_t(1) << 40))
        return nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        Fd fd;
        bool created = false;
        if (mayCreate) {
            // O_EXCL lets exactly one process create the name; the others get EEXIST and go on as
            // openers.
            fd.fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd.fd >= 0)
                created = true;
            else if (errno != EEXIST)
                return nullptr;
        }
        if (!created) {
            fd.fd = shm_open(posix.c_str(), O_RDWR, 0600);
            if (fd.fd < 0) {
                if (errno == ENOENT && mayCreate)
                    continue; // unlinked meanwhile: create it
                return nullptr;
            }
            // Only our own user's private blocks: anyone else's could be a trap.
            struct stat st;
            if (fstat(fd.fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
                return nullptr;
        }

        std::unique_ptr<NamedSharedMemory> m(new NamedSharedMemory);
        m->m_posixName = posix;
        if (created) {
            const std::size_t total = kHeaderBytes + size;
            // The new bytes are zero, so magic reads as unfinished until it is stored below.
            if (ftruncate(fd.fd, off_t(total)) != 0) {
                shm_unlink(posix.c_str());
                return nullptr;
            }
            void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd.fd, 0);
            if (p == MAP_FAILED) {
                shm_unlink(posix.c_str());
                return nullptr;
            }
            auto* h = static_cast<Header*>(p);
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
            pthread_mutex_init(&h->lock, &attr);
            pthread_mutexattr_destroy(&attr);
            h->size = size;
            h->dead = 0;
            h->holderCount = 0;
            std::memset(h->runMark, 0, sizeof h->runMark);
            std::memcpy(h->runMark, runMark().data(), runMark().size());
            // No lock is needed yet, as openers leave the table alone until magic is stored.
            addHolder(h);
            m->m_mapping = p;
            m->m_mappingSize = total;
            m->m_data = static_cast<std::uint8_t*>(p) + kHeaderBytes;
            m->m_size = size;
            m->m_created = true;
            // The descriptor stays open for the life of the object because intact() asks it for
            // the size.
            m->m_fd = fd.release();
            // Runs before magic is stored, so nobody sees a half-made payload. It must finish
            // within the two seconds openers wait, or they take the creator for dead and unlink
            // the name.
            if (init)
                init(m->m_data);
            h->magic.store(kMagic, std::memory_order_release);
            m->track();
            return m;
        }

        // Wait for the creator to finish the header; one that died half-way
        // leaves a block nobody can use, which we remove.
        Header* h = nullptr;
        bool ready = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat st;
            if (fstat(fd.fd, &st) != 0)
                return nullptr;
            // The object has size 0 until the creator's ftruncate; touching a page beyond its end
            // would fault.
            if (std::size_t(st.st_size) >= kHeaderBytes) {
                if (!h) {
                    void* p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.fd, 0);
                    if (p == MAP_FAILED)
                        return nullptr;
                    h = static_cast<Header*>(p);
                }
                if (h->magic.load(std::memory_order_acquire) == kMagic) {
                    ready = true;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ready) {
            if (h)
                munmap(h, kHeaderBytes);
            // The next attempt can then create the name afresh; a plain open finds nothing and
            // returns null.
            shm_unlink(posix.c_str());
            continue;
        }
        const std::uint64_t visible = h->size;
        munmap(h, kHeaderBytes);
        struct stat st;
        // The header's size is checked against the object's real one, because a mapping longer
        // than the object faults beyond its end.
        if (fstat(fd.fd, &st) != 0 || std::uint64_t(st.st_size) < kHeaderBytes + visible)
            return nullptr;
        const std::size_t total = kHeaderBytes + std::size_t(visible);
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd.fd, 0);
        if (p == MAP_FAILED)
            return nullptr;
        h = static_cast<Header*>(p);
        lockHeader(h);
        // The last holder let go between our open and our lock.
        if (h->dead) {
            pthread_mutex_unlock(&h->lock);
            munmap(p, total);
            continue;
        }
        pruneDead(h);
        if (h->holderCount == 0) {
            // Every holder is gone: the block no longer exists for anyone.
            h->dead = 1;
            shm_unlink(posix.c_str());
            pthread_mutex_unlock(&h->lock);
            munmap(p, total);
            continue;
        }
        // Done under the same lock as the pruning, so the last other holder cannot mark the block
        // dead in between.
        const bool added = addHolder(h);
        pthread_mutex_unlock(&h->lock);
        if (!added) {
            munmap(p, total);
            return nullptr;
        }
        m->m_mapping = p;
        m->m_mappingSize = total;
        m->m_data = static_cast<std::uint8_t*>(p) + kHeaderBytes;
        // The creator's size, not the one asked for: callers must check size() before they use the
        // block.
        m->m_size = std::size_t(visible);
        m->m_fd = fd.release();
        m->track();
        return m;
    }
    return nullptr;
}

// Asks the descriptor and never touches the mapping, so it can be called when the mapping itself
// would fault. The answer holds for the moment of the call.
bool NamedSharedMemory::intact() const {
    struct stat st;
    return m_mapping && m_fd >= 0 && fstat(m_fd, &st) == 0 && std::uint64_t(st.st_size) >= m_mappingSize;
}

void NamedSharedMemory::track() {
    // A forked child inherits the list but has no entry in the pid tables; the exit hook compares
    // this pid and leaves the parent's blocks alone.
    m_holderPid = int(getpid());
    Holdings& all = holdings();
    std::lock_guard<std::mutex> lock(all.mutex);
    // In a library that is unloaded, this runs when it is unloaded.
    if (!std::exchange(all.hooked, true))
        std::atexit(&NamedSharedMemory::releaseAllAtExit);
    m_next = all.first;
    if (m_next)
        m_next->m_previous = this;
    all.first = this;
}

// The caller holds the Holdings mutex. Without a previous block this one is the head of the list,
// so the head moves on.
void NamedSharedMemory::untrack() {
    if (m_previous)
        m_previous->m_next = m_next;
    else
        holdings().first = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    m_previous = m_next = nullptr;
}

// Gives up the holds but keeps the mappings and the list, so static objects destroyed later can
// still reach their blocks. m_released tells their destructors that the hold is already gone.
void NamedSharedMemory::releaseAllAtExit() {
    Holdings& all = holdings();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (NamedSharedMemory* m = all.first; m; m = m->m_next)
        if (m->m_holderPid == int(getpid()) && !std::exchange(m->m_released, true))
            m->releaseHold();
}

NamedSharedMemory::~NamedSharedMemory() {
    // An attach that failed before mapping leaves such an object; it was never tracked and has
    // nothing to release.
    if (!m_mapping)
        return;
    Fd fd;
    // Closed when the destructor ends, after releaseHold, whose intact() check still needs it.
    fd.fd = m_fd;
    bool released;
    {
        std::lock_guard<std::mutex> lock(holdings().mutex);
        untrack();
        // Read and set under the mutex, so that the exit hook and this destructor cannot both
        // remove an entry; a second removal could take that of another object of this process.
        released = std::exchange(m_released, true);
    }
    if (!released)
        releaseHold();
    munmap(m_mapping, m_mappingSize);
}

void NamedSharedMemory::releaseHold() {
    if (!intact()) {
        // Shrunk under us: the header is gone with it, so the object is of no
        // use to anyone; remove the name without touching the mapping.
        shm_unlink(m_posixName.c_str());
        return;
    }
    auto* h = static_cast<Header*>(m_mapping);
    lockHeader(h);
    pruneDead(h);
    const pid_t self = getpid();
    // Removes a single entry, since other objects of this process may hold the block too. The last
    // entry fills the gap: 10, 20, 30 without 10 becomes 30, 20.
    for (std::uint32_t i = 0; i < h->holderCount; ++i)
        if (h->holders[i] == self) {
            h->holders[i] = h->holders[h->holderCount - 1];
            --h->holderCount;
            break;
        }
    // Marked dead and unlinked before the lock is let go, so an opener waiting for it finds dead
    // set.
    if (h->holderCount == 0) {
        h->dead = 1;
        shm_unlink(m_posixName.c_str());
    }
    pthread_mutex_unlock(&h->lock);
}

namespace {

// The names in /dev/shm that match, without the leading "/".
std::vector<std::string> matchingNames(const std::function<bool(const std::string&)>& match) {
    // Collected in full first, so the callers unlink names after the folder has been read.
    std::vector<std::string> names;
    DIR* dir = opendir("/dev/shm");
    if (!dir)
        return names;
    while (dirent* e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && match(n))
            names.push_back(n);
    }
    closedir(dir);
    return names;
}

} // namespace

// Removes matching names of our own user whether or not someone holds them. Processes that have a
// block mapped keep their memory, but later openers no longer find it.
void NamedSharedMemory::removeAllNamed(const std::function<bool(const std::string&)>& match) {
    for (const std::string& n : matchingNames(match)) {
        struct stat st;
        if (fstatat(AT_FDCWD, ("/dev/shm/" + n).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid())
            shm_unlink(("/" + n).c_str());
    }
}

void NamedSharedMemory::removeAbandoned(const std::function<bool(const std::string&)>& match) {
    for (const std::string& n : matchingNames(match)) {
        // Opening prunes dead holders and removes a block that has none left;
        // a block someone still holds only sees us come and go.
        Fd fd;
        fd.fd = shm_open(("/" + n).c_str(), O_RDWR, 0600);
        if (fd.fd < 0)
            continue;
        struct stat st;
        if (fstat(fd.fd, &st) != 0 || st.st_uid != geteuid())
            continue;
        // Without a whole header there is no lock or table to consult, so age decides: a young
        // object may belong to a creator that has not sized it yet.
        if (std::size_t(st.st_size) < kHeaderBytes) {
            if (unsizedForLong(st))
                shm_unlink(("/" + n).c_str());
            continue;
        }
        void* p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.fd, 0);
        if (p == MAP_FAILED)
            continue;
        auto* h = static_cast<Header*>(p);
        // A block of full size without the magic may still be in the making and is left as it is.
        if (h->magic.load(std::memory_order_acquire) == kMagic) {
            lockHeader(h);
            pruneDead(h);
            // A block already dead has had its name unlinked, and the name may belong to a new
            // block by now.
            if (h->holderCount == 0 && !h->dead) {
                h->dead = 1;
                shm_unlink(("/" + n).c_str());
            }
            pthread_mutex_unlock(&h->lock);
        }
        munmap(p, kHeaderBytes);
    }
}

// Takes the name without its leading "/", as it is listed in /dev/shm. Needs no lock, because the
// mark is written before magic and not changed afterwards. Empty when the block cannot be read, is
// unfinished or belongs to another user, and also when its creator had no mark.
std::string NamedSharedMemory::runMarkOf(const std::string& posixName) {
    Fd fd;
    fd.fd = shm_open(("/" + posixName).c_str(), O_RDONLY, 0);
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || st.st_uid != geteuid() ||
        std::size_t(st.st_size) < kHeaderBytes)
        return {};
    void* p = mmap(nullptr, kHeaderBytes, PROT_READ, MAP_SHARED, fd.fd, 0);
    if (p == MAP_FAILED)
        return {};
    const auto* h = static_cast<const Header*>(p);
    std::string mark;
    if (h->magic.load(std::memory_order_acquire) == kMagic)
        mark.assign(h->runMark, strnlen(h->runMark, sizeof h->runMark));
    munmap(p, kHeaderBytes);
    return mark;
}

} // namespace lustrane::platform
