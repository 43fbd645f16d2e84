#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lustrane::platform {

int currentProcessId();

// Whether a process of that id runs, by its id alone (no handle held, so an id reused
// since counts as running). A zombie, dead but not yet reaped by its parent, does not.
bool processRuns(int pid);

// A held reference to another process (a pidfd), so that its id cannot be
// reused under us while we test whether it lives.
class ProcessHandle {
public:
    // Null when no process of that id runs (or pidfds are refused).
    static std::unique_ptr<ProcessHandle> open(int pid);
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    int pid() const { return m_pid; }
    // False once the process has exited. A child of ours is reaped here, or
    // its zombie would look alive.
    bool isAlive();

private:
    ProcessHandle(int pid, int fd) : m_pid(pid), m_fd(fd) {}
    int m_pid;
    int m_fd;
};

// Starts a program with an argument vector, never through a shell. The
// environment is ours. Returns the child's id, or -1.
int spawnProcess(const std::string& program, const std::vector<std::string>& arguments);

} // namespace lustrane::platform
