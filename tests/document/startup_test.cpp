#include "document/startup.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

std::string Padded(std::string path) {
  path.resize(52, ' ');
  return path;
}

TEST(ReadDefaultDataSetPath, TakesTheFirstStarredLineAfterTheFirst) {
  const std::string long_path = "/home/ann/" + std::string(60, 'x') + "/";
  struct Case {
    std::string file, expected;
  } cases[] = {
      {"[DataLocations]\r\nDataFileLocation=C:\\PAF\\*,1200\r\n", Padded("C:\\PAF\\")},
      {"[DataLocations]\r\nDataFileLocation=/a/,5\r\nDataFileLocation=/b/*,7\r\n"
       "DataFileLocation=/c/*,9\r\n",
       Padded("/b/")},
      // The first line is never looked at.
      {"DataFileLocation=/a/*,5\r\nDataFileLocation=/b/,7\r\n", ""},
      {"[DataLocations]\r\nDataFileLocation=/a/,5\r\n", ""},
      {"", ""},
      {"[DataLocations]", ""},
      {"[DataLocations]\nDataFileLocation=/unix/ends/*,3", Padded("/unix/ends/")},
      {"[DataLocations]\r\n*\r\n", Padded("")},  // shorter than the key: a blank path
      // A path longer than the list's width is kept whole.
      {"[DataLocations]\r\nDataFileLocation=" + long_path + "*,1\r\n", long_path},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("KINFOLD.INI", c.file);
    EXPECT_EQ(StripTrailingBlanks(ReadDefaultDataSetPath(dir / "KINFOLD.INI")),
              StripTrailingBlanks(c.expected))
        << c.file;
    EXPECT_EQ(ReadDefaultDataSetPath(dir / "KINFOLD.INI"), c.expected) << c.file;
  }
  TempDir empty;
  EXPECT_EQ(ReadDefaultDataSetPath(empty / "KINFOLD.INI"), "");
}

TEST(ReadDefaultDataSetPath, FindsTheSettingsFileInAnyCase) {
  TempDir dir;
  dir.Write("kinfold.ini", "[DataLocations]\r\nDataFileLocation=/p/*,2\r\n");
  EXPECT_EQ(ReadDefaultDataSetPath(dir / "KINFOLD.INI"), Padded("/p/"));
}

TEST(ResolveCommandLineFile, UpperCasesTheNameAndFindsTheFileInAnyCase) {
  TempDir dir;
  dir.Write("mytafel.tt", "x");
  testing::ScopedCurrentDir cwd(dir.path());
  auto found = ResolveCommandLineFile("  mytafel.tt");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "MYTAFEL.TT");
  EXPECT_EQ(found->path, "mytafel.tt");

  EXPECT_FALSE(ResolveCommandLineFile("other.tt").has_value());
  EXPECT_FALSE(ResolveCommandLineFile("   ").has_value());
  EXPECT_FALSE(ResolveCommandLineFile("").has_value());
}

}  // namespace
}  // namespace kinfold
