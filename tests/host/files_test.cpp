#include "host/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "host/clock.h"
#include "host/drives.h"
#include "host/lines.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::RunInChild;
using testing::TempDir;

TEST(ResolvePath, MatchesExactlyFirstThenWithoutRegardToCase) {
  TempDir dir;
  dir.Write("mytafel.tt", "x");
  dir.Write("Indiv2.Dat", "x");
  dir.Write("ab.txt", "x");
  dir.Write("AB.TXT", "x");
  std::filesystem::create_directory(dir / "Sub");
  dir.Write("Sub/inner.tt", "x");

  struct Case {
    std::string given, expected;
  } cases[] = {
      {"MYTAFEL.TT", "mytafel.tt"},
      {"indiv2.dat", "Indiv2.Dat"},
      {"ab.txt", "ab.txt"},  // an exact match wins
      {"Ab.Txt", "AB.TXT"},  // among several, the first in byte order
      {"SUB/INNER.TT", "Sub/inner.tt"},
      {"NEW.TT", "NEW.TT"},  // nothing matches: kept as given
      {"SUB/NEW.TT", "Sub/NEW.TT"},
      {"NODIR/A.TT", "NODIR/A.TT"},
      {"sub/", "Sub/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(dir / c.given), dir / c.expected) << c.given;
  }
  EXPECT_TRUE(FileExists(dir / "MyTafel.TT"));
  EXPECT_FALSE(FileExists(dir / "SUB"));
  EXPECT_TRUE(DirectoryExists(dir / "SUB"));
}

// A current directory so deep that its path is longer than the system takes
// whole: files in it are still found, listed and saved by that path, and
// nothing goes anywhere else.
TEST(ReachablePath, APathLongerThanTheSystemTakesIsReachedFromTheCurrentDirectory) {
  TempDir dir;
  const std::string level(200, 'd');
  const int status = RunInChild([&] {
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Taken apart from below, since its path is too long for a removal by path.
    struct Levels {
      const std::string& name;
      int depth = 0;
      ~Levels() {
        unlink("MYTAFEL.TT");
        for (; depth > 0; --depth) {
          if (chdir("..") != 0 || rmdir(name.c_str()) != 0) break;
        }
      }
    } levels{level};
    for (; levels.depth < 25; ++levels.depth) {
      ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
      ASSERT_EQ(chdir(level.c_str()), 0);
    }
    const std::string deep = CurrentDirectory();
    ASSERT_GT(deep.size(), std::size_t{PATH_MAX});
    ASSERT_EQ(deep.rfind(dir.path(), 0), 0u) << deep.substr(0, 80);
    EXPECT_TRUE(ReplaceFile(deep + "/MYTAFEL.TT", "N Deep\r\n").ok());
    EXPECT_EQ(TempDir::ReadAll("MYTAFEL.TT"), "N Deep\r\n");
    EXPECT_TRUE(FileExists(deep + "/mytafel.tt"));
    Result<std::string> read = ReadFile(deep + "/MYTAFEL.TT");
    EXPECT_TRUE(read.ok() && *read == "N Deep\r\n");
    Result<std::vector<DirectoryEntry>> listed = ListDirectory(deep);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, "MYTAFEL.TT");
  });
  EXPECT_EQ(status, 0);
}

TEST(ReadFile, ReadsBytesAndNamesTheFileInItsError) {
  TempDir dir;
  std::string bytes("a\0b\xff\r\n", 6);
  dir.Write("bin.tt", bytes);
  Result<std::string> read = ReadFile(dir / "BIN.TT");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes);

  Result<std::string> missing = ReadFile(dir / "NONE.TT");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Describe(),
            "cannot read " + (dir / "NONE.TT") + ": No such file or directory");

  Result<std::string> directory = ReadFile(dir.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().message, "Is a directory");
}

