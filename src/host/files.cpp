#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kinfold {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of an open directory whose name equals name without regard to
// ASCII case; the first in byte order when there are several. Closes it.
std::optional<std::string> FindIgnoringCase(DIR* d, std::string_view name) {
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(d)) {
    std::string_view candidate(entry->d_name);
    if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(d);
  return best;
}

std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  return FindIgnoringCase(opendir(dir.empty() ? "." : dir.c_str()), name);
}

Result<std::string> ReadUpTo(std::string_view path, std::size_t max, bool refuse_longer,
                             bool regular_only = false) {
  const std::string resolved = ResolvePath(path);
  const std::string shown(path);
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) return ErrnoError("read", shown, errno);
  auto fail = [&](int e) -> Result<std::string> {
    close(fd);
    return ErrnoError("read", shown, e);
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (regular_only && !S_ISREG(st.st_mode)) {
    close(fd);
    return Error{"read", shown, "Not a regular file"};
  }
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  const bool regular = S_ISREG(st.st_mode) && st.st_size > 0;
  const std::size_t size = regular ? static_cast<std::size_t>(st.st_size) : 0;
  if (refuse_longer && size > max) return fail(EFBIG);
  try {
    std::string data;
    data.reserve(std::min(size, max));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (n == 0) break;
      std::size_t got = static_cast<std::size_t>(n);
      if (got > max - data.size()) {
        if (refuse_longer) return fail(EFBIG);
        data.append(buffer, max - data.size());
        break;
      }
      data.append(buffer, got);
    }
    close(fd);
    return data;
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
}

// The directory a path's last component lies in ("" for a bare name) and that
// component.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links from path to the name it ends at. A link
// that points at nothing ends at the name it points to, which a save creates.
// False for a chain that loops or is too long.
bool FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return true;
    link.resize(static_cast<std::size_t>(n));
    if (link.empty() || link.front() == '/') {
      path = link;
    } else {
      std::string dir = DirectoryOf(path);
      path = dir.empty() ? link : JoinPath(dir, link);
    }
  }
  return false;
}

// The two kinds of file a save makes beside its target.
enum class WorkFileKind {
  kNew,  // the new contents, renamed over the target when complete
  kOld,  // a copy of the old contents while the target is written in place
};

constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kNewMark = ".kf";
constexpr std::string_view kOldMark = ".old";
// A copy of old contents names its whole target, as far as a name may be long.
constexpr std::size_t kOldNameBytes = 200;

