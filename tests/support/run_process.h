/*
 * Runs a child program with its three standard streams tied to files in a fresh temporary
 * directory, waits for it to end, and reads the two output files back into the result. Because the
 * streams are files and not pipes, a child that writes a lot never blocks on a parent that is
 * still waiting for it.
 */
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace kinfold::testing {

struct ProcessResult {
  int exit_code = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs a program without a shell, in dir when given, with extra environment
// variables, and returns what it wrote and its exit status.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir = "",
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                const std::string& stdin_text = "") {
  TempDir io;
  io.Write("in", stdin_text);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io / "in").c_str(), O_RDONLY);
    int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path; a failed exec ends as status 127.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessResult result;
  // A child killed by SIGKILL (9) gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = io.Read("out");
  result.err = io.Read("err");
  return result;
}

}  // namespace kinfold::testing
