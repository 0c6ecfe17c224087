// Each entry dialog as it first shows over the main window, against its
// golden copy in golden/. Set KINFOLD_UPDATE_GOLDEN=1 to write the copies
// afresh after a deliberate change of a layout.
#include <string>

#include "support/golden.h"
#include "ui/editing_fixture.h"

namespace kinfold::testing {
namespace {

struct Screenshot {
  const char* name;
  int slot;  // opened from this slot; -1: the surname dialog on line 0
};

const Screenshot kScreenshots[] = {
    {"ttname", 0},  {"ttaddres", 3},  {"ttphone", 6},   {"ttcomm", 7},    {"ttbbs", 12},
    {"ttdisk", 14}, {"ttsoftwa", 15}, {"ttremark", 16}, {"ttsurnam", -1},
};

class GoldenScreenTest : public EditingScenario,
                         public ::testing::WithParamInterface<Screenshot> {};

TEST_P(GoldenScreenTest, TheDialogMatchesItsGoldenCopy) {
  doc().SetHeader(0, "N Jane Doe");
  doc().SetHeader(3, "A Springfield");
  doc().SetHeader(6, "T 555-1234");
  doc().SetHeader(7, "S Mail Net/555-0100");
  doc().SetHeader(12, "B Genealogy Board 555-0100");
  doc().SetHeader(13, "C 9600/B/Kermit");
  doc().SetHeader(14, "D 5/MS-DOS/1200");
  doc().SetHeader(15, "F Kinfold 1.0");
  doc().SetHeader(16, "R Send a blank diskette.");
  AddLines({"S530 1820.1950 Smith\\Kent/York"});
  doc().set_modified(false);  // as read from its file
  if (GetParam().slot >= 0) {
    OpenSlot(GetParam().slot);
  } else {
    OpenLine(0);
  }
  app.Run();
  ExpectGoldenScreen(backend.Text(), std::string("dialogs/golden/") + GetParam().name + ".txt");
}

std::string ScreenshotName(const ::testing::TestParamInfo<Screenshot>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, GoldenScreenTest, ::testing::ValuesIn(kScreenshots),
                         ScreenshotName);

TEST_F(EditingScenario, FieldBoxesAreBrightWhiteOnBlueAndSingleBoxesBlackOnGrey) {
  OpenLine(-1);
  backend.Then([this] {
    // The surname dialog's surname box (row 5) and earliest year box (row 8).
    const Cell& surname = backend.screen().at(5, 5);
    const Cell& year = backend.screen().at(8, 20);
    EXPECT_EQ(std::pair(int{surname.fg}, int{surname.bg}),
              std::pair(colors::kBlack, colors::kGrey));
    EXPECT_EQ(std::pair(int{year.fg}, int{year.bg}), std::pair(colors::kWhite, colors::kBlue));
  });
  app.Run();
}

}  // namespace
}  // namespace kinfold::testing
