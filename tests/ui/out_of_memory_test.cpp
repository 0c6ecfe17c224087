// Commands whose memory grows with the document or with what they read:
// memory that runs out ends the command with a message, and the program goes
// on with the document whole.
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// The address space the process holds now.
rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

struct Command {
  const char* name;
  std::function<void()> give;
  const char* title;
};

class OutOfMemoryTest : public MainWindowTest {};

TEST_F(OutOfMemoryTest, ACommandThatRunsOutOfMemoryIsToldAndTheDocumentStays) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit leaves";
#endif
  // 400,000 lines, each meeting every line of the other tafel, and each
  // with a finding for the check (years in the wrong order).
  std::vector<std::string> lines;
  for (int i = 0; i < 400000; ++i) {
    lines.push_back("S530 1900 1780 SMITH\\P" + std::to_string(i) + "/Q");
  }
  std::string other = "N Other\r\n";
  for (int i = 0; i < 20; ++i) other += "S530 1700 1950 SMITH\r\n";
  dir.Write("OTHER.TT", other);
  ScopedEnv printer("KINFOLD_LPT1", (dir / "printed").c_str());

  const Command commands[] = {
      {"Check", [this] { Press(Key::Fn(9)); }, "CHECK TAFEL"},
      {"Timeline", [this] { Press(Key::Fn(8)); }, "TIMELINE"},
      {"Print",
       [this] {
         Press(Key::Ctrl('P'));
         Press(keys::kReturn);  // LPT1
       },
       "PRINTING TAFEL"},
      {"Match",
       [this] {
         Press(Key::Fn(7));
         Type(dir / "OTHER.TT");
         Press(keys::kReturn);
       },
       "MATCHING TAFEL"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const int status = RunInChild([&] {
      Start("");
      doc().AddLines(lines);
      const std::size_t count = doc().LineCount();
      ASSERT_EQ(count, lines.size());
      // A little more than the program holds now: far less than the
      // command's work needs.
      const rlim_t limit = AddressSpaceInUse() + (rlim_t{8} << 20);
      struct rlimit small = {limit, limit};
      ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
      c.give();
      Check([&] {
        EXPECT_TRUE(backend.Shows(c.title)) << backend.Text();
        EXPECT_TRUE(backend.Shows("Cannot allocate memory")) << backend.Text();
        EXPECT_FALSE(backend.Shows("Please wait")) << backend.Text();
      });
      Press(keys::kReturn);
      Run();
      EXPECT_FALSE(backend.Shows("Cannot allocate memory"));
      EXPECT_NE(app.Find<Ttmain>(), nullptr);
      EXPECT_EQ(doc().LineCount(), count);
      EXPECT_EQ(doc().Line(0), lines.front());
    });
    EXPECT_EQ(status, 0) << "134 is an abort";
  }
}

}  // namespace
}  // namespace kinfold::testing
