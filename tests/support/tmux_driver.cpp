#include "support/tmux_driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace kinfold::testing {
namespace {

// Runs a program without a shell and returns what it wrote on stdout.
std::string RunCapture(const std::vector<std::string>& argv, int* status_out) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (status_out) *status_out = status;
  return out;
}

std::string UniqueSocket() {
  static std::atomic<int> counter{0};
  return "kinfold-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const Options& options)
    : socket_(UniqueSocket()), target_("main") {
  std::vector<std::string> args = {"-f",          "/dev/null",
                                   "new-session", "-d",
                                   "-s",          target_,
                                   "-x",          std::to_string(options.width),
                                   "-y",          std::to_string(options.height)};
  if (!options.working_dir.empty()) {
    args.push_back("-c");
    args.push_back(options.working_dir);
  }
  args.push_back("env");
  args.push_back("LANG=C.UTF-8");
  args.push_back("LC_ALL=C.UTF-8");
  args.push_back("TERM=tmux-256color");
  for (const auto& [name, value] : options.env) args.push_back(name + "=" + value);
  for (const std::string& a : argv) args.push_back(a);
  std::vector<std::string> full = {"tmux", "-L", socket_};
  full.insert(full.end(), args.begin(), args.end());
  int status = 0;
  RunCapture(full, &status);
  ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok_) Tmux({"set-option", "-t", target_, "remain-on-exit", "on"});
}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> full = {"tmux", "-L", socket_};
  full.insert(full.end(), args.begin(), args.end());
  return RunCapture(full, nullptr);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(std::string_view text) {
  Tmux({"send-keys", "-t", target_, "-l", std::string(text)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Click(int row, int col) {
  std::string press = "\x1b[M";
  press += static_cast<char>(32 + 0);
  press += static_cast<char>(32 + col + 1);
  press += static_cast<char>(32 + row + 1);
  std::string release = "\x1b[M";
  release += static_cast<char>(32 + 3);
  release += static_cast<char>(32 + col + 1);
  release += static_cast<char>(32 + row + 1);
  SendBytes(press + release);
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", target_, "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::Capture() const { return Tmux({"capture-pane", "-p", "-t", target_}); }

std::string TmuxSession::CaptureWithAttributes() const {
  return Tmux({"capture-pane", "-p", "-e", "-t", target_});
}

std::vector<std::string> TmuxSession::CaptureLines() const {
  std::vector<std::string> lines;
  std::string text = Capture();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {
template <typename Pred>
bool Poll(Pred pred, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
}  // namespace

bool TmuxSession::WaitFor(std::string_view text, std::chrono::milliseconds timeout) const {
  return Poll([&] { return Capture().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::WaitGone(std::string_view text, std::chrono::milliseconds timeout) const {
  return Poll([&] { return Capture().find(text) == std::string::npos; }, timeout);
}

bool TmuxSession::WaitStable(std::chrono::milliseconds quiet,
                             std::chrono::milliseconds timeout) const {
  auto until = std::chrono::steady_clock::now() + timeout;
  std::string last = Capture();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string now = Capture();
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= quiet) {
      return true;
    }
  }
  return false;
}

bool TmuxSession::Exited() const {
  return Tmux({"display-message", "-p", "-t", target_, "#{pane_dead}"}).rfind("1", 0) == 0;
}

std::string TmuxSession::PaneFormat(std::string_view format) const {
  std::string value = Tmux({"display-message", "-p", "-t", target_, std::string(format)});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace kinfold::testing
