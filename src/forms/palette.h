#pragma once

namespace kinfold {

// How many colours the terminal draws with: none (NO_COLOR set, or a
// terminal without colours), the eight of the first colour terminals, or
// the PC's sixteen.
enum class ColorDepth { kNone, kEight, kSixteen };

// Attributes a cell is drawn with, beside or instead of its colours.
namespace attributes {
constexpr int kBold = 1;
constexpr int kReverse = 2;
constexpr int kUnderline = 4;
constexpr int kDim = 8;
}  // namespace attributes

// A cell's look on the terminal: colours in the PC's numbering (-1 for the
// terminal's own, without colours) and attributes.
struct Look {
  int fg = -1;
  int bg = -1;
  int attributes = 0;
  bool operator==(const Look&) const = default;
};

// The depth to draw with. `no_color`: the NO_COLOR variable is set, to any
// value. Eight colours need the 64 pairs of them; fewer draw without colour.
ColorDepth ChooseColorDepth(bool no_color, bool has_colors, int colors, int pairs);

// How a cell of the PC's colours `fg` on `bg` is drawn at `depth`.
// Sixteen: as it is. Eight: each colour becomes the nearest of the eight, a
// bright text colour its dark one in bold, and text that would match its
// background takes the nearest colour that does not. None: attributes alone,
// chosen so that what the colours tell apart stays apart: light backgrounds
// (dialogs, lists, menus) in reverse, the dark grey of an inactive title bar
// or selection and the cyan of a focus mark underlined, the red and yellow
// of access letters underlined, white and bright text in bold, the dark
// grey of a disabled control dim.
Look LookOf(ColorDepth depth, int fg, int bg);

}  // namespace kinfold
