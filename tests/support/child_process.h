#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace kinfold::testing {

// How a child ended: its exit status, or 128 + the signal that ended it.
// kChildCannotStart when the child could not be set up as asked.
inline constexpr int kChildCannotStart = 77;

// Runs `body` in a forked child and returns how the child ended: 0 when its
// expectations held, 1 when one failed. What the child changes in memory
// (limits, the root, the current directory) stays in the child.
inline int RunInChild(const std::function<void()>& body,
                      const std::function<bool()>& set_up = nullptr) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (set_up && !set_up()) _exit(kChildCannotStart);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `body` in a child whose whole file system is a fresh, empty one
// mounted over `dir` in a mount namespace of the child's own, with the
// child's root moved into it (with /proc, as a system has it): nothing the
// body writes, not even into "/", reaches the host's files.
// kChildCannotStart when the host allows no private mounts.
inline int RunInPrivateRoot(const std::string& dir, const std::function<void()>& body) {
  return RunInChild(body, [&] {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("kinfold-test", dir.c_str(), "tmpfs", 0, "size=16m") == 0 &&
           chroot(dir.c_str()) == 0 && chdir("/") == 0 && mkdir("/proc", 0555) == 0 &&
           mount("proc", "/proc", "proc", 0, nullptr) == 0;
  });
}

// Runs `body` in a child that may have at most `bytes` of address space, so
// that memory runs out as it would on a smaller machine.
inline int RunWithMemoryLimit(rlim_t bytes, const std::function<void()>& body) {
  return RunInChild(body, [bytes] {
    struct rlimit limit = {bytes, bytes};
    return setrlimit(RLIMIT_AS, &limit) == 0;
  });
}

}  // namespace kinfold::testing
