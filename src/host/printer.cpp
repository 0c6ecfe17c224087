/*
 * Sends a print job either to a file or device, appended in place, or to a child process running
 * lp. The port's environment variable picks the way, and both ways write through WriteAll. For the
 * spooler the order is fixed: feed the job, close the pipe, read what lp said, then collect its
 * exit status.
 */
#include "host/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/files.h"

extern char** environ;

namespace kinfold {
namespace {

// Writes all bytes to fd; a reader that went away is an error, not a signal.
int WriteAll(int fd, std::string_view bytes) {
  struct sigaction ignore {
  }, old{};
  // With SIGPIPE ignored, write fails with EPIPE instead. The setting belongs to the whole
  // process, so errors leave the loop by break and the old one is put back.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  int result = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &old, nullptr);
  return result;
}

Status PrintToFile(const std::string& port, const std::string& path, std::string_view bytes) {
  const std::string shown = port + " (" + path + ")";
  // A FIFO that nothing reads from would hold the program in open() forever.
  Result<int> fd = OpenWithoutWaiting(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY, 0666);
  if (!fd) return Error{"print on", shown, fd.error().message};
  int e = WriteAll(*fd, bytes);
  // close can report a write error that came late; an earlier error is kept.
  if (close(*fd) != 0 && e == 0) e = errno;
  if (e != 0) return ErrnoError("print on", shown, e);
  return {};
}

// The first line the spooler wrote on its error output, for the message.
std::string FirstLine(int fd) {
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t end = text.find('\n');
  return text.substr(0, end);
}

Status PrintToSpooler(const std::string& port, const std::string& printer, std::string_view bytes) {
  std::vector<std::string> argv = {"lp", "-s"};
  if (!printer.empty()) argv.push_back("-d" + printer);
  std::vector<char*> args;
  // args points into the strings of argv, so argv must not change from here until the spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int in[2], err[2];
  // Close-on-exec keeps the child from inheriting in[1], which would hold its own input open for
  // ever. The copies made by dup2 below do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return ErrnoError("print on", port, errno);
  if (pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    close(in[0]);
    close(in[1]);
    return ErrnoError("print on", port, e);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_adddup2(&actions, err[1], 1);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "lp", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held err[1], FirstLine would never see the end of lp's output.
  close(in[0]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(err[0]);
    return Error{"print on", port,
                 "the print spooler lp cannot be started: " + std::string(std::strerror(spawned))};
  }
  int write_error = WriteAll(in[1], bytes);
  // This gives lp the end of its input; without it, lp and FirstLine could wait for each other.
  close(in[1]);
  std::string said = FirstLine(err[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The exit status comes before write_error: if lp quits early the write may fail too, and lp's
  // own message is the one returned.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Error{"print on", port, said.empty() ? "the print spooler lp failed" : said};
  }
  if (write_error != 0) return ErrnoError("print on", port, write_error);
  return {};
}

}  // namespace

Status PrintJob(std::string_view port, std::string_view bytes) {
  const std::string name(port);
  if (name != "LPT1" && name != "LPT2" && name != "LPT3") {
    return Error{"print on", name, "no such printer port"};
  }
  const char* target = std::getenv(("KINFOLD_" + name).c_str());
  // An unset variable and an empty one both lead to lp without -d.
  std::string where = target != nullptr ? target : "";
  if (!where.empty() && where.front() == '/') return PrintToFile(name, where, bytes);
  return PrintToSpooler(name, where, bytes);
}

}  // namespace kinfold