bool IsRandomLetters(std::string_view text) {
  return text.size() == kRandomLetters && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// A work file is hidden, and names its target and what it holds: the new
// contents ".", the first 8 bytes of the target's name, ".kf" and random
// letters; the old contents ".", the target's name (its first 200 bytes),
// ".old" and random letters. Either stays well within any limit on the
// length of a name.
std::string WorkFileName(std::string_view target_name, WorkFileKind kind,
                         std::string_view letters) {
  if (kind == WorkFileKind::kNew) {
    return "." + std::string(target_name.substr(0, 8)) + std::string(kNewMark) +
           std::string(letters);
  }
  return "." + std::string(target_name.substr(0, kOldNameBytes)) + std::string(kOldMark) +
         std::string(letters);
}

// Whether a name is that of a work file of new contents, of any target.
bool IsNewContentsWorkFile(std::string_view name) {
  const std::size_t tail = kNewMark.size() + kRandomLetters;
  if (name.size() < 2 + tail || name.size() > 1 + 8 + tail || name.front() != '.') return false;
  return name.substr(name.size() - tail, kNewMark.size()) == kNewMark &&
         IsRandomLetters(name.substr(name.size() - kRandomLetters));
}

// Whether a name is that of a copy of the old contents of target_name.
bool IsOldContentsCopyOf(std::string_view name, std::string_view target_name) {
  const std::string prefix =
      "." + std::string(target_name.substr(0, kOldNameBytes)) + std::string(kOldMark);
  return name.size() == prefix.size() + kRandomLetters && name.starts_with(prefix) &&
         IsRandomLetters(name.substr(prefix.size()));
}

// Opens a file that a save may have left, when no save holds it: its
// descriptor, locked; -1 when it is not a regular file, is held, or cannot
// be opened. `exclusive` asks for the lock that removing it needs.
int OpenUnheld(int dir_fd, const std::string& name, bool exclusive, struct stat& st) {
  const int fd =
      openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Removes from dir the work files of new contents that saves killed before
// their end left behind: those no save holds (a live one locks its own) and
// that were last written more than a second before `started`, the start of
// the save that clears them. Nothing else is touched.
void RemoveLeftoverWorkFiles(const std::string& dir, const struct timespec& started) {
  const int dir_fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  const int list_fd = dup(dir_fd);
  DIR* d = list_fd < 0 ? nullptr : fdopendir(list_fd);
  if (d == nullptr) {
    if (list_fd >= 0) close(list_fd);
    close(dir_fd);
    return;
  }
  while (dirent* entry = readdir(d)) {
    const std::string name(entry->d_name);
    if (!IsNewContentsWorkFile(name)) continue;
    struct stat st;
    const int fd = OpenUnheld(dir_fd, name, true, st);
    if (fd < 0) continue;
    struct stat now_there;
    const bool old_enough =
        st.st_mtim.tv_sec + 1 < started.tv_sec ||
        (st.st_mtim.tv_sec + 1 == started.tv_sec && st.st_mtim.tv_nsec < started.tv_nsec);
    if (old_enough && fstatat(dir_fd, name.c_str(), &now_there, AT_SYMLINK_NOFOLLOW) == 0 &&
        now_there.st_dev == st.st_dev && now_there.st_ino == st.st_ino) {
      unlinkat(dir_fd, name.c_str(), 0);
    }
    close(fd);
  }
  closedir(d);
  close(dir_fd);
}

struct timespec Now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Takes the exclusive lock of a file that is written in place, waiting a
// few seconds for another save of it to end. A file system without such
// locks saves unlocked.
Status LockForSave(int fd, const std::string& shown) {
  using std::chrono::steady_clock;
  const auto give_up = steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return {};
    if (steady_clock::now() >= give_up) {
      return Error{"write", shown, "another program is saving it"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A save's work file, known to the handlers of SIGINT, SIGTERM and SIGHUP so
// that a signal ending the program takes the file with it.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_work_file[PATH_MAX + 1];
volatile std::sig_atomic_t g_work_file_set = 0;
volatile std::sig_atomic_t g_interrupted = 0;
struct sigaction g_previous[std::size(kStopSignals)];

void OnStopSignal(int sig, siginfo_t* info, void* context) {
  if (g_work_file_set) {
    unlink(g_work_file);
    g_work_file_set = 0;
  }
  g_interrupted = 1;
  // The program's own handling of the signal follows, as if this one had
  // never been there.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (kStopSignals[i] != sig) continue;
    struct sigaction previous = g_previous[i];
    sigaction(sig, &previous, nullptr);
    if (previous.sa_flags & SA_SIGINFO) {
      previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
      raise(sig);  // delivered, and fatal, when this handler returns
    } else if (previous.sa_handler != SIG_IGN) {
      previous.sa_handler(sig);
    }
  }
}

// Blocks the stop signals for its life, so that the work file and what the
// handlers know of it change together.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

// For the life of a save: the handlers that remove its work file. A signal
// the program ignores stops no save, so it is left alone.
class WorkFileGuard {
 public:
  WorkFileGuard() {
    g_interrupted = 0;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      struct sigaction current {};
      sigaction(kStopSignals[i], nullptr, &current);
      if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
      struct sigaction ours {};
      ours.sa_sigaction = OnStopSignal;
      ours.sa_flags = SA_SIGINFO;
      sigemptyset(&ours.sa_mask);
      sigaction(kStopSignals[i], &ours, &g_previous[i]);
      installed_[i] = true;
    }
  }
  ~WorkFileGuard() {
    Release();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      if (installed_[i]) sigaction(kStopSignals[i], &g_previous[i], nullptr);
    }
    g_interrupted = 0;
  }
  WorkFileGuard(const WorkFileGuard&) = delete;
  WorkFileGuard& operator=(const WorkFileGuard&) = delete;

  // Creates a new file of a name no other file has, beside the target, and
  // locks it for the life of the save, so that no other save takes it for a
  // leftover (see WorkFileName).
  Result<int> Create(const std::string& target, mode_t mode, WorkFileKind kind) {
    const std::string dir = DirectoryOf(target);
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
      std::string name = WorkFileName(NameOf(target), kind, RandomLetters(kRandomLetters));
      std::string path = dir.empty() ? name : JoinPath(dir, name);
      StopSignalsBlocked blocked;
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd >= 0) {
        (void)flock(fd, LOCK_EX | LOCK_NB);
        path_ = path;
        if (path.size() < sizeof g_work_file) {
          std::memcpy(g_work_file, path.c_str(), path.size() + 1);
          g_work_file_set = 1;
        }
        return fd;
      }
      e = errno;
    }
    create_error_ = e;
    return ErrnoError("", target, e);
  }
  // errno of the last Create that failed.
  int create_error() const { return create_error_; }

  const std::string& path() const { return path_; }
  // Whether a signal has taken the work file (or the save) away.
  bool interrupted() const { return g_interrupted != 0; }

  // The work file is no longer the signal handlers' to remove.
  void Release() {
    StopSignalsBlocked blocked;
    g_work_file_set = 0;
  }
  // Renames the work file over the target; errno or 0.
  int RenameOver(const std::string& target) {
    StopSignalsBlocked blocked;
    if (interrupted()) return EINTR;
    if (rename(path_.c_str(), target.c_str()) != 0) return errno;
    g_work_file_set = 0;
    return 0;
  }
  // Removes the work file.
  void Remove() {
    StopSignalsBlocked blocked;
    if (!path_.empty()) unlink(path_.c_str());
    g_work_file_set = 0;
  }

 private:
  static std::string RandomLetters(std::size_t count) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[16];
    if (getrandom(bytes, count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
      // Without the kernel's randomness, the clock and the pid still differ
      // between attempts and programs.
      std::uint64_t seed =
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<std::uint64_t>(getpid()) << 32);
      for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = static_cast<unsigned char>(seed >> 56);
      }
    }
    std::string letters;
    for (std::size_t i = 0; i < count; ++i) letters += kLetters[bytes[i] % (sizeof kLetters - 1)];
    return letters;
  }

  bool installed_[std::size(kStopSignals)] = {};
  std::string path_;
  int create_error_ = 0;
};

