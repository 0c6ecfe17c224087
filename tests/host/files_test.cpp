#include "host/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/clock.h"
#include "host/lines.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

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
      {"ab.txt", "ab.txt"},      // an exact match wins
      {"Ab.Txt", "AB.TXT"},      // among several, the first in byte order
      {"SUB/INNER.TT", "Sub/inner.tt"},
      {"NEW.TT", "NEW.TT"},      // nothing matches: kept as given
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

// Mapped or read, the bytes and the errors are those of ReadFile.
TEST(FileBytes, GivesTheBytesThatReadFileGives) {
  TempDir dir;
  const std::string bytes("a\0b\xff\r\n", 6);
  dir.Write("bin.tt", bytes);
  dir.Write("empty.tt", "");
  for (const char* name : {"BIN.TT", "empty.tt"}) {
    Result<FileBytes> file = FileBytes::Open(dir / name);
    ASSERT_TRUE(file.ok()) << name;
    FileBytes moved(std::move(*file));
    EXPECT_EQ(moved.bytes(), *ReadFile(dir / name)) << name;
  }
  for (const std::string& path : {dir / "NONE.TT", dir.path()}) {
    Result<FileBytes> file = FileBytes::Open(path);
    ASSERT_FALSE(file.ok()) << path;
    EXPECT_EQ(file.error().Describe(), ReadFile(path).error().Describe());
  }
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

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileWholeAndNoWorkFile) {
  TempDir dir;
  dir.Write("keep.tt", "the old contents");
  // A file size limit makes the write fail part way, even for root.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 8;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  Status status = ReplaceFile(dir / "keep.tt", std::string(1000, 'x'));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().Describe(), "cannot write " + (dir / "keep.tt") + ": File too large");
  EXPECT_EQ(dir.Read("keep.tt"), "the old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ReplaceFile, RefusesWhatCannotBeWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  Status into_missing_dir = ReplaceFile(dir / "none/A.TT", "x");
  ASSERT_FALSE(into_missing_dir.ok());
  EXPECT_EQ(into_missing_dir.error().message, "No such file or directory");
  Status over_directory = ReplaceFile(dir / "sub", "x");
  ASSERT_FALSE(over_directory.ok());
  EXPECT_EQ(over_directory.error().message, "Is a directory");

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  dir.Write("ro.tt", "old");
  chmod((dir / "ro.tt").c_str(), 0444);
  Status read_only = ReplaceFile(dir / "ro.tt", "new");
  ASSERT_FALSE(read_only.ok());
  EXPECT_EQ(read_only.error().message, "Permission denied");
  EXPECT_EQ(dir.Read("ro.tt"), "old");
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

TEST(Today, FollowsSourceDateEpoch) {
  testing::ScopedEnv epoch("SOURCE_DATE_EPOCH", "762868800");
  CalendarDate d = Today();
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 5);
}

}  // namespace
}  // namespace kinfold
