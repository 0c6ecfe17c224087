// The bulletin-board and diskette dialogs: the lines split into options and
// boxes, the lines composed at E&xit and OK, and Enter through the fields.
#include <string>
#include <vector>

#include "dialogs/fake_main_window.h"
#include "dialogs/ttbbs.h"
#include "dialogs/ttdisk.h"

namespace kinfold::testing {
namespace {

// Tests queue keys and checks first and play them with app.Run(). The dialogs are looked up afresh
// at each call, and bbs() is null once E&xit has closed the dialog. Speed, Direction and Diameter
// give the number in the option button's name, or 0 when none is set.
class BbsDiskTest : public DialogScenario {
 protected:
  Ttbbs* bbs() const { return app.Find<Ttbbs>(); }
  Ttdisk* disk() const { return app.Find<Ttdisk>(); }
  static int Speed(const Ttbbs& d) {
    const OptionButton* o[] = {&d.Option1, &d.Option2, &d.Option3, &d.Option4};
    for (int i = 0; i < 4; ++i) {
      if (o[i]->value()) return i + 1;
    }
    return 0;
  }
  static int Direction(const Ttbbs& d) {
    const OptionButton* o[] = {&d.Option5, &d.Option6, &d.Option7};
    for (int i = 0; i < 3; ++i) {
      if (o[i]->value()) return i + 5;
    }
    return 0;
  }
  static int Diameter(const Ttdisk& d) {
    const OptionButton* o[] = {&d.Option1, &d.Option2, &d.Option3};
    for (int i = 0; i < 3; ++i) {
      if (o[i]->value()) return i + 1;
    }
    return 0;
  }
};

TEST_F(BbsDiskTest, AFreshDocumentsBoardAndModemLinesAreTypedIn) {
  OpenSlot<Ttbbs>(12);
  backend.Then([this] {
    ASSERT_NE(bbs(), nullptr);
    EXPECT_EQ(bbs()->Text1.text(), "");
    EXPECT_EQ(bbs()->Text2.text(), "");
    EXPECT_EQ(Speed(*bbs()), 1);
    EXPECT_EQ(Direction(*bbs()), 5);
    EXPECT_EQ(FocusName(), "Text1");
  });
  backend.Type("Genealogy Board 555-0100");
  backend.Press(keys::kReturn);
  backend.Press(keys::kLeft);  // 1200 round to 9600
  backend.Press(keys::kReturn);
  // From Option5 over Option6 to Option7, written as O, A and B. Enter then leaves the whole group
  // for the protocol box.
  backend.Press(keys::kRight);
  backend.Press(keys::kRight);
  backend.Press(keys::kReturn);
  backend.Type("Kermit");
  backend.Press(keys::kReturn);
  backend.Then([this] { EXPECT_EQ(FocusName(), "Command1"); });
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(bbs(), nullptr);
  EXPECT_EQ(doc().Header(12), "B Genealogy Board 555-0100");
  EXPECT_EQ(doc().Header(13), "C 9600/B/Kermit");
}

struct ModemLine {
  const char* line;
  int speed;      // option 1-4
  int direction;  // option 5-7
  const char* protocol;
  const char* written;  // by E&xit without changes
};

// GoogleTest finds this by the parameter type and shows a failing case by its line instead of raw
// bytes. It has to stay in the namespace of ModemLine.
void PrintTo(const ModemLine& p, std::ostream* os) { *os << p.line; }

// The first slash ends the speed and the second the direction; the rest is the protocol, slashes
// included, so X/Y stays whole. A part that matches no option leaves the preset, 1200 or O, and
// E&xit writes that preset when there is a protocol: 300 comes back as 1200 and b as O.
const ModemLine kModemLines[] = {
    {"C 2400/B/Zmodem", 2, 7, "Zmodem", "C 2400/B/Zmodem"},
    {"C 4800/O/X/Y", 3, 5, "X/Y", "C 4800/O/X/Y"},
    // No speed of the options: 1200 stays.
    {"C 300/A/Xmodem", 1, 6, "Xmodem", "C 1200/A/Xmodem"},
    // Comparisons are exact.
    {"C 9600/b/Kermit", 4, 5, "Kermit", "C 9600/O/Kermit"},
    // One "/" only: the rest is the direction, the protocol is empty, and the
    // line is kept as it is.
    {"C 2400/A", 2, 6, "", "C 2400/A"},
    {"C 2400", 1, 5, "", "C 2400"},
    // The first "/" right after the code: no speed.
    {"C /B/Kermit", 1, 7, "Kermit", "C 1200/B/Kermit"},
};

class ModemLineTest : public BbsDiskTest, public ::testing::WithParamInterface<ModemLine> {};

TEST_P(ModemLineTest, TheModemLineLoadsIntoOptionsAndProtocol) {
  const ModemLine& p = GetParam();
  doc().SetHeader(12, "B  My Board");
  doc().SetHeader(13, p.line);
  OpenSlot<Ttbbs>(12);
  backend.Then([&] {
    ASSERT_NE(bbs(), nullptr);
    EXPECT_EQ(bbs()->Text1.text(), "My Board");
    EXPECT_EQ(Speed(*bbs()), p.speed);
    EXPECT_EQ(Direction(*bbs()), p.direction);
    EXPECT_EQ(bbs()->Text2.text(), p.protocol);
    EXPECT_EQ(bbs()->Text2.sel_length(), static_cast<int>(std::string(p.protocol).size()));
  });
  backend.Press(Key::Alt('x'));
  app.Run();
  // The extra blank is dropped on loading, so the board line changes although nothing was typed.
  EXPECT_EQ(doc().Header(12), "B My Board");
  EXPECT_EQ(doc().Header(13), p.written);
}

INSTANTIATE_TEST_SUITE_P(Lines, ModemLineTest, ::testing::ValuesIn(kModemLines));

TEST_F(BbsDiskTest, AnEmptyProtocolWritesOnlyTheBoardLine) {
  doc().SetHeader(13, "C 2400/B/Zmodem");
  OpenSlot<Ttbbs>(12);
  backend.Type("Board");
  backend.Press(keys::kTab);
  backend.Press(keys::kRight);  // 4800
  backend.Then([this] { bbs()->Text2.SetFocus(); });
  // The whole protocol is selected, so one Backspace empties it. Without a protocol the modem line
  // is not composed at all, and the change to 4800 is dropped with it.
  backend.Press(keys::kBack);
  backend.Press(Key::Alt('x'));
  app.Run();
  EXPECT_EQ(doc().Header(12), "B Board");
  EXPECT_EQ(doc().Header(13), "C 2400/B/Zmodem");
}

TEST_F(BbsDiskTest, FromTheModemLineTheFocusStartsInTheSpeedsAndTheNameBoxComesBack) {
  doc().SetHeader(13, "C 4800/A/Zmodem");
  OpenSlot<Ttbbs>(13);
  backend.Then([this] {
    ASSERT_NE(bbs(), nullptr);
    // Option3 is the button for 4800: the focus goes to the speed loaded from the line, not to the
    // first of the group.
    EXPECT_EQ(FocusName(), "Option3");
    EXPECT_TRUE(bbs()->Text1.enabled());
  });
  backend.Press(Key::Named(keys::kTab, kShiftMask));
  backend.Then([this] { EXPECT_EQ(FocusName(), "Text1"); });
  backend.Press(keys::kEscape);
  app.Run();
  EXPECT_EQ(doc().Header(13), "C 4800/A/Zmodem");
}

TEST_F(BbsDiskTest, EnterWalksTheBoardDialog) {
  OpenSlot<Ttbbs>(12);
  std::vector<std::string> seen;
  // Four presses reach the button without pressing it, so the dialog is still open for the checks
  // after Run. The queued lambdas run later, so they refer to seen and not to the loop counter.
  for (int i = 0; i < 4; ++i) {
    backend.Press(keys::kReturn);
    backend.Then([&] { seen.push_back(FocusName()); });
  }
  app.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"Option1", "Option5", "Text2", "Command1"}));
  EXPECT_TRUE(bbs()->Text1.enabled());
  EXPECT_TRUE(bbs()->Frame1.enabled());
}