// Ignores SIGPIPE for its life: a reader that goes away is an error of the
// write, not the end of the program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

// Writes to a descriptor in blocks; the first failure stops all later writes
// and is kept for Finish.
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) { buffer_.reserve(kBlock); }

  void Write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kBlock) Flush();
    if (bytes.size() >= kBlock) {
      WriteAll(bytes);
    } else {
      buffer_.append(bytes);
    }
  }
  // Writes what is left; errno of the first failure, or 0.
  int Finish() {
    Flush();
    return error_;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  void Flush() {
    WriteAll(buffer_);
    buffer_.clear();
  }
  void WriteAll(std::string_view bytes) {
    while (error_ == 0 && !bytes.empty()) {
      ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR && g_interrupted == 0) continue;
        error_ = errno;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// Runs the writer into fd; errno of the first failure, or 0.
int WriteContents(int fd, const ByteWriter& write) {
  DescriptorSink sink(fd);
  try {
    write(sink);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return sink.Finish();
}

// Copies everything from the start of one descriptor to the start of
// another; errno or 0.
int CopyContents(int from, int to) {
  if (lseek(from, 0, SEEK_SET) < 0 || lseek(to, 0, SEEK_SET) < 0) return errno;
  std::vector<char> buffer(1 << 16);
  DescriptorSink sink(to);
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return sink.Finish();
    sink.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

// Flushes a regular file to the disk; errno or 0. A file system that keeps
// nothing to flush is no failure.
int Sync(int fd) {
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

// Connects to a listening socket to write into it.
Result<int> ConnectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return ErrnoError("", path, ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ErrnoError("", path, errno);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    int e = errno;
    close(fd);
    return ErrnoError("", path, e);
  }
  return fd;
}

Error WriteError(const std::string& shown, int e) { return ErrnoError("write", shown, e); }

Error WriteError(const std::string& shown, Error e) {
  e.operation = "write";
  e.path = shown;
  return e;
}

// A FIFO, a device or a socket: written into as it stands.
Status WriteInto(const std::string& target, const struct stat& st, const ByteWriter& write,
                 const std::string& shown) {
  Result<int> opened = S_ISSOCK(st.st_mode) ? ConnectSocket(target)
                                            : OpenWithoutWaiting(target, O_WRONLY | O_NOCTTY, 0);
  if (!opened) return WriteError(shown, opened.error());
  SigpipeIgnored sigpipe;
  int e = WriteContents(*opened, write);
  if (close(*opened) != 0 && e == 0 && errno != EINTR) e = errno;
  if (e != 0) return WriteError(shown, e);
  return {};
}

// Whether a failure to create a file says that the folder takes no new
// file from this user, while a file in it may still be written.
bool FolderRefusesNewFiles(int e) { return e == EACCES || e == EPERM; }

// The safe replacement: a new file beside the target, renamed over it when
// complete. Nothing, and nothing written, when the target is to be written
// in place instead: the new file could not be given the old one's owner, or
// the folder takes no new file.
std::optional<Status> WriteBeside(const std::string& target, const struct stat* old,
                                  const ByteWriter& write, const std::string& shown) {
  WorkFileGuard work;
  Result<int> created = work.Create(target, old != nullptr ? 0600 : 0666, WorkFileKind::kNew);
  if (!created) {
    if (old != nullptr && FolderRefusesNewFiles(work.create_error())) return std::nullopt;
    return WriteError(shown, created.error());
  }
  const int fd = *created;
  auto fail = [&](int e) -> Status {
    close(fd);
    work.Remove();
    return WriteError(shown, e);
  };
  if (old != nullptr) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return fail(errno);
    if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0 && fchown(fd, old->st_uid, mine.st_gid) != 0) {
      // A group that cannot be kept is the saver's; an owner is not.
      close(fd);
      work.Remove();
      return std::nullopt;
    }
    if (fchmod(fd, old->st_mode & 07777) != 0) return fail(errno);
  }
  int e = WriteContents(fd, write);
  if (e == 0) e = Sync(fd);
  if (e != 0) return fail(e);
  if (close(fd) != 0) {
    work.Remove();
    return WriteError(shown, errno);
  }
  if (int renamed = work.RenameOver(target); renamed != 0) {
    work.Remove();
    return WriteError(shown, renamed);
  }
  return Status();
}

// Reads a whole open file from its start into memory; errno or 0.
int ReadWhole(int fd, std::size_t size, std::string& into) {
  try {
    into.resize(size);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, into.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  into.resize(done);
  return 0;
}

// Writes bytes over an open file from its start and cuts it after them;
// errno or 0.
int PutBack(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return Sync(fd);
}

// A file that must keep its inode (other hard links, an owner that cannot be
// given back) or that lies in a folder the user may not write: it is locked
// against other saves for the whole save, its old contents are kept (in a
// copy beside it, or in memory where the folder takes no copy), the new
// ones are written over it, and the old ones put back if that fails.
Status WriteInPlace(const std::string& target, const ByteWriter& write, const std::string& shown) {
  const int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return WriteError(shown, errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (Status locked = LockForSave(fd, shown); !locked) return locked;
  // The file as the lock finds it: a save that held it before may have
  // changed it.
  struct stat st;
  if (fstat(fd, &st) != 0) return WriteError(shown, errno);
  WorkFileGuard work;
  Result<int> created = work.Create(target, 0600, WorkFileKind::kOld);
  const bool in_memory = !created && FolderRefusesNewFiles(work.create_error());
  if (!created && !in_memory) return WriteError(shown, created.error());
  const int aside = created ? *created : -1;
  struct AsideCloser {
    int fd;
    ~AsideCloser() {
      if (fd >= 0) close(fd);
    }
  } aside_closer{aside};
  std::string kept;
  int e = 0;
  if (in_memory) {
    e = ReadWhole(fd, static_cast<std::size_t>(st.st_size), kept);
  } else {
    e = CopyContents(fd, aside);
    if (e == 0) e = Sync(aside);
    if (e == 0 && work.interrupted()) e = EINTR;
  }
  if (e != 0) {
    if (!in_memory) work.Remove();
    return WriteError(shown, e);
  }
  {
    // A copy in memory goes with the program, so a signal that would end it
    // waits for the end of the write. A copy on disk stays, and may then be
    // all that is left of the old contents.
    std::optional<StopSignalsBlocked> blocked;
    if (in_memory) blocked.emplace();
    if (!in_memory) work.Release();
    {
      SigpipeIgnored sigpipe;
      if (lseek(fd, 0, SEEK_SET) < 0) e = errno;
      if (e == 0) e = WriteContents(fd, write);
    }
    if (e == 0) {
      off_t end = lseek(fd, 0, SEEK_CUR);
      if (end < 0 || ftruncate(fd, end) != 0) e = errno;
    }
    if (e == 0) e = Sync(fd);
    if (e == 0 && !in_memory && work.interrupted()) e = EINTR;
    if (e != 0 && in_memory) {
      if (PutBack(fd, kept) == 0) return WriteError(shown, e);
      Error error = WriteError(shown, e);
      error.message += "; its old contents could not be put back";
      return error;
    }
  }
  if (e == 0) {
    if (!in_memory) work.Remove();
    return {};
  }
  int restored = CopyContents(aside, fd);
  if (restored == 0 && ftruncate(fd, st.st_size) != 0) restored = errno;
  if (restored == 0) {
    work.Remove();
    return WriteError(shown, e);
  }
  Error error = WriteError(shown, e);
  error.message += "; the old contents are kept in " + work.path();
  return error;
}

}  // namespace

std::string ReachablePath(std::string_view path) {
  std::string whole(path);
  if (whole.size() < PATH_MAX || whole.front() != '/') return whole;
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return whole;
  const std::string_view here(cwd);
  std::string relative = whole;
  if (here.size() > 1 && path.starts_with(here) &&
      (path.size() == here.size() || path[here.size()] == '/')) {
    relative = path.size() == here.size() ? std::string(".") : whole.substr(here.size() + 1);
    if (relative.empty()) relative = ".";
  }
  free(cwd);
  return relative;
}

std::string ResolvePath(std::string_view path) {
  std::string whole = ReachablePath(path);
  path = whole;
  if (whole.empty() || Exists(whole)) return whole;

  std::string resolved;
  std::size_t pos = 0;
  if (path.front() == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    bool last = end == path.size();
    if (!part.empty()) {
      std::string dir = resolved;
      std::string candidate = resolved + std::string(part);
      if (!Exists(candidate)) {
        if (auto found =
                (part == "." || part == "..") ? std::nullopt : FindIgnoringCase(dir, part)) {
          candidate = resolved + *found;
        } else {
          // Nothing matches: the rest stays as given.
          return resolved + std::string(path.substr(pos));
        }
      }
      resolved = candidate;
    }
    if (last) break;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    pos = end + 1;
  }
  return resolved;
}

std::optional<std::string> FindEntryAt(int dir_fd, std::string_view name) {
  const std::string exact(name);
  struct stat st;
  if (fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  // A second descriptor, since the directory stream takes the one it is given.
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return std::nullopt;
  }
  return FindIgnoringCase(d, name);
}

bool FileExists(std::string_view path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryGone(std::string_view path) {
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  return errno == ENOENT || errno == ENOTDIR;
}

Result<std::string> ReadFile(std::string_view path, std::size_t limit) {
  return ReadUpTo(path, limit, true);
}

Result<ReadBlock> ReadFileGrowing(std::string_view path, std::size_t piece_bytes,
                                  const std::function<void(std::size_t size)>& opened,
                                  const std::function<void(std::string_view so_far)>& grown) {
  const std::string shown(path);
  auto fail = [&](int e) -> Result<ReadBlock> { return ErrnoError("read", shown, e); };
  const int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  const std::size_t size =
      S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  if (size > kReadLimit) return fail(EFBIG);
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);

  // A byte more than the file holds, so that its end is read without
  // growing the block. A file that grows meanwhile, or a stream, doubles it.
  std::size_t capacity = std::max(size + 1, piece_bytes);
  ReadBlock file;
  file.bytes.reset(new (std::nothrow) char[capacity]);
  if (!file.bytes) return fail(ENOMEM);
  opened(size);
  for (;;) {
    if (file.length == capacity) {
      const std::size_t larger = std::min(capacity * 2, kReadLimit + 1);
      std::unique_ptr<char[]> more(new (std::nothrow) char[larger]);
      if (!more) return fail(ENOMEM);
      std::memcpy(more.get(), file.bytes.get(), file.length);
      file.bytes = std::move(more);
      capacity = larger;
    }
    const ssize_t n =
        read(fd, file.bytes.get() + file.length, std::min(piece_bytes, capacity - file.length));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    file.length += static_cast<std::size_t>(n);
    if (file.length > kReadLimit) return fail(EFBIG);
    grown(file.view());
  }
  return file;
}

namespace {

// The mappings a SIGBUS may strike. When the file under one is cut short, the
// pages past its new end are gone: the handler puts pages of zeros in their
// place and marks the mapping, so the reader runs on to its end instead of
// dying, and says afterwards that the file changed.
struct WatchedMapping {
  std::atomic<std::uintptr_t> start{0};  // 0 marks a free entry
  std::atomic<std::size_t> size{0};
  std::atomic<bool> changed{false};
};
constexpr std::size_t kMostWatched = 16;
WatchedMapping g_watched[kMostWatched];
struct sigaction g_previous_bus_handler;
std::uintptr_t g_page_size = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // a fault, not a signal sent
    for (WatchedMapping& watched : g_watched) {
      const std::uintptr_t start = watched.start.load();
      const std::size_t size = watched.size.load();
      if (start == 0 || address < start || address - start >= size) continue;
      // The file now ends before this page, so it ends before every later one.
      const std::uintptr_t page = address & ~(g_page_size - 1);
      if (mmap(reinterpret_cast<void*>(page), start + size - page, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        break;
      }
      watched.changed.store(true);
      return;  // the read is tried again, on the zeros
    }
  }
  // Not a mapping of ours: the program's own handling, as if this handler had
  // never been there. A fault repeats when this returns and meets it.
  struct sigaction previous = g_previous_bus_handler;
  sigaction(sig, &previous, nullptr);
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  } else if (info->si_code <= 0 && previous.sa_handler == SIG_DFL) {
    raise(sig);
  }
}

// An entry for a new mapping, the handler installed; nothing when every
// entry is taken.
std::optional<std::size_t> WatchMapping(const void* start, std::size_t size) {
  static const bool installed = [] {
    g_page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction ours {};
    ours.sa_sigaction = OnBusError;
    ours.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    return sigaction(SIGBUS, &ours, &g_previous_bus_handler) == 0;
  }();
  if (!installed) return std::nullopt;
  for (std::size_t i = 0; i < kMostWatched; ++i) {
    std::uintptr_t expected = 0;
    WatchedMapping& watched = g_watched[i];
    if (!watched.start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(start)))
      continue;
    watched.changed.store(false);
    watched.size.store(size);
    return i;
  }
  return std::nullopt;
}

void ForgetMapping(std::size_t entry) {
  g_watched[entry].start.store(0);
  g_watched[entry].size.store(0);
}

}  // namespace

