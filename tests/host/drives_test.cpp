#include "host/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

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
  const std::string real = fs::canonical(dir.path()).string() + "/";
  EXPECT_EQ(real.compare(0, r.size(), r), 0) << r << " is not above " << real;
  struct stat here, top;
  ASSERT_EQ(stat(real.c_str(), &here), 0);
  ASSERT_EQ(stat(r.c_str(), &top), 0);
  EXPECT_EQ(here.st_dev, top.st_dev);
  if (r != "/") {
    struct stat above;
    ASSERT_EQ(stat((r + "..").c_str(), &above), 0);
    EXPECT_NE(above.st_dev, top.st_dev);
  }
}

}  // namespace
}  // namespace kinfold
