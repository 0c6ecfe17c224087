// What Save asks before it writes: another file of the chosen name is
// replaced only on Yes, a name without an extension becomes a .TT file, and
// a tafel without an N line is saved only when the user says so.
#include <filesystem>

#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

const char kMine[] = "N Ann\r\nS530 1780 1900 SMITH\r\nW 05 Mar 1994\r\n";
const char kOther[] = "N Bob\r\nB000 1 1 B\r\nW 05 Mar 1994\r\n";

class SaveTest : public MainWindowTest {
 protected:
  void SetUp() override {
    dir.Write("MINE.TT", kMine);
    dir.Write("other.tt", kOther);
    Start("MINE.TT");
    Check([&] { doc().AddLine("T522 1802 1888 TYMCZAK"); });
  }
  bool Holds(const char* name, const char* text) {
    return dir.Read(name).find(text) != std::string::npos;
  }
};

TEST_F(SaveTest, AnotherExistingFileIsReplacedOnlyOnYes) {
  struct Case {
    const char* typed;
    const char* question;  // "" when none is asked
    char answer;
    const char* written;  // the file that holds the new line afterwards, "" none
  } cases[] = {
      {"MINE.TT", "", 0, "MINE.TT"},                       // its own file: no question
      {"mine.tt", "", 0, "MINE.TT"},                       // its own file in another case
      {"OTHER.TT", "Replace OTHER.TT?", 'N', ""},          // kept
      {"OTHER.TT", "Replace OTHER.TT?", 'Y', "other.tt"},  // replaced
      {"OTHER", "Replace OTHER.TT?", 'N', ""},             // the name gets its .TT first
      {"FRESH", "", 0, "FRESH.TT"},                        // a new name without an extension
      {"NOTE.TXT", "", 0, "NOTE.TXT"},                     // an extension of its own is kept
  };
  for (const Case& c : cases) {
    dir.Write("MINE.TT", kMine);
    dir.Write("other.tt", kOther);
    Check([&] {
      main->document().SetFileName("MINE.TT");
      doc().SetHeader(0, "N Ann");
    });
    Press(Key::Ctrl('S'));
    for (std::size_t i = 0; i < 10; ++i) Press(keys::kBack);
    Type(c.typed);
    Press(keys::kReturn);
    const Case* cp = &c;
    Check([this, cp] {
      EXPECT_EQ(backend.Shows("Replace "), *cp->question != '\0') << cp->typed;
      if (*cp->question != '\0') {
        EXPECT_TRUE(backend.Shows(cp->question)) << cp->typed << backend.Text();
        Press(Key::Char(cp->answer));
      }
    });
    Run();
    for (const char* name : {"MINE.TT", "other.tt", "FRESH.TT", "NOTE.TXT"}) {
      const bool should = std::string(name) == c.written;
      if (std::filesystem::exists(dir / name)) {
        EXPECT_EQ(Holds(name, "TYMCZAK"), should) << c.typed << " " << name;
      } else {
        EXPECT_FALSE(should) << c.typed << " " << name;
      }
    }
    if (*c.written == '\0') {
      EXPECT_TRUE(doc().modified()) << c.typed;
      EXPECT_EQ(dir.Read("other.tt"), kOther);
    }
    std::filesystem::remove(dir / "FRESH.TT");
    std::filesystem::remove(dir / "NOTE.TXT");
  }
}

TEST_F(SaveTest, ATafelWithoutAnNLineIsSavedOnlyAfterTheQuestion) {
  Check([&] { doc().SetHeader(0, "N "); });
  for (char answer : {'N', 'Y'}) {
    Press(Key::Ctrl('S'));
    Press(keys::kReturn);  // its own name
    Check([this, answer] {
      EXPECT_TRUE(backend.Shows("This Tiny Tafel has no N line")) << backend.Text();
      EXPECT_TRUE(backend.Shows("the submitter's name is missing."));
      Press(Key::Char(answer));
    });
    Run();
    EXPECT_EQ(Holds("MINE.TT", "TYMCZAK"), answer == 'Y');
    EXPECT_EQ(doc().modified(), answer == 'N');
  }
  // Saved, it says so in the status row.
  Check([&] { EXPECT_TRUE(backend.Shows("Saved MINE.TT: 2 lines")) << backend.Text(); });
  Run();
}

}  // namespace
}  // namespace kinfold::testing
