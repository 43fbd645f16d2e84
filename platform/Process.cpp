#include "platform/Process.h"

#include <cerrno>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lustrane::platform {

int currentProcessId() {
    return int(getpid());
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
