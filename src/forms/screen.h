#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinfold {

// The sixteen colours of the PC's text screen.
namespace colors {
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kBrightBlue = 9;
constexpr int kBrightGreen = 10;
constexpr int kBrightCyan = 11;
constexpr int kBrightRed = 12;
constexpr int kBrightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;
}  // namespace colors

// The least screen: every form is laid out for it, and a terminal of more
// rows or columns gives the windows that grow more room.
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// Four bytes, the last unused, so that a row of cells is filled and
// compared in words.
struct Cell {
  unsigned char ch = ' ';  // code page 437
  unsigned char fg = colors::kGrey;
  unsigned char bg = colors::kBlack;
  unsigned char unused = 0;
  bool operator==(const Cell&) const = default;
};

// A rectangle in cells: top, left, height, width, the order in which the
// forms give their geometry.
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;

  int bottom() const { return top + height; }  // one past the last row
  int right() const { return left + width; }   // one past the last column
  bool empty() const { return height <= 0 || width <= 0; }
  bool Contains(int row, int col) const {
    return row >= top && row < bottom() && col >= left && col < right();
  }
  Rect Intersect(const Rect& o) const;
  bool Overlaps(const Rect& o) const {
    return std::max(top, o.top) < std::min(bottom(), o.bottom()) &&
           std::max(left, o.left) < std::min(right(), o.right());
  }
  bool operator==(const Rect&) const = default;
};

// The grid of cells that the forms draw into, the terminal's size and at
// least 80x25; the only thing a backend shows. It also carries the desktop's
// look, which a terminal larger than the grid shows around it, and the text
// cursor.
//
// A drawer that paints the same rectangle frame after frame (a list of
// thousands of rows) may claim it once drawn; every later write into the
// rectangle, a clear or a resize drops the claim. A claim that still stands
// at the next frame proves that the cells hold what the drawer left there,
// so it need only write what it would draw differently.
class Screen {
 public:
  Screen(int rows = kScreenRows, int cols = kScreenCols);
  // A copy has the cells and the looks, but no claims.
  Screen(const Screen& other);
  Screen& operator=(const Screen& other);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Rect rect() const { return Rect{0, 0, rows_, cols_}; }
  // A new size, no less than 80x25; the cells are cleared.
  void Resize(int rows, int cols);

  const Cell& at(int row, int col) const { return cells_[row * cols_ + col]; }

  // Row `row` as bytes of code page 437.
  std::string RowText(int row) const;
  // Row `row` as UTF-8, box lines and all, for reading in tests.
  std::string RowUtf8(int row) const;
  // All rows as UTF-8, each ended by "\n".
  std::string ToUtf8() const;

  void Clear(unsigned char ch, int fg, int bg);

  // Which rows changed, for a backend that keeps a copy: every write that
  // changes a row's cells gives the row the next mark of a count. A copy
  // taken at count N of the grid `grid()` lacks the rows marked above N.
  // The grid is new at construction, assignment and resize.
  uint64_t grid() const { return grid_; }
  uint64_t change_count() const { return changes_; }
  uint64_t row_mark(int row) const { return row_marks_[static_cast<size_t>(row)]; }
  // Takes the rows of `from` marked above `count`, and its cursor and
  // desktop; `from` is the grid this copy was taken of at that count.
  void TakeRowsChangedSince(const Screen& from, uint64_t count);

  // A claim on `r` (in screen cells), or 0 for an empty rectangle.
  uint64_t Claim(const Rect& r);
  // Whether claim `id` on exactly `r` still stands; it is dropped either way.
  bool Reclaim(uint64_t id, const Rect& r);

  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;
  unsigned char desktop_fill = ' ';
  int desktop_fg = colors::kGrey;
  int desktop_bg = colors::kBlack;