TEST(ReplaceFile, ReplacesTheFileOfAnyCaseInsteadOfAddingASecond) {
  TempDir dir;
  dir.Write("mytafel.tt", "old");
  ASSERT_TRUE(ReplaceFile(dir / "MYTAFEL.TT", "new").ok());
  EXPECT_EQ(dir.Read("mytafel.tt"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "MYTAFEL.TT") &&
               !std::filesystem::equivalent(dir / "MYTAFEL.TT", dir / "mytafel.tt"));

  ASSERT_TRUE(ReplaceFile(dir / "Tafel.Hdr", "h").ok());
  EXPECT_EQ(dir.Read("Tafel.Hdr"), "h");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
}

// The names a directory holds, sorted, so a test sees a work file left behind.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// Reads everything from fd on a thread of its own until the writer closes.
class Drain {
 public:
  explicit Drain(int fd)
      : thread_([this, fd] {
          char buffer[4096];
          ssize_t n;
          while ((n = read(fd, buffer, sizeof buffer)) > 0) got_.append(buffer, n);
          close(fd);
        }) {}
  ~Drain() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& Wait() {
    thread_.join();
    return got_;
  }

 private:
  std::string got_;
  std::thread thread_;
};

constexpr std::string_view kNewText = "new text\r\n";

TEST(ReplaceFile, WritesThroughWhatItMustNotReplace) {
  // Each case makes T.TT (and what it leads to) and returns the check of what
  // must hold after the save.
  using Check = std::function<void()>;
  struct Case {
    const char* what;
    std::function<Check(const TempDir&)> prepare;
  } cases[] = {
      {"a regular file keeps its mode",
       [](const TempDir& dir) -> Check {
         dir.Write("T.TT", "old");
         chmod((dir / "T.TT").c_str(), 0640);
         return [&dir] {
           EXPECT_EQ(dir.Read("T.TT"), kNewText);
           EXPECT_EQ(LinkStat(dir / "T.TT").st_mode, S_IFREG | 0640);
           EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"T.TT"});
         };
       }},
      {"a symlink stays a link to the written file",
       [](const TempDir& dir) -> Check {
         dir.Write("real.tt", "old");
         symlink("real.tt", (dir / "T.TT").c_str());
         return [&dir] {
           EXPECT_TRUE(S_ISLNK(LinkStat(dir / "T.TT").st_mode));
           EXPECT_EQ(dir.Read("real.tt"), kNewText);
           EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"T.TT", "real.tt"}));
         };
       }},
      {"a chain of links into another directory is followed to its end",
       [](const TempDir& dir) -> Check {
         std::filesystem::create_directory(dir / "sub");
         dir.Write("sub/real.tt", "old");
         symlink("real.tt", (dir / "sub/mid").c_str());
         symlink("sub/mid", (dir / "T.TT").c_str());
         return [&dir] {
           EXPECT_TRUE(S_ISLNK(LinkStat(dir / "T.TT").st_mode));
           EXPECT_TRUE(S_ISLNK(LinkStat(dir / "sub/mid").st_mode));
           EXPECT_EQ(dir.Read("sub/real.tt"), kNewText);
           // The work file was made beside the file it replaced.
           EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"T.TT", "sub"}));
           EXPECT_EQ(Entries(dir / "sub"), (std::vector<std::string>{"mid", "real.tt"}));
         };
       }},
      {"a link to nothing creates the file it names",
       [](const TempDir& dir) -> Check {
         symlink("made.tt", (dir / "T.TT").c_str());
         return [&dir] {
           EXPECT_TRUE(S_ISLNK(LinkStat(dir / "T.TT").st_mode));
           EXPECT_EQ(dir.Read("made.tt"), kNewText);
         };
       }},
      {"a hard-linked file is written in place",
       [](const TempDir& dir) -> Check {
         dir.Write("other.tt", "the old and longer contents");
         link((dir / "other.tt").c_str(), (dir / "T.TT").c_str());
         const ino_t inode = LinkStat(dir / "T.TT").st_ino;
         return [&dir, inode] {
           EXPECT_EQ(dir.Read("other.tt"), kNewText);
           EXPECT_EQ(LinkStat(dir / "T.TT").st_ino, inode);
           EXPECT_EQ(LinkStat(dir / "T.TT").st_nlink, 2u);
           EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"T.TT", "other.tt"}));
         };
       }},
      {"a FIFO with a reader stays a FIFO and its reader gets the bytes",
       [](const TempDir& dir) -> Check {
         mkfifo((dir / "T.TT").c_str(), 0600);
         int reader = open((dir / "T.TT").c_str(), O_RDONLY | O_NONBLOCK);
         fcntl(reader, F_SETFL, 0);
         // A writer of the test's own keeps the reader from seeing the end
         // before the save has written.
         int keeper = open((dir / "T.TT").c_str(), O_WRONLY);
         auto drain = std::make_shared<Drain>(reader);
         return [&dir, drain, keeper] {
           close(keeper);
           EXPECT_EQ(drain->Wait(), kNewText);
           EXPECT_TRUE(S_ISFIFO(LinkStat(dir / "T.TT").st_mode));
           EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"T.TT"});
         };
       }},
      {"a listening socket gets the bytes and stays a socket",
       [](const TempDir& dir) -> Check {
         int listener = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, (dir / "T.TT").c_str(), sizeof address.sun_path - 1);
         bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
         listen(listener, 1);
         auto accepted = std::make_shared<std::thread>();
         auto drain = std::make_shared<std::unique_ptr<Drain>>();
         *accepted = std::thread([listener, drain] {
           *drain = std::make_unique<Drain>(accept(listener, nullptr, nullptr));
           close(listener);
         });
         return [&dir, accepted, drain] {
           accepted->join();
           EXPECT_EQ((*drain)->Wait(), kNewText);
           EXPECT_TRUE(S_ISSOCK(LinkStat(dir / "T.TT").st_mode));
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Check check = c.prepare(dir);
    Status saved = ReplaceFile(dir / "t.tt", kNewText);  // found without regard to case
    ASSERT_TRUE(saved.ok()) << saved.error().Describe();
    check();
  }
}