void FileBytes::Release() {
  if (!mapped_) return;
  // The entry is given up only once the pages it covers are gone.
  munmap(const_cast<char*>(mapped_), mapped_size_);
  ForgetMapping(watch_);
  mapped_ = nullptr;
  mapped_size_ = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    read_ = std::move(other.read_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mapped_size_ = std::exchange(other.mapped_size_, 0);
    watch_ = other.watch_;
  }
  return *this;
}

FileBytes::~FileBytes() { Release(); }

bool FileBytes::Changed() const { return mapped_ && g_watched[watch_].changed.load(); }

void FileBytes::LetPagesGo() const {
  if (mapped_) madvise(const_cast<char*>(mapped_), mapped_size_, MADV_DONTNEED);
}

void FileBytes::LetPagesGo(std::size_t begin, std::size_t end) const {
  if (!mapped_) return;
  end = std::min(end, mapped_size_);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The mapping starts on a page.
  begin = begin / page * page;
  end = end / page * page;
  if (begin < end) madvise(const_cast<char*>(mapped_) + begin, end - begin, MADV_DONTNEED);
}

Result<FileBytes> MapFile(std::string_view path) {
  const int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uintmax_t>(st.st_size) <= kReadLimit) {
      // The file is read once from its start: map every page now.
      map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                 MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    close(fd);
    if (map != MAP_FAILED) {
      const auto size = static_cast<std::size_t>(st.st_size);
      if (const std::optional<std::size_t> entry = WatchMapping(map, size)) {
        FileBytes bytes;
        bytes.mapped_ = static_cast<const char*>(map);
        bytes.mapped_size_ = size;
        bytes.watch_ = *entry;
        return bytes;
      }
      munmap(map, size);
    }
  }
  // Pipes, empty files, files past the limit and failures to map are read,
  // which also words every error.
  Result<std::string> read = ReadFile(path);
  if (!read) return read.error();
  return FileBytes(std::move(read).value());
}