struct DiskLine {
  const char* line;
  int diameter;  // option 1-3
  const char* format;
  const char* capacity;
};

void PrintTo(const DiskLine& p, std::ostream* os) { *os << p.line; }

// The digit 3, 5 or 8 picks the option; another one, such as 4, leaves the first. The format ends
// at the second slash, so CP/M is split into CP and M/243, and composing joins the parts into the
// same line again.
const DiskLine kDiskLines[] = {
    {"D 5/MS-DOS/1200", 2, "MS-DOS", "1200"},
    {"D 3/MS-DOS/720", 1, "MS-DOS", "720"},
    {"D 8/CP/M/243", 3, "CP", "M/243"},
    {"D ", 1, "", ""},
    {"D 4/MAC/800", 1, "MAC", "800"},
    // One "/" only: the rest is the format.
    {"D 5/AppleII", 2, "AppleII", ""},
};

class DiskLineTest : public BbsDiskTest, public ::testing::WithParamInterface<DiskLine> {};

TEST_P(DiskLineTest, TheDiskLineLoadsAndOkWithoutChangesWritesItBack) {
  const DiskLine& p = GetParam();
  doc().SetHeader(14, p.line);
  OpenSlot<Ttdisk>(14);
  backend.Then([&] {
    ASSERT_NE(disk(), nullptr);
    EXPECT_EQ(Diameter(*disk()), p.diameter);
    EXPECT_EQ(disk()->Text1.text(), p.format);
    EXPECT_EQ(disk()->Text2.text(), p.capacity);
    EXPECT_EQ(disk()->Text1.sel_length(), static_cast<int>(std::string(p.format).size()));
  });
  backend.Then([this] { disk()->Command1.Press(); });
  app.Run();
  const bool complete = *p.format && *p.capacity;
  // Option 1 is written as 3, option 2 as 5 and option 3 as 8, so D 4/MAC/800 loads as option 1
  // and becomes D 3/MAC/800.
  const std::string diameters = "358";
  const std::string composed =
      std::string("D ") + diameters[p.diameter - 1] + "/" + p.format + "/" + p.capacity;
  EXPECT_EQ(doc().Header(14), complete ? composed : std::string(p.line));
}