TEST(ReplaceFile, RefusesWhatCannotBeWrittenAndLeavesItAsItWas) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> prepare;
    std::string target, message;
  } cases[] = {
      {"a missing directory", [](const TempDir&) {}, "none/T.TT", "No such file or directory"},
      {"a directory", [](const TempDir& dir) { std::filesystem::create_directory(dir / "T.TT"); },
       "T.TT", "Is a directory"},
      {"a FIFO that nothing reads from",
       [](const TempDir& dir) { mkfifo((dir / "T.TT").c_str(), 0600); }, "T.TT",
       "nothing is reading from it"},
      {"a link to itself", [](const TempDir& dir) { symlink("T.TT", (dir / "T.TT").c_str()); },
       "T.TT", "Too many levels of symbolic links"},
      {"a read-only file",
       [](const TempDir& dir) {
         dir.Write("T.TT", "old");
         chmod((dir / "T.TT").c_str(), 0444);
       },
       "T.TT", geteuid() == 0 ? "" : "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.message.empty()) continue;  // permissions do not bind root
    TempDir dir;
    c.prepare(dir);
    const std::vector<std::string> before = Entries(dir.path());
    Status saved = ReplaceFile(dir / c.target, kNewText);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().Describe(), "cannot write " + (dir / c.target) + ": " + c.message);
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

// A file size limit makes the write fail part way, even for root: a file of
// one link keeps its old contents because the new ones went to a work file,
// a hard-linked one because its old contents are put back.
TEST(ReplaceFile, AFailedWriteLeavesTheOldFileWholeAndNoWorkFile) {
  for (bool hard_linked : {false, true}) {
    SCOPED_TRACE(hard_linked ? "hard-linked" : "one link");
    TempDir dir;
    dir.Write("keep.tt", "the old contents");
    std::vector<std::string> names = {"keep.tt"};
    if (hard_linked) {
      link((dir / "keep.tt").c_str(), (dir / "other.tt").c_str());
      names.push_back("other.tt");
    }
    Status status;
    {
      // Room for a copy of the old contents, not for the new ones.
      testing::ScopedFileSizeLimit limit(20);
      status = ReplaceFile(dir / "keep.tt", std::string(1000, 'x'));
    }

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().Describe(), "cannot write " + (dir / "keep.tt") + ": File too large");
    for (const std::string& name : names) EXPECT_EQ(dir.Read(name), "the old contents");
    EXPECT_EQ(Entries(dir.path()), names);
  }
}

