/*
 * Checks the drive functions against whatever file systems the test machine has mounted, comparing
 * device numbers from stat instead of expecting fixed paths.
 */
#include "host/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/files.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(DriveRoot, IsTheMountPointOfTheDirectorysFileSystem) {
  TempDir dir;
  const std::string r = DriveRoot(dir.path());
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), '/');
  // The added slash lets the prefix test pass even when the directory is itself the mount point,
  // since r ends in one too.
  const std::string real = fs::canonical(dir.path()).string() + "/";
  EXPECT_EQ(real.compare(0, r.size(), r), 0) << r << " is not above " << real;
  struct stat here, top;
  ASSERT_EQ(stat(real.c_str(), &here), 0);
  ASSERT_EQ(stat(r.c_str(), &top), 0);
  EXPECT_EQ(here.st_dev, top.st_dev);
  if (r != "/") {
    struct stat above;
    ASSERT_EQ(stat((r + "..").c_str(), &above), 0);
    // Going up from a mount point crosses to another device; "/" is left out because its parent is
    // itself.
    EXPECT_NE(above.st_dev, top.st_dev);
  }
}

TEST(MountedDrives, HoldTheDriveTheSearchWalks) {
  const std::vector<std::string> drives = MountedDrives();
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  EXPECT_NE(std::find(drives.begin(), drives.end(), "/"), drives.end());
  const std::string current = DriveOf(CurrentDirectory());
  EXPECT_NE(std::find(drives.begin(), drives.end(), current), drives.end()) << current;
  // DriveOf may leave off the closing separator, so it is added before comparing.
  EXPECT_EQ(WithClosingSeparator(current), CurrentDriveRoot());
}

}  // namespace
}  // namespace kinfold
