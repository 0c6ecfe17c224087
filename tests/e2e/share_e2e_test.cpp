// A researcher shares the tafel in the real kinfold with a real tafeld on a
// loopback port and matches it there from the File menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/tafeld_process.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

TEST(ShareEndToEnd, ShareThenMatchOnTheServerFromTheMenu) {
  TempDir dir;
  // The server picks its port at run time, so the address is built from it once the port is known
  // to be nonzero.
  TafeldProcess server({"--db", dir / "tafels.sqlite"}, dir.path());
  ASSERT_NE(server.port(), 0) << server.Err();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  // Both tafel and kinfold get this environment: settings stay inside the temporary directory, and
  // loopback requests bypass any proxy set on the machine.
  const std::vector<std::pair<std::string, std::string>> env = {
      {"XDG_CONFIG_HOME", dir / "cfg"}, {"http_proxy", ""}, {"no_proxy", "127.0.0.1"}};
  dir.Write("KINFOLD.INI", "[DataLocations]\r\n[Sharing]\r\nServer=" + url + "\r\n");
  // Both lines have the same code, surname and place; 1700-1850 and 1800-1900 overlap in
  // 1800-1850, the span expected in the match row.
  dir.Write("MINE.TT", "N Ann Bell\r\nK400 1700 1850 KAUL\\KAUBI\r\n");
  dir.Write("THEIRS.TT", "N Rosalind Abernathy\r\nK400 1800 1900 KAUL\\KAUBI\r\n");
  // Shared before kinfold starts, so the server already holds a tafel to match.
  const ProcessResult theirs = RunProcess({TAFEL_BIN, "share", "THEIRS.TT"}, dir.path(), env);
  ASSERT_EQ(theirs.exit_code, 0) << theirs.err;

  TmuxSession s({KINFOLD_BIN, "MINE.TT"}, {.working_dir = dir.path(), .env = env});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - MINE.TT")) << s.Capture();
  s.SendKeys({"M-f"});
  ASSERT_TRUE(s.WaitFor("Share...")) << s.Capture();
  s.SendKeys({"a"});
  ASSERT_TRUE(s.WaitFor("Shared on " + url)) << s.Capture();
  // Only the K400 line counts, not the N line.
  EXPECT_TRUE(s.WaitFor(": 1 line.")) << s.Capture();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitGone("SHARING TAFEL")) << s.Capture();

  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitFor("On the server")) << s.Capture();
  s.SendKeys({"M-s", "Enter"});
  // The server now holds two tafels, but the user's own is not counted as a match.
  ASSERT_TRUE(s.WaitFor("1 match with 1 tafel on " + url)) << s.Capture();
  // Columns cut long text: Abernathy shows as Aberna, KAUBI as KA.
  EXPECT_TRUE(
      s.WaitFor("Rosalind Aberna K400 1700 1850 KAUL\\KA K400 1800 1900 KAUL\\KA same  "
                "1800-1850"))
      << s.Capture();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitGone("Matching Tafels")) << s.Capture();
  s.SendKeys({"C-x"});
  EXPECT_NE(dir.Read("cfg/kinfold/shares.ini").find("MINE.TT]"), std::string::npos);
}

}  // namespace
}  // namespace kinfold::testing