TEST(ReplaceFile, KeepsTheOwnerAndGroupOrWritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to others";
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.Write("T.TT", "old");
  chown((dir / "T.TT").c_str(), 1234, 2345);
  chmod((dir / "T.TT").c_str(), 0666);

  ASSERT_TRUE(ReplaceFile(dir / "T.TT", "by root").ok());
  struct stat st = LinkStat(dir / "T.TT");
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 2345u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);

  // Another user may write the file but cannot give it back to its owner:
  // the file is written in place and stays its owner's.
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(ReplaceFile(dir / "T.TT", kNewText).ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat after = LinkStat(dir / "T.TT");
  EXPECT_EQ(after.st_ino, st.st_ino);
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(dir.Read("T.TT"), kNewText);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"T.TT"});
}

TEST(ReplaceFile, StaleWorkFilesAndLongNamesDoNotStopASave) {
  TempDir dir;
  // What a save killed long ago left under the name a pid gave it.
  dir.Write("A.TT.kinfold-" + std::to_string(getpid()) + ".tmp", "stale");
  dir.Write("A.TT", "old");
  ASSERT_TRUE(ReplaceFile(dir / "A.TT", kNewText).ok());
  EXPECT_EQ(dir.Read("A.TT"), kNewText);
  EXPECT_EQ(Entries(dir.path()).size(), 2u);

  const std::string long_name = std::string(245, 'L') + ".TT";  // 248 bytes
  for (int round = 0; round < 2; ++round) {
    Status saved = ReplaceFile(dir / long_name, kNewText);
    ASSERT_TRUE(saved.ok()) << saved.error().Describe();
  }
  EXPECT_EQ(dir.Read(long_name), kNewText);
  EXPECT_EQ(Entries(dir.path()).size(), 3u);
}

// The work file of a save that a signal stops goes with the program; a
// handler of the program's own still runs, after it is gone.
TEST(ReplaceFile, ASignalThatStopsTheSaveRemovesItsWorkFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool own_handler : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (own_handler ? ", own handler" : ""));
      TempDir dir;
      dir.Write("A.TT", "old");
      static std::string* watched;
      watched = new std::string(dir.path());
      pid_t pid = fork();
      if (pid == 0) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = SIG_DFL;
        if (own_handler) {
          // Exits with 40 + the number of names in the directory.
          action.sa_handler = [](int) {
            int count = 0;
            for (const auto& e : std::filesystem::directory_iterator(*watched)) (void)e, ++count;
            _exit(40 + count);
          };
        }
        sigaction(sig, &action, nullptr);
        (void)ReplaceFile(dir / "A.TT", [sig](ByteSink& out) {
          out.Write(std::string(100000, 'x'));
          raise(sig);
          out.Write("never");
        });
        _exit(0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      delete watched;
      if (own_handler) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 41) << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      }
      EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"A.TT"});
      EXPECT_EQ(dir.Read("A.TT"), "old");
    }
  }
}

