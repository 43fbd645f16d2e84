#include "platform/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lustrane::platform {

int currentProcessId() {
    return int(getpid());
}

namespace {

// A zombie still answers kill(pid, 0), and its id cannot be taken by another process
// until it is reaped, so its state settles it.
bool isZombie(int pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Gone between kill() and here: reaped meanwhile; unless no /proc is there to ask.
        static const bool procMounted = access("/proc/self/stat", R_OK) == 0;
        return errno == ENOENT && procMounted;
    }
    char text[512];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // "pid (name) S ...": the name may hold blanks and parentheses; the state follows the last ')'.
    const char* paren = std::strrchr(text, ')');
    return paren && paren[1] == ' ' && (paren[2] == 'Z' || paren[2] == 'X');
}

} // namespace

bool processRuns(int pid) {
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM) && !isZombie(pid);
}

std::unique_ptr<ProcessHandle> ProcessHandle::open(int pid) {
    if (pid <= 0)
        return nullptr;
    const long fd = syscall(SYS_pidfd_open, pid_t(pid), 0u);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<ProcessHandle>(new ProcessHandle(pid, int(fd)));
}

ProcessHandle::~ProcessHandle() {
    close(m_fd);
}

bool ProcessHandle::isAlive() {
    pollfd p{m_fd, POLLIN, 0};
    const int r = poll(&p, 1, 0);
    if (r == 0)
        return true;
    if (r < 0)
        return true; // cannot tell: count it as alive, as a failed query does
    // Exited. Reap it when it is our child; for another process's child this fails harmlessly.
    siginfo_t info{};
    waitid(P_PIDFD, id_t(m_fd), &info, WEXITED | WNOHANG);
    return false;
}

int spawnProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return int(pid);
}

} // namespace lustrane::platform