Result<std::string> ReadRegularFileWhole(std::string_view path, std::size_t limit) {
  return ReadUpTo(path, limit, true, true);
}

Result<std::string> ReadFileStart(std::string_view path, std::size_t max) {
  return ReadUpTo(path, max, false);
}

Result<int> OpenWithoutWaiting(const std::string& path, int flags, mode_t mode) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    int e = errno;
    struct stat st;
    if (e == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      return Error{"", path, "nothing is reading from it"};
    }
    return ErrnoError("", path, e);
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

Status ReplaceFile(std::string_view path, std::string_view contents) {
  return ReplaceFile(path, [contents](ByteSink& sink) { sink.Write(contents); });
}

Status ReplaceFile(std::string_view path, const ByteWriter& write) {
  const struct timespec started = Now();
  const std::string shown(path);
  std::string target = ResolvePath(path);
  if (!FollowLinks(target)) return ErrnoError("write", shown, ELOOP);
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return ErrnoError("write", shown, errno);
    RemoveLeftoverWorkFiles(DirectoryOf(target), started);
    return *WriteBeside(target, nullptr, write, shown);
  }
  if (S_ISDIR(st.st_mode)) return ErrnoError("write", shown, EISDIR);
  if (!S_ISREG(st.st_mode)) return WriteInto(target, st, write, shown);
  if (access(target.c_str(), W_OK) != 0) return ErrnoError("write", shown, errno);
  RemoveLeftoverWorkFiles(DirectoryOf(target), started);
  if (st.st_nlink == 1) {
    if (std::optional<Status> done = WriteBeside(target, &st, write, shown)) return *done;
  }
  return WriteInPlace(target, write, shown);
}