// A writer that hands its bytes over in pieces with pauses between them, as
// a slow disk or a large document would, so that saves meet mid-write.
ByteWriter SlowWriter(char letter, int pieces, int pause_ms) {
  return [=](ByteSink& out) {
    for (int i = 0; i < pieces; ++i) {
      out.Write(std::string(70000, letter));  // past the sink's block: written at once
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
  };
}

// Two saves of a file written in place (a hard-linked one) at the same time:
// the second waits for the first, so the file holds one of them whole.
TEST(ReplaceFile, SavesInPlaceAtOnceDoNotMix) {
  TempDir dir;
  dir.Write("T.TT", "old");
  ASSERT_EQ(link((dir / "T.TT").c_str(), (dir / "other.tt").c_str()), 0);
  pid_t first = fork();
  if (first == 0) _exit(ReplaceFile(dir / "T.TT", SlowWriter('a', 8, 15)).ok() ? 0 : 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Status second = ReplaceFile(dir / "T.TT", SlowWriter('b', 8, 0));
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(second.ok()) << second.error().Describe();
  const std::string text = dir.Read("T.TT");
  const auto first_bytes = std::count(text.begin(), text.end(), 'a');
  EXPECT_TRUE(text == std::string(8 * 70000, 'a') || text == std::string(8 * 70000, 'b'))
      << text.size() << " bytes, " << first_bytes << " of them from the first save";
  EXPECT_EQ(dir.Read("other.tt"), text);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"T.TT", "other.tt"}));
}

// A save that another program's lock keeps out for good fails with a
// message and leaves the file as it was.
TEST(ReplaceFile, ASaveInPlaceThatCannotHaveTheLockFailsAndSaysWhy) {
  TempDir dir;
  dir.Write("T.TT", "old");
  ASSERT_EQ(link((dir / "T.TT").c_str(), (dir / "other.tt").c_str()), 0);
  const int held = open((dir / "T.TT").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  // The lock is the other program's: a child saves, since a process's own
  // locks do not keep it out.
  const int status = RunInChild([&] {
    Status saved = ReplaceFile(dir / "T.TT", kNewText);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().Describe(),
              "cannot write " + (dir / "T.TT") + ": another program is saving it");
  });
  close(held);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Read("T.TT"), "old");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"T.TT", "other.tt"}));
}

// Starts a save in a child and kills it outright once `pieces` pieces of
// the new contents are written.
void KillSaveMidway(const std::string& path, int pieces) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    (void)ReplaceFile(path, [&](ByteSink& out) {
      for (int i = 0;; ++i) {
        if (i == pieces) {
          (void)!write(ready[1], "k", 1);
          pause();
        }
        out.Write(std::string(70000, 'n'));
      }
    });
    _exit(0);
  }
  close(ready[1]);
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// kill -9 during the write of a file written in place leaves it torn; the
// copy of its old contents stays beside it and is found as a leftover.
TEST(ReplaceFile, AKilledSaveInPlaceLeavesTheOldContentsInACopyThatIsFound) {
  TempDir dir;
  dir.Write("T.TT", "the old contents");
  dir.Write("T.TX", "another file");
  ASSERT_EQ(link((dir / "T.TT").c_str(), (dir / "other.tt").c_str()), 0);
  EXPECT_EQ(LeftoverCopyOf(dir / "T.TT"), std::nullopt);

  KillSaveMidway(dir / "T.TT", 2);
  EXPECT_NE(dir.Read("T.TT"), "the old contents");
  const std::optional<std::string> copy = LeftoverCopyOf(dir / "t.tt");
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->rfind(dir / ".T.TT.old", 0), 0u) << *copy;
  EXPECT_EQ(TempDir::ReadAll(*copy), "the old contents");
  EXPECT_EQ(LeftoverCopyOf(dir / "T.TX"), std::nullopt);

  // The next save does not take the copy for a leftover of its own: it may
  // be all that is left of the old text.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(ReplaceFile(dir / "T.TT", kNewText).ok());
  EXPECT_EQ(dir.Read("T.TT"), kNewText);
  EXPECT_EQ(LeftoverCopyOf(dir / "T.TT"), copy);
}