 private:
  friend class Canvas;
  struct ClaimOn {
    uint64_t id;
    Rect rect;
  };
  // Cells are written only through a canvas, by this step: it drops the
  // claims on `on` (within the grid), hands `write` the first cell of each
  // of its rows from the top, and marks the rows for which `write` returns
  // true (it changed a cell).
  template <typename WriteRow>
  void WriteRows(const Rect& on, WriteRow&& write) {
    if (!claims_.empty() && claimed_.Overlaps(on)) DropClaimsOn(on);
    // A row is handed on as a pointer, and the bounds are kept aside: the
    // cells are bytes, which may alias anything, so indexing the screen
    // would reload its width and its cells for every cell written.
    const size_t stride = static_cast<size_t>(cols_);
    const int bottom = on.bottom();
    Cell* row = &cells_[static_cast<size_t>(on.top) * stride + static_cast<size_t>(on.left)];
    for (int y = on.top; y < bottom; ++y, row += stride) {
      if (write(row)) RowChanged(y);
    }
  }
  void DropClaimsOn(const Rect& r);
  // The cursor and the desktop of another screen (what is not its cells).
  void TakeLooks(const Screen& other);
  void RowChanged(int row) { row_marks_[static_cast<size_t>(row)] = ++changes_; }
  void AllRowsChanged();

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  uint64_t grid_;
  uint64_t changes_ = 0;
  std::vector<uint64_t> row_marks_;
  std::vector<ClaimOn> claims_;
  Rect claimed_;  // the bounding box of the claims
};

// A drawing surface on the screen: an origin, which positions are relative
// to, and a clip rectangle in screen cells outside which nothing is written.
class Canvas {
 public:
  Canvas(Screen& screen, Rect clip, int origin_row, int origin_col);

  // A canvas for the rectangle `r` given relative to this one, clipped by it.
  Canvas Sub(const Rect& r) const;

  void Put(int row, int col, unsigned char ch, int fg, int bg);
  // Bytes written from (row, col) to the right, cut by the clip.
  void Text(int row, int col, std::string_view text, int fg, int bg);
  void Fill(const Rect& r, unsigned char ch, int fg, int bg);
  // A box of single (or double) lines on the edge of `r`.
  void Box(const Rect& r, int fg, int bg, bool double_line = false);
  // A caption with "&" before its access letter: the letter is drawn in
  // `hot_fg`, "&&" is one "&". Returns the number of cells written.
  int Caption(int row, int col, std::string_view caption, int fg, int bg, int hot_fg);
  void SetCursor(int row, int col);
  // A claim on the clip rectangle (see Screen), and whether one made so by
  // a canvas of the same clip still stands (it is dropped either way).
  uint64_t Claim() { return screen_->Claim(clip_); }
  bool Reclaim(uint64_t id) { return screen_->Reclaim(id, clip_); }

  const Rect& clip() const { return clip_; }
  int origin_row() const { return origin_row_; }
  int origin_col() const { return origin_col_; }

 private:
  Screen* screen_;
  Rect clip_;
  int origin_row_;
  int origin_col_;
};

// Captions: "&" marks the access letter, "&&" stands for "&".
std::string StripAccess(std::string_view caption);
// The access letter in capitals, or 0.
int AccessLetter(std::string_view caption);
// A colour for an access letter that stands out from the background.
int HotColor(int bg);

// A text too long for `width` cells cut at the left, after its first `keep`
// bytes (a prefix such as "Default Data Set: "), with "..." where the cut
// is, so that its end shows: the file and its folder of a path. Code page
// 437 has no ellipsis; three dots are how DOS and Windows shortened paths.
std::string CutLeft(std::string_view text, int width, size_t keep = 0);

// Texts too long for `width` cells cut in the middle with "...", keeping
// their start and the larger part of their end; two texts that would read
// the same so (two mount points under one long path) have the cut moved
// until each reads differently, where the width allows it.
std::vector<std::string> CutMiddleDistinct(const std::vector<std::string>& texts, int width);

// Text with CR LF (or LF CR, CR, LF) breaks, as lines.
std::vector<std::string> SplitTextLines(std::string_view text);
// Text broken into lines of at most `width` cells at blanks; hard breaks kept.
std::vector<std::string> WrapText(std::string_view text, int width);

}  // namespace kinfold
