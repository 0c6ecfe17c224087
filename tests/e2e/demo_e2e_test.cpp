// make demo's first screen: the sample tafel, on the sample DataSet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/tmux_driver.h"

namespace kinfold::testing {
namespace {

// The title and a surname are awaited before the rows are read by index, so that the capture holds
// a drawn screen.
TEST(DemoEndToEnd, OpensTheSampleTafelWithTheSampleDataSetAsDefault) {
  TmuxSession s({"bash", DEMO_SCRIPT, BUILD_DIR}, {});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.WaitFor("Kinfold - MYTAFEL.TT")) << s.Capture();
  ASSERT_TRUE(s.WaitFor("AUVOOSCHAL")) << s.Capture();
  const std::vector<std::string> rows = s.CaptureLines();
  const char* source = std::getenv("KINFOLD_SOURCE_DIR");
  // Must stop the test on null, since the text below is built from this pointer.
  ASSERT_NE(source, nullptr);
  // Rows count from 0, so this is the third line on the screen.
  EXPECT_NE(rows[2].find(std::string("Default Data Set: ") + source + "/samples/FAMILY/"),
            std::string::npos)
      << s.Capture();
  EXPECT_NE(rows[3].find("N Mara Stiehatt"), std::string::npos) << s.Capture();
  s.SendKeys({"C-x"});
  EXPECT_TRUE(s.WaitGone("Kinfold - MYTAFEL.TT")) << s.Capture();
}

}  // namespace
}  // namespace kinfold::testing