std::optional<std::string> LeftoverCopyOf(std::string_view path) {
  const std::string target = ResolvePath(path);
  const std::string dir = DirectoryOf(target);
  const std::string name = NameOf(target);
  const int dir_fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return std::nullopt;
  const int list_fd = dup(dir_fd);
  DIR* d = list_fd < 0 ? nullptr : fdopendir(list_fd);
  std::optional<std::string> found;
  while (d != nullptr) {
    dirent* entry = readdir(d);
    if (entry == nullptr) break;
    const std::string candidate(entry->d_name);
    if (!IsOldContentsCopyOf(candidate, name) || (found && *found < candidate)) continue;
    struct stat st;
    const int fd = OpenUnheld(dir_fd, candidate, false, st);
    if (fd < 0) continue;
    close(fd);
    found = candidate;
  }
  if (d != nullptr) {
    closedir(d);
  } else if (list_fd >= 0) {
    close(list_fd);
  }
  close(dir_fd);
  if (!found) return std::nullopt;
  return dir.empty() ? *found : JoinPath(dir, *found);
}

Status RemoveFile(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  if (unlink(resolved.c_str()) != 0 && errno != ENOENT) {
    return ErrnoError("delete", std::string(path), errno);
  }
  return {};
}

int OpenForReading(std::string_view path) {
  return open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

void CloseFile(int fd) { close(fd); }

void ReadPieces(int fd, const std::function<void(std::string_view)>& visit) {
  ReadPiecesWhile(fd, [&visit](std::string_view piece) {
    visit(piece);
    return true;
  });
}

bool ReadPiecesWhile(int fd, const std::function<bool(std::string_view)>& visit) {
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    if (!visit(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

Status ReadRegularFile(const std::string& path, std::string_view shown, std::size_t piece_bytes,
                       const std::function<void(std::string_view)>& visit) {
  const std::string name(shown);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrnoError("read", name, errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return ErrnoError("read", name, error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return S_ISDIR(st.st_mode) ? ErrnoError("read", name, EISDIR)
                               : Error{"read", name, "Not a regular file"};
  }
  // Not cleared first: a library of many small files would clear the whole
  // piece for each of them.
  const std::size_t size = std::max<std::size_t>(piece_bytes, 1);
  const std::unique_ptr<char[]> buffer(new char[size]);
  for (;;) {
    const ssize_t n = read(fd, buffer.get(), size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return ErrnoError("read", name, error);
    }
    visit(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
  close(fd);
  return Status();
}

bool StandardErrorIsOpen() { return fcntl(STDERR_FILENO, F_GETFD) != -1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string WithClosingSeparator(std::string_view dir) {
  std::string d(dir);
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined(dir);
  if (joined.back() == '/') {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  } else if (name.empty() || name.front() != '/') {
    joined += '/';
  }
  joined += name;
  return joined;
}

}  // namespace kinfold
