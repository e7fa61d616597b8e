/*
 * Runs a program as a child process and waits for it under a time limit. run_program builds the
 * argument vector and the child's descriptors (input and output from `streams` or the null device,
 * error output always the null device), starts it with posix_spawn with no blocked signals and
 * SIGPIPE at its default, and hands the pid to wait_child. wait_child alternates a non-blocking
 * reap with a sleep on a pidfd, or on 10 ms naps when none can be opened. When time runs out it
 * kills the child and, if it still has not ended a second later, leaves it to a detached thread
 * that reaps it.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace somarel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so a deadline 0.3 ms away still gives a 1 ms poll rather than 0; 0 only once it has
// passed, which ends the wait loop.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

Result<int> status_to_result(int status) {
  // Any exit code is a success value, 1 as much as 0; only a signal or an abnormal end is an
  // error.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    return fail(std::string("ended by signal ") + std::to_string(WTERMSIG(status)));
  }
  return fail("ended abnormally");
}

enum class ChildState { Ended, Running, Lost };

// Reaps `pid` without blocking. Lost: the wait failed (someone else reaped
// it), so its exit status is unknown.
ChildState try_reap(pid_t pid, int& status) {
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return ChildState::Ended;
    if (got == 0) return ChildState::Running;
    // EINTR retries; any other failure, such as ECHILD after another reaper, gives Lost.
    if (errno != EINTR) return ChildState::Lost;
  }
}

// Sleeps until the child ends or the deadline passes; gives the last state.
ChildState wait_until(pid_t pid, Clock::time_point deadline, int& status) {
  // The pidfd becomes readable when the child ends; -1 where the call is not available, which
  // selects the sleeping fallback.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  ChildState state = ChildState::Running;
  for (;;) {
    // The reap comes before each sleep, so a child that ended before the pidfd was opened is still
    // seen at once.
    state = try_reap(pid, status);
    if (state != ChildState::Running) break;
    int left = remaining_ms(deadline);
    if (left == 0) break;
    if (pidfd >= 0) {
      pollfd watch{pidfd, POLLIN, 0};
      // The result of poll is ignored: an interrupted or early wake-up just loops back to the reap
      // and the remaining time.
      poll(&watch, 1, left);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return state;
}

}  // namespace

Result<int> wait_child(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  ChildState state = wait_until(pid, Clock::now() + limit, status);
  if (state == ChildState::Ended) return status_to_result(status);
  if (state == ChildState::Lost) return fail("wait failed");
  // Only reached while the child is still running.
  kill(pid, SIGKILL);
  // A killed child normally ends at once; one stuck in the kernel is left to
  // a background reaper so that no zombie stays behind.
  if (wait_until(pid, Clock::now() + std::chrono::seconds(1), status) == ChildState::Running) {
    // The pid is captured by value; the blocking waitpid may outlast this call.
    std::thread([pid] {
      int ignored = 0;
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return fail("time limit reached");
}

Result<int> run_program(const std::vector<std::string>& argv,
                        std::chrono::milliseconds limit, ChildStreams streams) {
  // Fails before any spawn, so args[0] below always exists.
  if (argv.empty()) return fail("no program");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The strings stay owned by `argv`, which outlives the spawn call; the cast only satisfies
  // posix_spawn's parameter type.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (streams.output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Closing every descriptor from 3 upward is done only where glibc 2.34 or later provides it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  // The child starts with no blocked signals and SIGPIPE at its default, so
  // it behaves as it would from a terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: argv[0] is taken as the path, with no search of PATH.
  int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  // Both objects are destroyed before the error check, so neither is leaked on failure.
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) return fail(std::string("could not start: ") + std::strerror(error));
  return wait_child(pid, limit);
}

}  // namespace somarel::platform
