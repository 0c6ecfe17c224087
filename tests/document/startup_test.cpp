/*
 * Checks how a command line name is stripped of leading blanks and put in capitals, while the path
 * keeps the spelling found on disk.
 */
#include "document/startup.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

TEST(ResolveCommandLineFile, UpperCasesTheNameAndFindsTheFileInAnyCase) {
  TempDir dir;
  dir.Write("mytafel.tt", "x");
  testing::ScopedCurrentDir cwd(dir.path());
  auto found = ResolveCommandLineFile("  mytafel.tt");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "MYTAFEL.TT");
  EXPECT_EQ(found->path, "mytafel.tt");

  EXPECT_FALSE(ResolveCommandLineFile("other.tt").has_value());
  // Nothing is left once the blanks are dropped, so no file is looked up.
  EXPECT_FALSE(ResolveCommandLineFile("   ").has_value());
  EXPECT_FALSE(ResolveCommandLineFile("").has_value());
}

}  // namespace
}  // namespace kinfold
