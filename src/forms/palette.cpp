/*
 * Picks a colour depth from what the terminal offers and turns a pair of PC colours into a look at
 * that depth. LookOf cuts both numbers to 0 to 15, then leaves them as they are or passes them to
 * Mono or Eight. No state is kept.
 */
#include "forms/palette.h"

#include "forms/screen.h"

namespace kinfold {
namespace {

bool IsLight(int color) {
  switch (color) {
    case colors::kGreen:
    case colors::kCyan:
    case colors::kBrown:
    case colors::kGrey:
    case colors::kBrightGreen:
    case colors::kBrightCyan:
    case colors::kYellow:
    case colors::kWhite:
      return true;
    default:
      return false;
  }
}

Look Mono(int fg, int bg) {
  using namespace attributes;
  Look look;
  if (IsLight(bg)) look.attributes |= kReverse;
  if (bg == colors::kDarkGrey || bg == colors::kCyan || bg == colors::kBrightCyan) {
    look.attributes |= kUnderline;
  }
  // Yellow must be tested before the bright range below, or it would come out bold instead of
  // underlined.
  if (fg == colors::kRed || fg == colors::kBrightRed || fg == colors::kYellow) {
    look.attributes |= kUnderline;
  } else if (fg == colors::kDarkGrey) {
    look.attributes |= kDim;
  } else if (fg > colors::kDarkGrey) {
    look.attributes |= kBold;
  }
  return look;
}

Look Eight(int fg, int bg) {
  Look look;
  // Dark grey is black made bright as text, and black as a background, where
  // grey would match the grey of the dialogs around it.
  look.bg = bg & 7;
  look.fg = fg & 7;
  if (fg >= colors::kDarkGrey) look.attributes |= attributes::kBold;
  // Bright blue on blue is 9 on 1, and 9 & 7 is 1 too, so the text turns grey and stays bold.
  if (look.fg == look.bg) look.fg = look.bg == colors::kGrey ? colors::kBlack : colors::kGrey;
  return look;
}

}  // namespace

ColorDepth ChooseColorDepth(bool no_color, bool has_colors, int colors, int pairs) {
  if (no_color || !has_colors || colors < 8 || pairs < 64) return ColorDepth::kNone;
  // With 256 colours but only 256 pairs the answer is eight.
  if (colors >= 16 && pairs >= 257) return ColorDepth::kSixteen;
  return ColorDepth::kEight;
}

Look LookOf(ColorDepth depth, int fg, int bg) {
  fg &= 15;
  bg &= 15;
  switch (depth) {
    case ColorDepth::kNone:
      return Mono(fg, bg);
    case ColorDepth::kEight:
      return Eight(fg, bg);
    case ColorDepth::kSixteen:
      break;
  }
  return Look{fg, bg, 0};
}

}  // namespace kinfold
