/*
 * Runs OpenDirectory against a real temporary directory to pin down what it lists, how it looks
 * names up inside itself and which children it agrees to open. The fixture builds the same small
 * tree afresh for each of its tests, and each test opens that tree under a display name unrelated
 * to its path. A last test, without the fixture, covers the error for a directory that does not
 * exist.
 */
#include "host/directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A directory, a file and a link to each, and a link to nothing.
class OpenDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "Sub");
    dir_.Write("Family.TT", "12345");
    // A relative link target is resolved from the link's own directory, so "Sub" means the
    // fixture's directory wherever the test is run from.
    fs::create_directory_symlink("Sub", dir_ / "to-sub");
    fs::create_symlink("Family.TT", dir_ / "to-file");
    fs::create_symlink("missing", dir_ / "dangling");
  }
  TempDir dir_;
};

TEST_F(OpenDirectoryTest, ListsEntriesByNameWithTheirOwnKind) {
  Result<OpenDirectory> d = OpenDirectory::Open(dir_.path(), "shown");
  ASSERT_TRUE(d) << d.error().message;
  std::vector<std::string> names;
  std::vector<EntryKind> kinds;
  for (const DirectoryItem& item : d->Entries()) {
    names.push_back(item.name);
    kinds.push_back(item.kind);
  }
  // Byte order, not alphabetical: capitals sort before small letters, so "Sub" comes ahead of
  // "dangling".
  EXPECT_EQ(names, (std::vector<std::string>{"Family.TT", "Sub", "dangling", "to-file", "to-sub"}));
  EXPECT_EQ(kinds, (std::vector<EntryKind>{EntryKind::kFile, EntryKind::kDirectory,
                                           EntryKind::kLink, EntryKind::kLink, EntryKind::kLink}));
  // Listing twice gives the same entries again.
  EXPECT_EQ(d->Entries().size(), 5u);
}

TEST_F(OpenDirectoryTest, LooksInsideRelativeToItself) {
  Result<OpenDirectory> d = OpenDirectory::Open(dir_.path(), "shown");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->FindEntry("family.tt"), "Family.TT");
  EXPECT_EQ(d->FindEntry("nothing"), std::nullopt);
  EXPECT_EQ(d->FileSize("Family.TT"), 5u);
  EXPECT_EQ(d->FileSize("to-file"), 5u);  // a link to a file counts as the file
  EXPECT_EQ(d->FileSize("Sub"), std::nullopt);
  EXPECT_EQ(d->FileSize("dangling"), std::nullopt);
  ASSERT_TRUE(d->StatusOfEntry("to-sub"));
  EXPECT_EQ(d->StatusOfEntry("to-sub")->kind, EntryKind::kDirectory);
  // Equal ids show that the link was followed to its target, although the listing reports the same
  // entry as a link.
  EXPECT_EQ(d->StatusOfEntry("to-sub")->id, StatusOf(dir_ / "Sub")->id);
}

TEST_F(OpenDirectoryTest, OpensChildDirectoriesButNoLinks) {
  Result<OpenDirectory> d = OpenDirectory::Open(dir_.path(), "shown");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->OpenChild("Sub", "Sub"));
  for (const char* name : {"to-sub", "Family.TT", "missing"}) {
    Result<OpenDirectory> child = d->OpenChild(name, std::string("shown/") + name);
    ASSERT_FALSE(child) << name;
    // The error carries the path passed as second argument, not the bare name that was looked up.
    EXPECT_EQ(child.error().path, std::string("shown/") + name);
  }
  // Files are opened, links to them not.
  const int fd = d->OpenFile("Family.TT");
  EXPECT_GE(fd, 0);
  CloseFile(fd);
  EXPECT_LT(d->OpenFile("to-file"), 0);
}

TEST(OpenDirectory, ReportsADirectoryThatCannotBeOpenedUnderItsShownName) {
  TempDir dir;
  Result<OpenDirectory> d = OpenDirectory::Open(dir / "absent", "B:/absent");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().path, "B:/absent");
  EXPECT_EQ(d.error().operation, "read");
}

}  // namespace
}  // namespace kinfold