// Saves of an ordinary file killed outright at random points leave work
// files; the next save into the folder removes those, and only those.
TEST(ReplaceFile, TheNextSaveRemovesWorkFilesThatKilledSavesLeft) {
  TempDir dir;
  dir.Write("A.TT", "old");
  // Names of other programs' files, and one of a copy of old contents.
  const std::vector<std::string> others = {".A.TT.abc123", ".A.TT.kfabc12", "A.kfabc123",
                                           ".B.TT.oldabc123"};
  for (const std::string& name : others) dir.Write(name, "not ours");
  std::srand(static_cast<unsigned>(getpid()));
  int left = 0;
  for (int round = 0; round < 12; ++round) {
    KillSaveMidway(dir / (round % 2 ? "A.TT" : "B.TT"), std::rand() % 3);
    left = static_cast<int>(Entries(dir.path()).size()) - 1 - static_cast<int>(others.size());
  }
  EXPECT_GT(left, 0) << "no kill left a work file";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(ReplaceFile(dir / "A.TT", kNewText).ok());
  std::vector<std::string> expected = others;
  expected.push_back("A.TT");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir.path()), expected);
  EXPECT_EQ(dir.Read("A.TT"), kNewText);
}

// A file the user may write in a folder the user may not: it is written in
// place, and a write that fails puts its old contents back.
TEST(ReplaceFile, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  dir.Write("T.TT", "the old contents");
  ASSERT_EQ(chown((dir / "T.TT").c_str(), 65534, 65534), 0);
  const int status = RunInChild(
      [&] {
        Status saved = ReplaceFile(dir / "T.TT", kNewText);
        EXPECT_TRUE(saved.ok()) << saved.error().Describe();
        EXPECT_EQ(dir.Read("T.TT"), kNewText);
        {
          testing::ScopedFileSizeLimit limit(12);  // room for the old text, not the new
          saved = ReplaceFile(dir / "T.TT", "longer than the limit");
        }
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().Describe(), "cannot write " + (dir / "T.TT") + ": File too large");
        EXPECT_EQ(dir.Read("T.TT"), kNewText);
        // A new file there cannot be made at all.
        EXPECT_FALSE(ReplaceFile(dir / "NEW.TT", kNewText).ok());
      },
      [] { return setgid(65534) == 0 && setuid(65534) == 0; });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"T.TT"});
  EXPECT_EQ(LinkStat(dir / "T.TT").st_uid, 65534u);
}

// The exit status of fn run in a child: 128 + the signal that ended it.
int InChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);  // a handler that faulted for ever would hang the test
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(MapFile, AFileCutShortWhileMappedReadsAsZerosAndSaysItChanged) {
  TempDir dir;
  const std::string bytes(5 * 4096 + 100, 'x');
  dir.Write("A.GED", bytes);
  dir.Write("B.GED", bytes);
  Result<FileBytes> a = MapFile(dir / "A.GED");
  Result<FileBytes> b = MapFile(dir / "B.GED");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(a->Changed());
  ASSERT_EQ(truncate((dir / "A.GED").c_str(), 4096 + 10), 0);
  const std::string_view view = a->view();
  ASSERT_EQ(view.size(), bytes.size());
  EXPECT_EQ(view.substr(0, 4096 + 10), bytes.substr(0, 4096 + 10));
  EXPECT_EQ(view.substr(3 * 4096, 10), std::string(10, '\0'));
  EXPECT_EQ(view.back(), '\0');
  EXPECT_TRUE(a->Changed());
  EXPECT_EQ(b->view(), bytes);
  EXPECT_FALSE(b->Changed());
  // A new mapping of the same entry starts unchanged.
  *a = FileBytes();
  Result<FileBytes> again = MapFile(dir / "A.GED");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->view(), bytes.substr(0, 4096 + 10));
  EXPECT_FALSE(again->Changed());
}

