/*
 * Checks how a list of file and directory names becomes a list of tafels, and how a matcher is run
 * over that list. ListLibrary settles order, repeats and my own tafel, but keeps names that cannot
 * be read; MatchLibrary reports those through the failed callback and goes on. The fixture builds
 * the same tree for every test and makes it the current directory, so the tests can use relative
 * paths.
 */
#include "match/library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/lines.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::ScopedCurrentDir;
using testing::TempDir;

std::vector<std::string> Shown(const LibraryListing& listing) {
  std::vector<std::string> shown;
  for (const LibraryFile& f : listing.files) shown.push_back(f.display_path);
  return shown;
}

// A library with subdirectories, names of every case, files that are no
// tafels, a directory loop and links.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() : cwd_(dir.path()) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "lib/sub/deeper");
    fs::create_directories(dir / "other");
    for (const char* name :
         {"lib/B.TT", "lib/a.tt", "lib/sub.TT", "lib/sub/C.Tt", "lib/sub/deeper/d.tT",
          "lib/notes.txt", "lib/x.TTX", "lib/MINE.TT", "other/E.TT"}) {
      dir.Write(name, "S530 1800 1900 SMITH\r\n");
    }
    // Following this link would lead from lib/sub back into lib without end; the expected listings
    // below have no path through it.
    fs::create_directory_symlink(dir / "lib", dir / "lib/sub/loop");
    // A link to a directory is not listed even with a name ending in .TT, while the link to a file
    // on the next line is.
    fs::create_directory_symlink(dir / "lib/sub", dir / "lib/dirlink.TT");
    fs::create_symlink(dir / "other/E.TT", dir / "lib/link.TT");
  }

  // Declared before cwd_, because members are built in this order and cwd_ needs the directory's
  // path; cwd_ is also destroyed first.
  TempDir dir;

 private:
  ScopedCurrentDir cwd_;
};

TEST_F(LibraryTest, ADirectoryStandsForItsTafelsInByteOrderOfTheirPaths) {
  // Bytes decide: B (0x42) comes before a (0x61), and lib/sub.TT before lib/sub/C.Tt because a dot
  // (0x2E) is below a slash (0x2F).
  const std::vector<std::string> expected = {"lib/B.TT",           "lib/MINE.TT", "lib/a.tt",
                                             "lib/link.TT",        "lib/sub.TT",  "lib/sub/C.Tt",
                                             "lib/sub/deeper/d.tT"};
  EXPECT_EQ(Shown(ListLibrary({"lib"})), expected);
  // Given with a separator at its end, the path still has one separator.
  EXPECT_EQ(Shown(ListLibrary({"lib/"})), expected);
  EXPECT_EQ(Shown(ListLibrary({"lib//"})), expected);
  // Found without regard to case, shown as given.
  EXPECT_EQ(Shown(ListLibrary({"LIB"})).front(), "LIB/B.TT");
  const LibraryListing listing = ListLibrary({"lib"});
  EXPECT_EQ(ListLibrary({"LIB"}).files.front().path, "lib/B.TT");
  EXPECT_TRUE(listing.errors.empty());
}

TEST_F(LibraryTest, MyOwnTafelIsLeftOutHoweverItIsNamed) {
  // lib/mine.tt is dropped even though it is named outright. other/E.TT and lib/link.TT both stay,
  // although the link leads to that very file.
  const std::vector<std::string> shown =
      Shown(ListLibrary({"other/E.TT", "lib", "lib/mine.tt"}, std::string("LIB/MINE.TT")));
  EXPECT_EQ(shown, (std::vector<std::string>{"other/E.TT", "lib/B.TT", "lib/a.tt", "lib/link.TT",
                                             "lib/sub.TT", "lib/sub/C.Tt", "lib/sub/deeper/d.tT"}));
}

TEST_F(LibraryTest, FilesStandForThemselvesAndADirectoryIsWalkedOnce) {
  // LIB/SUB/ is the same directory as lib/sub and adds nothing, and missing.TT stays listed
  // although it does not exist.
  EXPECT_EQ(
      Shown(ListLibrary({"lib/b.tt", "missing.TT", "lib/sub", "LIB/SUB/"})),
      (std::vector<std::string>{"lib/b.tt", "missing.TT", "lib/sub/C.Tt", "lib/sub/deeper/d.tT"}));
}

TEST_F(LibraryTest, MatchingReadsEveryFileAndReportsTheOnesThatFail) {
  // The link's target does not exist, so gone.TT is listed but opening it fails.
  std::filesystem::create_symlink(dir / "nowhere", dir / "lib/sub/gone.TT");
  const Matcher matcher(SplitLines("S530 1850 1860 SMITH"), 0);
  std::vector<std::string> found, failed;
  LibraryCallbacks callbacks;
  callbacks.found = [&](TafelMatches&& t) { found.push_back(t.path); };
  callbacks.failed = [&](const Error& e) { failed.push_back(e.Describe()); };
  const LibraryRun run = MatchLibrary(matcher, ListLibrary({"missing.TT", "lib/sub"}), callbacks);
  EXPECT_EQ(found, (std::vector<std::string>{"lib/sub/C.Tt", "lib/sub/deeper/d.tT"}));
  EXPECT_EQ(failed,
            (std::vector<std::string>{"cannot read missing.TT: No such file or directory",
                                      "cannot read lib/sub/gone.TT: No such file or directory"}));
  // Four files are listed and two of them fail; only the two that could be read count here.
  EXPECT_EQ(run.read, 2);
  EXPECT_EQ(run.matched, 2);
  EXPECT_EQ(run.match_count, 2);
  EXPECT_TRUE(run.failed);
  EXPECT_FALSE(run.stopped);
}

TEST_F(LibraryTest, TheProgressCanStopTheRunKeepingWhatWasFound) {
  const Matcher matcher(SplitLines("S530 1850 1860 SMITH"), 0);
  int found = 0;
  LibraryCallbacks callbacks;
  callbacks.found = [&](TafelMatches&&) { ++found; };
  callbacks.progress = [](int done, int total) {
    EXPECT_EQ(total, 7);
    // Returning false once three files are done ends the run. All seven files hold a matching
    // line, so three are found as well.
    return done < 3;
  };
  const LibraryRun run = MatchLibrary(matcher, ListLibrary({"lib"}), callbacks);
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.read, 3);
  EXPECT_EQ(found, 3);
}

TEST_F(LibraryTest, ADirectoryThatCannotBeReadIsReported) {
  const LibraryListing listing = ListLibrary({"lib/B.TT/"});
  // A file given with a separator is still a file that cannot be read.
  ASSERT_EQ(listing.files.size(), 1u);
  const Matcher matcher(SplitLines(""), 0);
  std::vector<std::string> failed;
  LibraryCallbacks callbacks;
  callbacks.failed = [&](const Error& e) { failed.push_back(e.Describe()); };
  EXPECT_TRUE(MatchLibrary(matcher, listing, callbacks).failed);
  EXPECT_EQ(failed, (std::vector<std::string>{"cannot read lib/B.TT/: Not a directory"}));
}

}  // namespace
}  // namespace kinfold
