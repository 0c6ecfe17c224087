// A tmux server started by a test ends with the test, and takes its socket
// with it, whether the test finishes or dies.
#include "support/tmux_driver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_process.h"

namespace kinfold::testing {
namespace {

// Whether a server still answers on the socket.
bool ServerAnswers(const std::string& socket) {
  return RunProcess({"/usr/bin/env", "tmux", "-S", socket, "has-session"}).exit_code == 0;
}

TEST(TmuxSession, EndsTheServerAndRemovesItsSocket) {
  std::string socket;
  {
    TmuxSession session({"sleep", "60"}, {});
    ASSERT_TRUE(session.ok());
    socket = session.socket_path();
    EXPECT_TRUE(ServerAnswers(socket));
    EXPECT_TRUE(std::filesystem::exists(socket));
  }
  EXPECT_FALSE(ServerAnswers(socket));
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
}

// A test process that dies on a signal never runs its destructors; the
// session's server and socket must go all the same.
class DyingTest : public ::testing::TestWithParam<int> {};

TEST_P(DyingTest, EndsTheServerAndRemovesItsSocket) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto* session = new TmuxSession({"sleep", "60"}, {});
    std::string line = session->ok() ? session->socket_path() + "\n" : "\n";
    if (write(fds[1], line.data(), line.size()) < 0) _exit(3);
    close(fds[1]);
    raise(GetParam());
    _exit(4);
  }
  close(fds[1]);
  std::string socket;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') socket += c;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_FALSE(socket.empty()) << "the session did not come up";
  // Under a sanitizer the crash ends as its report's abort.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(ServerAnswers(socket));
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, DyingTest, ::testing::Values(SIGABRT, SIGSEGV, SIGTERM, SIGINT));

}  // namespace
}  // namespace kinfold::testing