TEST(MapFile, ABusErrorOutsideItsMappingsStillEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own handler ends it, with an abort.
  const int ended = 128 + SIGABRT;
#else
  const int ended = 128 + SIGBUS;
#endif
  TempDir dir;
  dir.Write("A.GED", std::string(3 * 4096, 'x'));
  // A mapping of the program's own, cut short and touched.
  EXPECT_EQ(InChild([&] {
              Result<FileBytes> mine = MapFile(dir / "A.GED");
              const int fd = open((dir / "A.GED").c_str(), O_RDONLY);
              void* other = mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
              if (!mine.ok() || other == MAP_FAILED || truncate((dir / "A.GED").c_str(), 0) != 0)
                return 1;
              return static_cast<volatile const char*>(other)[2 * 4096] == 0 ? 2 : 3;
            }),
            ended);
  dir.Write("A.GED", std::string(3 * 4096, 'x'));
  EXPECT_EQ(InChild([&] {
              Result<FileBytes> mine = MapFile(dir / "A.GED");
              raise(SIGBUS);
              return 0;
            }),
            ended);
  // The program's own handler still hears of it.
  EXPECT_EQ(InChild([&] {
              signal(SIGBUS, [](int) { _exit(42); });
              Result<FileBytes> mine = MapFile(dir / "A.GED");
              raise(SIGBUS);
              return 0;
            }),
            42);
}

TEST(ReadFile, RefusesWhatIsLargerThanItsLimitAndReadsAStartOnly) {
  TempDir dir;
  dir.Write("sixteen.tt", "0123456789abcdef");
  dir.Write("empty.tt", "");
  symlink("/dev/zero", (dir / "endless.tt").c_str());
  {
    // A file of 20 GB that takes no room: refused before any of it is read.
    int fd = open((dir / "huge.tt").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(ftruncate(fd, off_t{20} << 30), 0);
    close(fd);
  }
  struct Case {
    std::string name;
    std::size_t limit;
    std::string expected;  // the bytes, or the error's message after "!"
  } cases[] = {
      {"sixteen.tt", 16, "0123456789abcdef"},
      {"sixteen.tt", 15, "!File too large"},
      {"empty.tt", 16, ""},
      {"endless.tt", 1 << 20, "!File too large"},
      {"huge.tt", kReadLimit, "!File too large"},
  };
  for (const Case& c : cases) {
    Result<std::string> read = ReadFile(dir / c.name, c.limit);
    const std::string got = read ? *read : "!" + read.error().message;
    EXPECT_EQ(got, c.expected) << c.name << " " << c.limit;
  }
  Result<std::string> start = ReadFileStart(dir / "endless.tt", 100);
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(*start, std::string(100, '\0'));
  Result<std::string> whole = ReadFileStart(dir / "sixteen.tt", 100);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(*whole, "0123456789abcdef");
}

TEST(ReadFileGrowing, HandsOnEveryPieceWithAllReadBeforeIt) {
  TempDir dir;
  dir.Write("ten.tt", "0123456789");
  // A stream tells no size: its block grows as it fills.
  symlink("/proc/self/cmdline", (dir / "stream.tt").c_str());
  struct Case {
    std::string name;
    std::size_t piece;
    std::string bytes;  // as ReadFile reads them
  } cases[] = {
      {"ten.tt", 4, "0123456789"},
      {"ten.tt", 64, "0123456789"},
      {"stream.tt", 3, *ReadFile(dir / "stream.tt")},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> sizes;
    std::vector<std::string> seen;
    Result<ReadBlock> read = ReadFileGrowing(
        dir / c.name, c.piece, [&](std::size_t size) { sizes.push_back(size); },
        [&](std::string_view so_far) { seen.emplace_back(so_far); });
    ASSERT_TRUE(read) << c.name << ": " << read.error().Describe();
    EXPECT_EQ(read->view(), c.bytes) << c.name;
    EXPECT_EQ(sizes, std::vector<std::size_t>{c.name == "ten.tt" ? 10u : 0u}) << c.name;
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_EQ(seen.back(), c.bytes) << c.name;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_LE(seen[i].size(), (i + 1) * c.piece) << c.name;
      if (i > 0) {
        EXPECT_TRUE(seen[i].starts_with(seen[i - 1])) << c.name << " piece " << i;
      }
    }
  }
  const auto nothing = [](auto) {};
  for (const std::string& name : {dir.path(), dir / "none.tt"}) {
    Result<ReadBlock> refused = ReadFileGrowing(name, 4, nothing, nothing);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().path, name);
  }
}

