// How the PC's sixteen colours are drawn on terminals of fewer colours, or
// without colour.
#include "forms/palette.h"

#include <gtest/gtest.h>

#include "forms/screen.h"

namespace kinfold {
namespace {

using namespace colors;
using namespace attributes;

// Three rules meet here. A request for no colour wins even on a terminal with 256 colours. The
// number of pairs counts as well as the number of colours: 16 colours with exactly 16 * 16 = 256
// pairs still get only eight, while 8 colours manage with exactly 64 pairs and fall to none with
// 8.
TEST(ColorDepth, FollowsNoColorAndWhatTheTerminalHas) {
  struct Case {
    bool no_color;
    bool has_colors;
    int colors;
    int pairs;
    ColorDepth depth;
  } cases[] = {
      {false, true, 256, 65536, ColorDepth::kSixteen},
      {false, true, 16, 256, ColorDepth::kEight},  // too few pairs for sixteen squared
      {false, true, 8, 64, ColorDepth::kEight},
      {false, true, 8, 8, ColorDepth::kNone},
      {false, false, 0, 0, ColorDepth::kNone},
      {true, true, 256, 65536, ColorDepth::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColorDepth(c.no_color, c.has_colors, c.colors, c.pairs), c.depth)
        << c.no_color << " " << c.has_colors << " " << c.colors << " " << c.pairs;
  }
}

// A bright text colour becomes its dark partner plus bold, and a bright background just loses its
// brightness. Two pairs would then fall together: dark grey on black would turn into black on
// black, so the text moves to grey, and white on grey into grey on grey, so it moves to black.
TEST(LookOf, EightColoursTakeTheNearestAndKeepTextOffItsBackground) {
  struct Case {
    const char* what;
    int fg, bg;
    Look look;
  } cases[] = {
      {"dark colours stay", kBlack, kGrey, {kBlack, kGrey, 0}},
      {"white text is bold grey", kWhite, kBlue, {kGrey, kBlue, kBold}},
      {"yellow text is bold brown", kYellow, kBlue, {kBrown, kBlue, kBold}},
      {"disabled text is bold black", kDarkGrey, kGrey, {kBlack, kGrey, kBold}},
      {"a bright background is its dark one", kBlack, kWhite, {kBlack, kGrey, 0}},
      {"a dark grey background is black", kGrey, kDarkGrey, {kGrey, kBlack, 0}},
      {"dark grey on black would vanish", kDarkGrey, kBlack, {kGrey, kBlack, kBold}},
      {"white on grey would vanish", kWhite, kGrey, {kBlack, kGrey, kBold}},
  };
  for (const Case& c : cases) EXPECT_EQ(LookOf(ColorDepth::kEight, c.fg, c.bg), c.look) << c.what;
  // With sixteen colours nothing is translated, even for two bright colours that the eight could
  // not show.
  EXPECT_EQ(LookOf(ColorDepth::kSixteen, kYellow, kDarkGrey), (Look{kYellow, kDarkGrey, 0}));
}

TEST(LookOf, WithoutColourWhatColoursTellApartStaysApart) {
  // Only the attributes are compared, so two looks that differ in nothing but their colours count
  // as the same.
  auto mono = [](int fg, int bg) { return LookOf(ColorDepth::kNone, fg, bg).attributes; };
  struct Pair {
    const char* what;
    int fg1, bg1, fg2, bg2;
  } pairs[] = {
      {"a dialog and its focused selection", kBlack, kGrey, kGrey, kBlack},
      {"a selection focused or not", kGrey, kBlack, kWhite, kDarkGrey},
      {"a list row and its focus mark", kBlack, kGrey, kBlack, kCyan},
      {"a caption and its access letter", kBlack, kGrey, kRed, kGrey},
      {"a button and the focused one", kBlack, kGrey, kWhite, kGrey},
      {"enabled and disabled text", kBlack, kGrey, kDarkGrey, kGrey},
      {"active and inactive title", kWhite, kBlue, kGrey, kDarkGrey},
      {"a menu item and the highlighted one", kBlack, kGrey, kWhite, kBlack},
      {"a text box and a label", kWhite, kBlue, kBlack, kGrey},
  };
  for (const Pair& p : pairs) {
    EXPECT_NE(mono(p.fg1, p.bg1), mono(p.fg2, p.bg2)) << p.what;
  }
  EXPECT_EQ(LookOf(ColorDepth::kNone, kBlack, kGrey), (Look{-1, -1, kReverse}));
}

}  // namespace
}  // namespace kinfold
