// Generation from GEDCOM files: the three runs over a small family, and the
// same lines from a PAF database and from its GEDCOM export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generate/generation.h"
#include "support/gedcom_export.h"
#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;
using Lines = std::vector<std::string>;

// 1 ADAM BAKER x 2 EVE COOK (F1)      -> 3 CARL, 4 DORA
// 3 CARL BAKER x 5 FAY DUNN (F2)      -> 6 GUS
// 7 HAL EVANS x 4 DORA (F3)           -> 8 IVY EVANS
// 9 KIM GRAY x 4 DORA (F4)            -> 8 IVY again, 10 LEO GRAY, a child that is not there
// 6 GUS BAKER, sex unknown: F5 (no wife) -> 11 (no surname); F6 -> 12 ZED ZORN
const char kFamily[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Adam /BAKER/\n1 SEX M\n"
    "1 BIRT\n2 DATE 3 FEB 1800\n2 PLAC VILLAGE, COUNTY A, STATE X, LAND\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Eve /COOK/\n1 SEX F\n1 BIRT\n2 DATE ABT 1805 (about then)\n"
    "1 CHR\n2 DATE 1806\n2 PLAC CHURCH, TOWN, COUNTY B, LAND\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Carl /BAKER/\n1 SEX M\n1 BIRT\n2 PLAC COUNTY A, STATE X, LAND\n"
    "1 BAPM\n2 DATE 1830/31\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Dora /BAKER/\n1 SEX F\n1 BIRT\n2 DATE BET 1832 AND 1833\n"
    "1 FAMC @F1@\n1 FAMS @F3@\n1 FAMS @F4@\n"
    "0 @I5@ INDI\n1 NAME Fay /DUNN/\n1 SEX F\n1 BIRT\n2 DATE @#DHEBREW@ 5591\n"
    "2 PLAC , , COUNTY C, LAND\n1 FAMS @F2@\n"
    "0 @I6@ INDI\n1 NAME Gus /BAKER/\n1 SEX U\n1 BIRT\n2 DATE 1860\n"
    "1 FAMC @F2@\n1 FAMS @F5@\n1 FAMS @F6@\n"
    "0 @I7@ INDI\n1 NAME Hal /EVANS/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @I8@ INDI\n1 NAME Ivy /EVANS/\n1 SEX F\n1 FAMC @F3@\n"
    "0 @I9@ INDI\n1 NAME Kim /GRAY/\n1 SEX M\n1 BIRT\n2 DATE 1829\n2 PLAC COUNTY D, LAND\n"
    "1 FAMS @F4@\n"
    "0 @I10@ INDI\n1 NAME Leo /GRAY/\n1 SEX M\n1 BIRT\n2 DATE BEF 1858\n1 FAMC @F4@\n"
    "0 @I11@ INDI\n1 NAME Nobody\n1 SEX M\n1 BIRT\n2 DATE 1890\n1 FAMC @F5@\n"
    "0 @I12@ INDI\n1 NAME Zed /ZORN/\n1 SEX M\n1 FAMC @F6@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I5@\n1 CHIL @I6@\n"
    "0 @F3@ FAM\n1 HUSB @I7@\n1 WIFE @I4@\n1 CHIL @I8@\n"
    "0 @F4@ FAM\n1 HUSB @I9@\n1 WIFE @I4@\n1 CHIL @I8@\n1 CHIL @I10@\n1 CHIL @I99@\n"
    "0 @F5@ FAM\n1 HUSB @I6@\n1 CHIL @I11@\n"
    "0 @F6@ FAM\n1 HUSB @I6@\n1 CHIL @I12@\n"
    "0 TRLR\n";

using Mode = GenerationKind;

struct RunResult {
  Lines lines;
  Lines not_added;
};

RunResult RunFrom(const std::string& data_set, Mode mode, std::uint32_t start,
                  const std::string& work) {
  TafelDocument doc;
  const Status s = Generate(mode, data_set, start, doc, {}, {work});
  EXPECT_TRUE(s.ok()) << s.error().Describe();
  return {doc.Lines().ToVector(), doc.NotAddedEntries().ToVector()};
}

TEST(GedcomGeneration, TheThreeRunsOverASmallFamily) {
  TempDir data, work;
  data.Write("family.GED", kFamily);
  const std::string file = data / "family.GED";
  // Four place parts are levels 1-4 and generation uses 2-4; Eve's birth has
  // no place, so her christening gives it; Carl's birth has no date, so his
  // baptism's double year gives 1830; Fay's Hebrew date gives no year.
  const std::string baker = "B260 1800 1860 BAKER\\COUNTY A, STATE X, LAND/COUNTY A, STATE X, LAND";
  const std::string cook = "C200 1805 1805 COOK\\TOWN, COUNTY B, LAND/TOWN, COUNTY B, LAND";
  const std::string dunn = "D500 0000 0000 DUNN\\COUNTY C, LAND/COUNTY C, LAND";
  const std::string gray = "G600 1829 1858 GRAY\\COUNTY D, LAND/COUNTY D, LAND";

  const RunResult complete = RunFrom(file, Mode::kComplete, 0, work.path());
  EXPECT_EQ(complete.lines, (Lines{baker, cook, dunn, gray}));
  EXPECT_EQ(complete.not_added, (Lines{"  EVANS", "  ZORN"}));

  // Leo's parents Kim and Dora, then Dora's parents Adam and Eve.
  const RunResult ancestors = RunFrom(file, Mode::kAncestors, 10, work.path());
  EXPECT_EQ(
      ancestors.lines,
      (Lines{"B260 1800 1832 BAKER\\COUNTY A, STATE X, LAND/COUNTY A, STATE X, LAND", cook, gray}));
  EXPECT_EQ(ancestors.not_added, Lines{});

  // Adam's wife; Carl and his wife Fay; Dora and both her husbands; Gus, of
  // unknown sex, only through his first family, so Zed Zorn is not reached;
  // Ivy once though two families list her.
  const RunResult descendants = RunFrom(file, Mode::kDescendants, 1, work.path());
  EXPECT_EQ(descendants.lines, (Lines{baker, cook, dunn, gray}));
  EXPECT_EQ(descendants.not_added, Lines{"  EVANS"});

  // A GEDCOM run writes no work files.
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST(GedcomGeneration, AStartWithNoIndividualAndLoopsEnd) {
  TempDir data, work;
  data.Write("loop.ged",
             "0 HEAD\n"
             "0 @I1@ INDI\n1 NAME A /LOOP/\n1 SEX M\n1 BIRT\n2 DATE 1900\n"
             "1 FAMC @F1@\n1 FAMS @F1@\n1 FAMS @F1@\n"
             "0 @I2@ INDI\n1 NAME B /WIFE/\n1 SEX F\n1 BIRT\n2 DATE 1901\n1 FAMS @F1@\n"
             "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I1@\n1 CHIL @I2@\n");
  const std::string file = data / "loop.ged";
  EXPECT_EQ(RunFrom(file, Mode::kAncestors, 1, work.path()).lines,
            (Lines{"L100 1900 1900 LOOP", "W100 1901 1901 WIFE"}));
  // The wife is entered each time her husband's family is met.
  EXPECT_EQ(RunFrom(file, Mode::kDescendants, 1, work.path()).lines,
            (Lines{"L100 1900 1900 LOOP", "W100 1901 1901 WIFE"}));
  // A start that names no one is an error that leaves the document alone.
  TafelDocument doc;
  doc.AddNotAdded("  OLD");
  const Status none = Generate(Mode::kDescendants, file, 7, doc, {}, {work.path()});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Describe(), "No person has record number 7.");
  EXPECT_EQ(doc.LineCount(), 0u);
  EXPECT_EQ(doc.NotAddedEntries().ToVector(), Lines{"  OLD"});
}

TEST(GedcomGeneration, AFileThatDoesNotReadLeavesTheDocumentAsItWas) {
  TempDir data, work;
  data.Write("tafel.ged", "N John Smith\r\nB260 1800 1860 BAKER\r\n");
  TafelDocument doc;
  doc.AddLine("A000 1700 1700 AARON");
  doc.AddNotAdded("  OLD");
  for (const std::string& file : {data / "tafel.ged", data / "missing.ged"}) {
    EXPECT_FALSE(GenerateComplete(file, doc, {}, {work.path()}).ok()) << file;
    EXPECT_FALSE(GenerateAncestors(file, 1, doc, {}, {work.path()}).ok()) << file;
    const Status s = GenerateDescendants(file, 1, doc, {}, {work.path()});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().Describe().substr(0, 12 + file.size()), "cannot read " + file);
  }
  EXPECT_EQ(doc.Lines(), Lines{"A000 1700 1700 AARON"});
  EXPECT_EQ(doc.NotAddedEntries(), Lines{"  OLD"});
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

// Synthetic PAF databases of several seeds and sizes and their GEDCOM
// exports give the same lines in every mode.
TEST(GedcomGeneration, APafDatabaseAndItsExportGiveTheSameLines) {
  const struct {
    std::uint32_t seed;
    int individuals;
  } cases[] = {{1, 40}, {7, 300}, {1994, 1200}, {42, 5000}};
  for (const auto& c : cases) {
    const testing::PafBuilder builder =
        testing::MakeSyntheticDataSet({.seed = c.seed, .individuals = c.individuals});
    TempDir paf, ged, work;
    ASSERT_TRUE(builder.WriteTo(paf.path()).ok());
    ged.Write("EXPORT.GED", testing::ExportGedcom(builder.Reader()));
    const std::string file = ged / "EXPORT.GED";
    const std::string what = "seed " + std::to_string(c.seed);
    const RunResult paf_complete = RunFrom(paf.path(), Mode::kComplete, 0, work.path());
    const RunResult ged_complete = RunFrom(file, Mode::kComplete, 0, work.path());
    EXPECT_EQ(ged_complete.lines, paf_complete.lines) << what;
    EXPECT_EQ(ged_complete.not_added, paf_complete.not_added) << what;
    EXPECT_GT(paf_complete.lines.size(), 10u) << what;
    const std::uint32_t last = builder.LastRin();
    for (std::uint32_t start : {1u, 2u, last / 3, last / 2, last - 1, last}) {
      for (Mode mode : {Mode::kAncestors, Mode::kDescendants}) {
        const RunResult from_paf = RunFrom(paf.path(), mode, start, work.path());
        const RunResult from_ged = RunFrom(file, mode, start, work.path());
        EXPECT_EQ(from_ged.lines, from_paf.lines) << what << " start " << start;
        EXPECT_EQ(from_ged.not_added, from_paf.not_added) << what << " start " << start;
      }
    }
  }
}

std::string SourceDir() {
  const char* source = std::getenv("KINFOLD_SOURCE_DIR");
  return source ? source : ".";
}

TEST(SampleGedcom, IsTheExportOfTheSampleDataSet) {
  const Result<PafReader> reader = PafReader::Open(SourceDir() + "/samples/FAMILY", PafFiles::kAll);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(TempDir::ReadAll(SourceDir() + "/samples/FAMILY.GED"), testing::ExportGedcom(*reader));
}

}  // namespace
}  // namespace kinfold