TEST(EscapeControlBytes, ShowsControlBytesAsHexAndLeavesTextAlone) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"plain /a/B.TT", "plain /a/B.TT"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x1f\x20", "\\x1f "},      // the edge: 31 escaped, 32 kept
      {"M\x81ller", "M\x81ller"},  // a code page 437 letter stays
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n\x7f", "tab\\x09here\\x0d\\x0a\\x7f"},
      {"M\xc3\xbcller \\PAF\\", "M\xc3\xbcller \\PAF\\"},  // UTF-8 text and backslashes stay
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // a C1 control as UTF-8 writes it
      {"\xc2\xa0", "\xc2\xa0"},
      {"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},  // both ends of the C1 controls
      {"end\xc2", "end\xc2"},                        // a lone lead byte at the end
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.expected) << c.text;

  Error error{"read", "/x/\x1b]0;owned\x07.TT", "No such file or directory"};
  EXPECT_EQ(error.Describe(), "cannot read /x/\\x1b]0;owned\\x07.TT: No such file or directory");
}

TEST(RemoveFile, RemovesAnyCaseAndIgnoresAMissingFile) {
  TempDir dir;
  dir.Write("dec.dat", "x");
  EXPECT_TRUE(RemoveFile(dir / "DEC.DAT").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "dec.dat"));
  EXPECT_TRUE(RemoveFile(dir / "DEC.DAT").ok());
}

TEST(JoinPath, PutsExactlyOneSeparatorBetween) {
  struct Case {
    std::string dir, name, expected;
  } cases[] = {
      {"", "A.TT", "A.TT"},
      {"/home/ann", "A.TT", "/home/ann/A.TT"},
      {"/home/ann/", "A.TT", "/home/ann/A.TT"},
      {"/home/ann/", "/A.TT", "/home/ann/A.TT"},
      {"/", "A.TT", "/A.TT"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.expected) << c.dir << c.name;
}

TEST(SplitLines, EndsALineAtCrLfLoneCrOrLoneLf) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Lines expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\n", {"a", "b", "c"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.expected) << c.text;
}

TEST(DigitsValue, TakesOnlyDigitsUpToTheirCount) {
  struct Case {
    std::string_view text;
    std::size_t max_digits;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 4, 0},
      {"1950", 4, 1950},
      {"0042", 4, 42},
      {"12345", 4, std::nullopt},
      {"", 4, std::nullopt},
      {" 12", 4, std::nullopt},
      {"12 ", 4, std::nullopt},
      {"+1", 4, std::nullopt},
      {"1a", 4, std::nullopt},
      {"4294967295", 10, 4294967295u},
      {"9999999999999999999", 19, 9999999999999999999u},
      {"99999999999999999999", 20, std::nullopt},  // would not fit in 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsValue(c.text, c.max_digits), c.value) << c.text;
}

TEST(LeadingDigitsValue, StopsAtTheFirstOtherByteAndGrowsNoMorePastItsCap) {
  struct Case {
    std::string_view text;
    std::uint64_t cap;
    std::uint64_t value;
  } cases[] = {
      {"123,4", 1000, 123},
      {"", 1000, 0},
      {"x12", 1000, 0},
      {"1000", 1000, 1000},
      {"10009", 1000, 10009},      // past the cap once: the last digit still counts
      {"100099999", 1000, 10009},  // and then no more
      {"99999999999999999999999", UINT64_MAX / 10 - 1, 9999999999999999999u},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingDigitsValue(c.text, c.cap), c.value) << c.text;
  EXPECT_EQ(TrimLeadingBlanks("  12 "), "12 ");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
}

TEST(Today, FollowsSourceDateEpoch) {
  testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", "762868800");
  CalendarDate d = Today();
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 5);
}

}  // namespace
}  // namespace kinfold
