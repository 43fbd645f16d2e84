#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lustrane;

namespace {

// Runs body in a child; its exit status, or 1000 + the signal that ended it.
template <class F> int terminationSignalsInChild(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10); // a body that hangs dies of SIGALRM
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

} // namespace

TEST(TerminationSignalsTest, EachSignalIsRecordedAndTwoCtrlCsForceTheEnd) {
    struct Case {
        std::vector<int> sent;
        int status; // the child's: the recorded signal, or 130 when forced
    } cases[] = {
        {{SIGTERM}, SIGTERM},
        {{SIGHUP}, SIGHUP},
        {{SIGINT}, SIGINT},
        {{SIGTERM, SIGINT}, SIGTERM},
        {{SIGINT, SIGINT}, 130},
        {{SIGTERM, SIGINT, SIGINT}, 130},
        {{SIGHUP, SIGTERM, SIGINT, SIGINT}, 130},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminationSignalsInChild([&] {
                      installTerminationSignalFlag();
                      for (int s : c.sent)
                          raise(s);
                      return terminationSignal();
                  }),
                  c.status)
            << c.sent.size() << " signals, first " << c.sent.front();
    }
}

// A call blocked when the signal comes must return, or the flag is never read.
TEST(TerminationSignalsTest, ABlockedReadIsInterrupted) {
    EXPECT_EQ(terminationSignalsInChild([] {
                  installTerminationSignalFlag();
                  int fds[2];
                  if (pipe(fds) != 0)
                      return 2;
                  const pthread_t reader = pthread_self();
                  std::thread sender([reader] {
                      usleep(100000);
                      pthread_kill(reader, SIGTERM);
                  });
                  char byte = 0;
                  const ssize_t n = read(fds[0], &byte, 1);
                  const int error = errno;
                  sender.join();
                  return n == -1 && error == EINTR && terminationSignal() == SIGTERM ? 0 : 3;
              }),
              0);
}
