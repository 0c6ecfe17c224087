/*
 * Drives a terminal program inside a private tmux server by running the tmux command line once for
 * each action and reading its stdout. The constructor makes a socket directory, registers it in a
 * fixed table, and then starts the server; keys, resizes and screen captures all go through
 * Tmux(), which names that socket. The waiting methods poll captures until a condition holds or
 * time runs out. The destructor ends the server normally, while the table lets a signal handler do
 * the same when the process dies, so a slot must be filled before the server exists and freed
 * after it is gone.
 */
#include "support/tmux_driver.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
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
  // The parent's copy of the write end must close first, or read would never see end of file.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // otherwise block in write while the parent waits for it.
  waitpid(pid, &status, 0);
  if (status_out) *status_out = status;
  return out;
}

// The servers this process has running, so that a test that dies on a signal
// (an abort, a crash, a timeout's SIGTERM) still ends them and removes their
// sockets. The handler touches only these fixed buffers and async-signal-safe
// calls.
struct LiveServer {
  // Tells the handler that the rest of the slot is filled in. It is set last and cleared when the
  // server has been dealt with, since a signal can arrive between two statements.
  volatile sig_atomic_t used = 0;
  volatile pid_t pid = 0;
  char dir[128] = {};
  char socket[160] = {};
};
constexpr int kMaxLiveServers = 64;
LiveServer g_live[kMaxLiveServers];
std::mutex g_live_mutex;
constexpr int kEndingSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                  SIGILL,  SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[NSIG];

// Takes no lock, because locking a mutex is not async-signal-safe and the interrupted thread may
// hold it.
void EndLiveServers(int sig) {
  for (LiveServer& server : g_live) {
    if (!server.used) continue;
    // The pid stays 0 until the server has reported it, and kill with 0 would signal this
    // process's own group.
    if (server.pid > 0) kill(server.pid, SIGTERM);
    unlink(server.socket);
    // rmdir removes only an empty directory, so the socket has to go before it.
    rmdir(server.dir);
    server.used = 0;
  }
  // Whatever handled the signal before (a sanitizer's report, the default
  // ending) handles it now.
  sigaction(sig, &g_previous[sig], nullptr);
  // The signal is blocked while its own handler runs, so this one stays pending and reaches the
  // restored action when the handler returns.
  raise(sig);
}

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kEndingSignals) {
      struct sigaction action = {};
      action.sa_handler = EndLiveServers;
      sigemptyset(&action.sa_mask);
      // The previous action is kept for each signal. Installing twice would save this handler as
      // its own predecessor and make the raise loop, hence the once_flag.
      sigaction(sig, &action, &g_previous[sig]);
    }
  });
}

int Register(const std::string& dir, const std::string& socket) {
  InstallHandlersOnce();
  std::lock_guard lock(g_live_mutex);
  for (int i = 0; i < kMaxLiveServers; ++i) {
    LiveServer& server = g_live[i];
    // A path must fit with its terminating zero, so a directory name of 128 characters is refused
    // by every slot and the result is -1. The session then runs without cleanup on a signal.
    if (server.used || dir.size() >= sizeof server.dir || socket.size() >= sizeof server.socket) {
      continue;
    }
    std::snprintf(server.dir, sizeof server.dir, "%s", dir.c_str());
    std::snprintf(server.socket, sizeof server.socket, "%s", socket.c_str());
    server.pid = 0;
    server.used = 1;
    return i;
  }
  return -1;
}

void Unregister(int slot) {
  if (slot < 0) return;
  std::lock_guard lock(g_live_mutex);
  g_live[slot].used = 0;
}

// A private directory for the server's socket, so that nothing of the server
// is left in the system's tmux folder and the socket can be removed with it.
std::string MakeSocketDir() {
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "kinfold-tmux-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const Options& options)
    : dir_(MakeSocketDir()), socket_(dir_ + "/tmux"), target_("main") {
  if (dir_.empty()) return;
  slot_ = Register(dir_, socket_);
  // Reading /dev/null as the configuration keeps a user's own tmux settings from changing the
  // screen or the keys.
  std::vector<std::string> args = {"-f",          "/dev/null",
                                   "new-session", "-d",
                                   "-s",          target_,
                                   "-x",          std::to_string(options.width),
                                   "-y",          std::to_string(options.height)};
  if (!options.working_dir.empty()) {
    args.push_back("-c");
    args.push_back(options.working_dir);
  }
  // The program is started through env so that these values hold inside the pane, where tmux sets
  // TERM itself. The caller's variables follow and win over a fixed one of the same name.
  args.push_back("env");
  args.push_back("LANG=C.UTF-8");
  args.push_back("LC_ALL=C.UTF-8");
  args.push_back("TERM=tmux-256color");
  for (const auto& [name, value] : options.env) args.push_back(name + "=" + value);
  for (const std::string& a : argv) args.push_back(a);
  std::vector<std::string> full = {"tmux", "-S", socket_};
  full.insert(full.end(), args.begin(), args.end());
  int status = 0;
  RunCapture(full, &status);
  // Success means that tmux created the session; it does not show that the program inside could be
  // started.
  ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok_) return;
  // The server runs in the background as its own process, so its pid has to be asked for. An empty
  // answer becomes 0, which the handler skips.
  if (slot_ >= 0) g_live[slot_].pid = std::atoi(Tmux({"display-message", "-p", "#{pid}"}).c_str());
  // Keeps the pane after the program ends, so that its last screen can be captured and Exited()
  // has a pane to ask about.
  Tmux({"set-option", "-t", target_, "remain-on-exit", "on"});
}

TmuxSession::~TmuxSession() {
  if (dir_.empty()) return;
  // The tmux client reaches the server through the socket, so this must come before the unlink.
  Tmux({"kill-server"});
  Unregister(slot_);
  // tmux leaves its socket file behind when the server ends.
  unlink(socket_.c_str());
  rmdir(dir_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> full = {"tmux", "-S", socket_};
  full.insert(full.end(), args.begin(), args.end());
  return RunCapture(full, nullptr);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(std::string_view text) {
  // With -l the text is not looked up as key names: "Enter" is typed as five letters.
  Tmux({"send-keys", "-t", target_, "-l", std::string(text)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  // -H takes each byte as a hexadecimal number, so an escape byte goes as "1b" and control bytes
  // need no quoting.
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  for (unsigned char c : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Click(int row, int col) {
  // Each value is sent as one byte offset by 32, and cells count from 1. Click(5, 10) gives button
  // 32, column 43 and row 38; the release has button code 3, so 35. The highest cell that fits a
  // byte is 222, as 32 + 222 + 1 = 255.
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
  // A newline ends a line and does not open another: "a\n\nb\n" gives "a", "" and "b".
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
    // The condition is tested before the clock, so even a zero timeout looks once.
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
    // Any change restarts the quiet period. With the default 200 ms and 5 s, a pane that changes
    // every 100 ms ends in false.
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
  // The answer carries a newline, so only its start is compared; no answer at all counts as still
  // running.
  return Tmux({"display-message", "-p", "-t", target_, "#{pane_dead}"}).rfind("1", 0) == 0;
}

std::string TmuxSession::PaneFormat(std::string_view format) const {
  std::string value = Tmux({"display-message", "-p", "-t", target_, std::string(format)});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

}  // namespace kinfold::testing
