#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold::testing {

// A PostgreSQL server of its own in a temporary directory, reached only
// through a Unix socket there. As root the server runs as the `postgres`
// user (initdb refuses root). Stopped and removed when the object goes,
// also when the test fails.
class PostgresServer {
 public:
  PostgresServer() {
    root_ = geteuid() == 0;
    if (root_) chown(dir_.path().c_str(), PostgresUid(), static_cast<gid_t>(-1));
    const ProcessResult init = As({Bin("initdb"), "-D", dir_ / "data", "-A", "trust", "-U",
                                   "kinfold", "-E", "UTF8", "--no-locale", "--no-sync"});
    if (init.exit_code != 0) throw std::runtime_error("initdb failed: " + init.err + init.out);
    Start();
  }
  ~PostgresServer() {
    if (running_) Stop();
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // The --db value of a tafeld on it.
  std::string Uri() const { return "postgresql:///postgres?host=" + dir_.path() + "&user=kinfold"; }

  void Start() {
    const ProcessResult r =
        As({Bin("pg_ctl"), "-D", dir_ / "data", "-l", dir_ / "log", "-w", "-o",
            "-c listen_addresses='' -k " + dir_.path() + " -c fsync=off -c max_connections=200",
            "start"});
    if (r.exit_code != 0) throw std::runtime_error("pg_ctl start failed: " + r.err + r.out);
    running_ = true;
  }
  void Stop() {
    As({Bin("pg_ctl"), "-D", dir_ / "data", "-m", "fast", "-w", "stop"});
    running_ = false;
  }
  std::string Log() const { return dir_.Read("log"); }

 private:
  static std::string Bin(const std::string& name) { return "/usr/lib/postgresql/15/bin/" + name; }
  static uid_t PostgresUid() {
    const ProcessResult r = RunProcess({"/usr/bin/id", "-u", "postgres"});
    return static_cast<uid_t>(std::stoul(r.out));
  }
  ProcessResult As(std::vector<std::string> argv) const {
    if (root_) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    return RunProcess(argv, dir_.path());
  }

  TempDir dir_;
  bool root_ = false;
  bool running_ = false;
};

}  // namespace kinfold::testing
