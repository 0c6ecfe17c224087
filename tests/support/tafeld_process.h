/*
 * Starts a server as a child process, learns its port by polling the file that takes its stdout,
 * and ends it again. The constructor returns only once the port is known; otherwise it throws,
 * with the child already reaped. The child's stderr goes to a second file, which serves as the log
 * and as the text of a failed start.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kinfold::testing {

// A tafeld on a free loopback port (the system picks it; the start line
// names it), on the database given, stopped by SIGTERM when the object
// goes, even when the test fails.
class TafeldProcess {
 public:
  TafeldProcess(const std::string& tafeld, const std::string& db) {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open((io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      execl(tafeld.c_str(), tafeld.c_str(), "--db", db.c_str(), "--listen", "127.0.0.1:0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::regex listening("127\\.0\\.0\\.1:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::smatch m;
      const std::string out = io_.Read("out");
      // Port 0 is what the command line asks for, so a line repeating that address does not count
      // as the answer.
      if (std::regex_search(out, m, listening) && m[1] != "0") {
        port_ = std::stoi(m[1]);
        return;
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // waitpid has reaped the child, so its pid must not be signalled later.
        pid_ = -1;
        throw std::runtime_error("tafeld ended at start: " + io_.Read("err"));
      }
      if (std::chrono::steady_clock::now() > deadline) {
        // A constructor that throws runs no destructor, so the child is ended here.
        Stop();
        throw std::runtime_error("tafeld did not say where it listens: " + out);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TafeldProcess() { Stop(); }
  TafeldProcess(const TafeldProcess&) = delete;
  TafeldProcess& operator=(const TafeldProcess&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string log() const { return io_.Read("err"); }

  void Stop() {
    // Makes a second call harmless, and keeps a failed fork's -1 from reaching kill, where it
    // would address every process.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }

 private:
  TempDir io_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kinfold::testing
