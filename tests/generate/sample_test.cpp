// The sample DataSet under samples/FAMILY is the synthetic database of seed
// 1994 with 1,200 individuals; these tests keep the committed files and the
// builder in step and show that each generation mode gives lines from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/tafel_file.h"
#include "generate/generation.h"
#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

std::string SamplesDir() {
  const char* source = std::getenv("KINFOLD_SOURCE_DIR");
  return std::string(source ? source : ".") + "/samples/";
}

std::string SampleDir() { return SamplesDir() + "FAMILY/"; }

TEST(SampleDataSet, IsTheSyntheticDatabaseOfItsSeed) {
  const auto builder = testing::MakeSyntheticDataSet({.seed = 1994, .individuals = 1200});
  EXPECT_EQ(TempDir::ReadAll(SampleDir() + "INDIV2.DAT"), builder.IndividualBytes());
  EXPECT_EQ(TempDir::ReadAll(SampleDir() + "NAME2.DAT"), builder.NameBytes());
  EXPECT_EQ(TempDir::ReadAll(SampleDir() + "MARR2.DAT"), builder.MarriageBytes());
}

TEST(SampleDataSet, EveryModeGivesLines) {
  TempDir work;
  TafelDocument complete, ancestors, descendants;
  ASSERT_TRUE(GenerateComplete(SampleDir(), complete, {}, {work.path()}).ok());
  ASSERT_TRUE(GenerateAncestors(SampleDir(), 1200, ancestors, {}, {work.path()}).ok());
  ASSERT_TRUE(GenerateDescendants(SampleDir(), 1, descendants, {}, {work.path()}).ok());
  EXPECT_GT(complete.LineCount(), 100u);
  EXPECT_GT(complete.NotAddedCount(), 0u);
  EXPECT_GT(ancestors.LineCount(), 20u);
  EXPECT_GT(descendants.LineCount(), 20u);
  // A family walk reaches a part of the surnames of the whole database.
  EXPECT_LT(ancestors.LineCount(), complete.LineCount());
  for (const TafelDocument* doc : {&complete, &ancestors, &descendants}) {
    for (std::string_view line : doc->Lines()) {
      ASSERT_GE(line.size(), 16u) << line;
      EXPECT_EQ(line[4], ' ') << line;
      EXPECT_EQ(line[9], ' ') << line;
      EXPECT_EQ(line[14], ' ') << line;
    }
  }
}

// The sample tafel is a researcher's header with the lines that ancestor
// generation from person 1200 gives; it must stay what the generator makes of
// the sample DataSet, or the first screen would show lines no run can give.
TEST(SampleTafel, HoldsTheAncestorLinesOfItsResearcher) {
  TafelDocument sample;
  ClearTafel(sample);
  ASSERT_TRUE(LoadTafelFile(sample, SamplesDir() + "MYTAFEL.TT").ok());
  EXPECT_EQ(sample.Header(0), "N Mara Stiehatt");

  TempDir work;
  TafelDocument generated;
  ClearTafel(generated);
  for (int slot = 0; slot < TafelDocument::kSlotCount; ++slot) {
    generated.SetHeader(slot, sample.Header(slot));
  }
  ASSERT_TRUE(GenerateAncestors(SampleDir(), 1200, generated, {}, {work.path()}).ok());
  UpdateCountLine(generated);
  // A file holds each line cut to 79 characters.
  ASSERT_EQ(sample.LineCount(), generated.LineCount());
  for (std::size_t i = 0; i < sample.LineCount(); ++i) {
    EXPECT_EQ(sample.Line(i), generated.Line(i).substr(0, 79)) << "line " << i;
  }
  EXPECT_EQ(sample.Header(TafelDocument::kCountSlot), generated.Header(TafelDocument::kCountSlot));
}

}  // namespace
}  // namespace kinfold
