#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kinfold::testing {

// A tafeld started by a test on a free loopback port (it is given port 0
// and says which it took), stopped with SIGTERM when the object goes.
class TafeldProcess {
 public:
  // args: after the program, such as {"--db", PATH}; "--listen 127.0.0.1:0"
  // is added unless args name a --listen. dir: its current directory.
  TafeldProcess(std::vector<std::string> args, const std::string& dir) : dir_(dir) {
    bool listen = false;
    for (const std::string& a : args) listen = listen || a == "--listen";
    std::vector<std::string> argv = {TAFELD_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!listen) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    err_path_ = dir + "/tafeld-" + std::to_string(getpid()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".err";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      if (chdir(dir.c_str()) != 0) _exit(126);
      std::vector<char*> raw;
      for (std::string& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    start_line_ = ReadLine(std::chrono::seconds(30));
    const std::size_t at = start_line_.find("http://");
    const std::size_t colon = at == std::string::npos ? at : start_line_.find(':', at + 7);
    if (colon != std::string::npos)
      port_ = static_cast<unsigned short>(std::stoi(start_line_.substr(colon + 1)));
  }
  ~TafeldProcess() { Stop(); }
  TafeldProcess(const TafeldProcess&) = delete;
  TafeldProcess& operator=(const TafeldProcess&) = delete;

  // 0 when it did not start (see Err()).
  unsigned short port() const { return port_; }
  const std::string& start_line() const { return start_line_; }
  pid_t pid() const { return pid_; }
  std::string Err() const { return TempDir::ReadAll(err_path_); }

  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }

  // Waits for it to end; its exit status (128 + signal), or -1 when it was
  // still running after the time and had to be killed.
  int Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (out_ >= 0) close(out_);
    out_ = -1;
    return status_;
  }

  // SIGTERM, then the exit status (as Wait).
  int Stop() {
    Signal(SIGTERM);
    return Wait(std::chrono::seconds(15));
  }

 private:
  std::string ReadLine(std::chrono::seconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') break;
      line += c;
    }
    return line;
  }

  std::string dir_;
  std::string err_path_;
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  unsigned short port_ = 0;
  std::string start_line_;
};

}  // namespace kinfold::testing
