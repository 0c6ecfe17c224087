// A new user generates from the sample family database in the real kinfold:
// chooses the data set, runs the complete generation, adopts a left-out
// surname, adds the ancestors of one person and saves. The saved file holds
// what tafel gives for the same runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "document/entry_fields.h"
#include "document/tafel_file.h"
#include "host/lines.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

const std::vector<std::pair<std::string, std::string>> kFixedDate = {
    {"SOURCE_DATE_EPOCH", "762868800"}};

TEST(GenerationEndToEnd, ASampleSessionSavesWhatTafelGenerates) {
  const std::string sample = std::string(std::getenv("KINFOLD_SOURCE_DIR")) + "/samples/FAMILY/";
  TempDir dir;
  // The sample is listed, not yet the default: the user chooses it.
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + sample + ",1200\r\n");

  TmuxSession s({KINFOLD_BIN}, {.working_dir = dir.path(), .env = kFixedDate});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Default Data Set: ")) << s.Capture();
  s.SendKeys({"C-r"});
  ASSERT_TRUE(s.WaitFor("Select Default")) << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("Default Data Set: " + sample)) << s.Capture();

  s.SendKeys({"C-c"});
  ASSERT_TRUE(s.WaitFor("COMPLETE GENERATION")) << s.Capture();
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitFor(" File  Edit ")) << s.Capture();  // surnames were left out

  s.SendKeys({"C-e"});
  ASSERT_TRUE(s.WaitFor("Surname's Not added:")) << s.Capture();
  s.SendKeys({"Enter"});  // adopts the first entry
  ASSERT_TRUE(s.WaitStable());
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitGone("Surname's Not added:")) << s.Capture();

  s.SendKeys({"C-a"});
  ASSERT_TRUE(s.WaitFor("Person Selection")) << s.Capture();
  s.SendText("1200");
  ASSERT_TRUE(s.WaitFor("│1200       │")) << s.Capture();
  s.SendKeys({"Enter", "Enter"});
  ASSERT_TRUE(s.WaitGone("Person Selection")) << s.Capture();

  s.SendKeys({"C-s"});
  ASSERT_TRUE(s.WaitFor("SAVE FILE")) << s.Capture();
  s.SendText("OUT.TT");
  s.SendKeys({"Enter"});
  // The generated tafel has no N line yet: saved after the question.
  ASSERT_TRUE(s.WaitFor("no N line")) << s.Capture();
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitFor("Kinfold - OUT.TT")) << s.Capture();
  s.SendKeys({"C-x"});

  // The same runs through tafel, and the adopted line added as the panel does.
  auto complete = RunProcess({TAFEL_BIN, "generate", "complete", "--dataset", sample, "-o", "a.tt",
                              "--not-added", "na.txt"},
                             dir.path(), kFixedDate);
  ASSERT_EQ(complete.exit_code, 0) << complete.err;
  auto ancestors = RunProcess({TAFEL_BIN, "generate", "ancestors", "1200", "--dataset", sample,
                               "--into", "a.tt", "-o", "b.tt"},
                              dir.path(), kFixedDate);
  ASSERT_EQ(ancestors.exit_code, 0) << ancestors.err;
  const std::string not_added = dir.Read("na.txt");
  ASSERT_FALSE(not_added.empty());
  TafelDocument expected;
  ASSERT_TRUE(LoadTafelFile(expected, dir / "b.tt").ok());
  expected.AddLine(AdoptedSurnameLine(SplitLines(not_added).front()));
  UpdateCountLine(expected);
  EXPECT_EQ(dir.Read("OUT.TT"), FormatTafelFile(expected, CalendarDate{1994, 3, 5}));
}

// The person is found by name in the real program, the generation from
// that person is undone and redone, and the caption's mark follows.
TEST(GenerationEndToEnd, APersonFoundByNameGeneratesAndTheRunIsUndone) {
  const std::string sample = std::string(std::getenv("KINFOLD_SOURCE_DIR")) + "/samples/FAMILY/";
  TempDir dir;
  dir.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + sample + "*,1200\r\n");
  dir.Write("A.TT", "N Ann Example\r\nZ 1 Kinfold Generator and Editor\r\nS000 1 1 S\r\n");
  TmuxSession s({KINFOLD_BIN, "A.TT"}, {.working_dir = dir.path(), .env = kFixedDate});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - A.TT")) << s.Capture();
  s.SendKeys({"C-a"});
  ASSERT_TRUE(s.WaitFor("Person Selection")) << s.Capture();
  s.SendKeys({"M-u"});
  s.SendText("stie");
  ASSERT_TRUE(s.WaitFor("770  STIEHATT, BOCHYNS STIL              1627  ZILAUTYXTON"))
      << s.Capture();
  s.SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(s.WaitFor("GOOMEL STIEHATT-735")) << s.Capture();  // 770's father
  s.SendKeys({"M-f"});                                           // followed
  ASSERT_TRUE(s.WaitFor("PYCK EI ZUMMOORD STIEHATT-696")) << s.Capture();
  s.SendKeys({"M-g"});
  ASSERT_TRUE(s.WaitGone("Person Selection")) << s.Capture();
  ASSERT_TRUE(s.WaitFor("Kinfold - A.TT*")) << s.Capture();
  ASSERT_TRUE(s.WaitFor(" lines added, 0 already there")) << s.Capture();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitFor("Undone")) << s.Capture();
  EXPECT_TRUE(s.WaitGone("A.TT*")) << s.Capture();  // as the file holds it again
  s.SendKeys({"C-y"});
  ASSERT_TRUE(s.WaitFor("Redone")) << s.Capture();
  EXPECT_TRUE(s.WaitFor("Kinfold - A.TT*")) << s.Capture();
  s.SendKeys({"C-x"});
  ASSERT_TRUE(s.WaitFor("Save changes to A.TT?")) << s.Capture();
  s.SendKeys({"n"});
  for (int i = 0; i < 50 && !s.Exited(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(s.Exited()) << s.Capture();
  EXPECT_EQ(dir.Read("A.TT"),
            "N Ann Example\r\nZ 1 Kinfold Generator and Editor\r\nS000 1 1 S\r\n");
}

}  // namespace
}  // namespace kinfold::testing