INSTANTIATE_TEST_SUITE_P(Lines, DiskLineTest, ::testing::ValuesIn(kDiskLines));

TEST_F(BbsDiskTest, TheDiskLineIsWrittenOnlyWithFormatAndCapacity) {
  OpenSlot<Ttdisk>(14);
  backend.Press(keys::kRight);  // 5 1/4
  backend.Press(keys::kReturn);
  backend.Type("MS-DOS");
  backend.Then([this] { disk()->Command1.Press(); });
  app.Run();
  EXPECT_EQ(doc().Header(14), "D ");

  // Nothing was written, so the second dialog starts at the first option again and two steps right
  // reach 8.
  OpenSlot<Ttdisk>(14);
  std::vector<std::string> seen;
  backend.Press(keys::kRight);
  backend.Press(keys::kRight);  // 8
  // The empty entry types nothing: its Enter just leaves the options for Text1. The next two fill
  // format and capacity, and the Enter after the loop presses OK.
  for (const char* field : {"", "MS-DOS", "360"}) {
    backend.Type(field);
    backend.Press(keys::kReturn);
    backend.Then([&] { seen.push_back(FocusName()); });
  }
  backend.Press(keys::kReturn);
  app.Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"Text1", "Text2", "Command1"}));
  EXPECT_EQ(doc().Header(14), "D 8/MS-DOS/360");
}

}  // namespace
}  // namespace kinfold::testing
