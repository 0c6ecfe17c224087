/*
 * Checks how the twenty header slots of a document are saved to a file and loaded back. Lines
 * match slots by position alone, and loading replaces the number in slot 19 with the document's
 * own line count, so the file's number is never relied on.
 */
#include "document/header_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;

// A slot without text is still written, as its code and a blank, which keeps later lines at their
// positions. The file is saved as "Tafel.Hdr" and opened as "TAFEL.HDR", so the name must be found
// whatever its case.
TEST(HeaderFile, SaveWritesAllTwentySlotsAndOpenRestoresThem) {
  TempDir dir;
  TafelDocument doc;
  doc.SetHeader(0, "N Ann Example");
  doc.SetHeader(5, "A fifth");
  ASSERT_TRUE(SaveHeaderFile(doc, dir / "Tafel.Hdr").ok());
  std::string bytes = dir.Read("Tafel.Hdr");
  EXPECT_TRUE(bytes.starts_with("N Ann Example\r\nA \r\nA \r\nA \r\nA \r\nA fifth\r\nT \r\n"));
  EXPECT_TRUE(bytes.ends_with("R \r\nZ 0 Kinfold Generator and Editor\r\n"));

  TafelDocument other;
  ASSERT_TRUE(LoadHeaderFile(other, dir / "TAFEL.HDR").ok());
  for (int i = 0; i < TafelDocument::kSlotCount; ++i) EXPECT_EQ(other.Header(i), doc.Header(i));
}

TEST(HeaderFile, OpenRecountsTheCountLineForTheDocumentsLines) {
  TempDir dir;
  std::string file;
  // Nineteen lines have to come first so that the "Z" line lands in slot 19.
  for (int i = 0; i < 19; ++i) file += TafelDocument::SlotCode(i) + "\r\n";
  dir.Write("Tafel.Hdr", file + "Z 40 My Tafel\r\n");
  TafelDocument doc;
  for (int i = 0; i < 12; ++i) doc.AddLine("X000 0000 0000 N" + std::to_string(i));
  ASSERT_TRUE(LoadHeaderFile(doc, dir / "Tafel.Hdr").ok());
  EXPECT_EQ(doc.Header(19), "Z 12 My Tafel");
  EXPECT_EQ(doc.LineCount(), 12u);
}

// The "A" line goes to slot 0 although that slot's code is "N". Slot 19 gets its count even though
// the file ends after two lines.
TEST(HeaderFile, LinesGoToSlotsByPositionAndAShortFileFillsOnlyItsSlots) {
  TempDir dir;
  dir.Write("Tafel.Hdr", "A street first\r\nN name second\r\n");
  TafelDocument doc;
  doc.SetHeader(6, "T kept");
  ASSERT_TRUE(LoadHeaderFile(doc, dir / "Tafel.Hdr").ok());
  EXPECT_EQ(doc.Header(0), "A street first");
  EXPECT_EQ(doc.Header(1), "N name second");
  EXPECT_EQ(doc.Header(6), "T kept");
  EXPECT_EQ(doc.Header(19), "Z 0 Kinfold Generator and Editor");
}

TEST(HeaderFile, LinesAfterTheTwentiethAreIgnored) {
  TempDir dir;
  std::string file;
  for (int i = 0; i < 25; ++i) file += "R line " + std::to_string(i) + "\r\n";
  dir.Write("Tafel.Hdr", file);
  TafelDocument doc;
  ASSERT_TRUE(LoadHeaderFile(doc, dir / "Tafel.Hdr").ok());
  EXPECT_EQ(doc.Header(18), "R line 18");
  // Slot 19 took "R line 19"; its count follows the first blank after column 3.
  EXPECT_EQ(doc.Header(19), "Z 0 19");
}

// An empty file loads successfully and changes no name, whereas a path in a folder that does not
// exist fails for loading and saving alike.
TEST(HeaderFile, EmptyAndMissingFiles) {
  TempDir dir;
  dir.Write("Tafel.Hdr", "");
  TafelDocument doc;
  doc.SetHeader(0, "N Ann");
  EXPECT_TRUE(LoadHeaderFile(doc, dir / "Tafel.Hdr").ok());
  EXPECT_EQ(doc.Header(0), "N Ann");

  Status missing = LoadHeaderFile(doc, dir / "none/Tafel.Hdr");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().operation, "read");
  // A failed load must leave the header as it was.
  EXPECT_EQ(doc.Header(0), "N Ann");
  EXPECT_FALSE(SaveHeaderFile(doc, dir / "none/Tafel.Hdr").ok());
}

}  // namespace
}  // namespace kinfold
