/*
 * Keeps a grid of character cells and draws clipped text, fills, boxes and captions into it, next
 * to plain string helpers that cut, split and wrap text to a width. A Canvas turns relative
 * positions into screen cells, clips them, and hands the rest to the screen's WriteRows, which
 * drops overlapping claims and marks the rows that changed. A backend compares grid numbers and
 * row marks to redraw only what is new. Code that writes cells without WriteRows, such as Clear
 * and Resize, has to do this marking and dropping itself.
 */
#include "forms/screen.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "host/cp437.h"

namespace kinfold {

// Edges are one past the end, so rectangles that only touch share nothing: rows 0 to 4 and rows 5
// to 9 give b = 5 and t = 5. The result then has height and width 0, never a negative size.
Rect Rect::Intersect(const Rect& o) const {
  int t = std::max(top, o.top);
  int l = std::max(left, o.left);
  int b = std::min(bottom(), o.bottom());
  int r = std::min(right(), o.right());
  if (b <= t || r <= l) return Rect{t, l, 0, 0};
  return Rect{t, l, b - t, r - l};
}

namespace {

// `n` cells from `out` on set to `cell`, in copies of growing length: a
// loop over the cells stores one at a time, the copies many.
void FillCells(Cell* out, int n, const Cell& cell) {
  if (n <= 0) return;
  out[0] = cell;
  for (int done = 1; done < n;) {
    // Never more than is already set, so source and target of the copy do not overlap, as memcpy
    // requires. For n = 80 the filled part grows 1, 2, 4, 8, 16, 32, 64, and the last copy is cut
    // to 16.
    const int more = std::min(done, n - done);
    std::memcpy(out + done, out, static_cast<size_t>(more) * sizeof(Cell));
    done += more;
  }
}

}  // namespace

namespace {

// Grids and claims are told apart across every screen, so that one of a
// screen that went away never stands for another at the same address.
std::atomic<uint64_t> last_grid{0};
// Both counters are raised before use, so the first number given is 1 and 0 stays free to mean "no
// grid" or "no claim".
std::atomic<uint64_t> last_claim{0};

// The four bytes of a cell as one word.
uint32_t Bits(const Cell& cell) {
  // Copied out rather than read through a cast pointer, which would break the aliasing rules. The
  // unused byte takes part in the comparison, so it must be the same in cells that count as equal;
  // cells built from three values leave it 0.
  uint32_t bits;
  std::memcpy(&bits, &cell, sizeof bits);
  return bits;
}

// Whether the `n` cells from `p` on are all `want`: eight cells a step,
// in words of two.
bool AllAre(const Cell* p, int n, uint32_t want) {
  // Both halves are the same, so the byte order of the machine does not matter. Differences are
  // gathered with OR and tested once at the end, instead of a branch for each cell.
  const uint64_t pair = (static_cast<uint64_t>(want) << 32) | want;
  uint64_t differ = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w[4];
    std::memcpy(w, p + i, sizeof w);
    differ |= (w[0] ^ pair) | (w[1] ^ pair) | (w[2] ^ pair) | (w[3] ^ pair);
  }
  for (; i < n; ++i) differ |= Bits(p[i]) ^ want;
  return differ == 0;
}

}  // namespace

// A size below the least one is raised to it, negative sizes included. The members are set in the
// order of their declaration: the cells and the marks are sized from rows_ and cols_, which must
// stay declared before them.
Screen::Screen(int rows, int cols)
    : rows_(std::max(rows, kScreenRows)),
      cols_(std::max(cols, kScreenCols)),
      cells_(static_cast<size_t>(rows_) * static_cast<size_t>(cols_)),
      grid_(++last_grid),
      row_marks_(static_cast<size_t>(rows_), 0) {}

// The copy gets a grid number of its own because its marks start again from 0 and cannot be
// compared with a count taken from the other screen.
Screen::Screen(const Screen& other)
    : rows_(other.rows_),
      cols_(other.cols_),
      cells_(other.cells_),
      grid_(++last_grid),
      row_marks_(static_cast<size_t>(rows_), 0) {
  TakeLooks(other);
}

void Screen::TakeLooks(const Screen& other) {
  cursor_row = other.cursor_row;
  cursor_col = other.cursor_col;
  cursor_visible = other.cursor_visible;
  desktop_fill = other.desktop_fill;
  desktop_fg = other.desktop_fg;
  desktop_bg = other.desktop_bg;
}

Screen& Screen::operator=(const Screen& other) {
  // Assigning a screen to itself keeps its grid number, marks and claims, since no cell changes.
  if (this == &other) return *this;
  TakeLooks(other);
  rows_ = other.rows_;
  cols_ = other.cols_;
  cells_ = other.cells_;
  grid_ = ++last_grid;
  row_marks_.assign(static_cast<size_t>(rows_), 0);
  AllRowsChanged();
  claims_.clear();
  claimed_ = Rect{};
  return *this;
}

// One step of the count serves all rows: a reader that holds the earlier count finds each row
// marked above it.
void Screen::AllRowsChanged() {
  ++changes_;
  std::fill(row_marks_.begin(), row_marks_.end(), changes_);
}

// Both screens must have the same size, as the rows of `from` are found with this screen's width
// and nothing checks it. With count 7 and rows marked 5, 8 and 7, only the row marked 8 is copied.
// It is then marked by this screen's own count, which is separate from that of `from`.
void Screen::TakeRowsChangedSince(const Screen& from, uint64_t count) {
  TakeLooks(from);
  const size_t width = static_cast<size_t>(cols_);
  for (int r = 0; r < rows_; ++r) {
    if (from.row_mark(r) <= count) continue;
    std::memcpy(&cells_[static_cast<size_t>(r) * width],
                &from.cells_[static_cast<size_t>(r) * width], width * sizeof(Cell));
    RowChanged(r);
  }
  DropClaimsOn(rect());
}

void Screen::Resize(int rows, int cols) {
  rows_ = std::max(rows, kScreenRows);
  cols_ = std::max(cols, kScreenCols);
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), Cell{});
  // The cursor is pulled back onto the last row or column if the grid has shrunk past it; its
  // visibility is left as it was.
  cursor_row = std::min(cursor_row, rows_ - 1);
  cursor_col = std::min(cursor_col, cols_ - 1);
  grid_ = ++last_grid;
  row_marks_.assign(static_cast<size_t>(rows_), 0);
  AllRowsChanged();
  claims_.clear();
  claimed_ = Rect{};
}

void Screen::Clear(unsigned char ch, int fg, int bg) {
  FillCells(cells_.data(), static_cast<int>(cells_.size()),
            Cell{ch, static_cast<unsigned char>(fg), static_cast<unsigned char>(bg)});
  // The cells were filled directly, so the marks and claims are brought up to date here. Every row
  // counts as changed, even one that already held the fill.
  AllRowsChanged();
  claims_.clear();
  claimed_ = Rect{};
}

namespace {

// A drawer claims again each frame, so a screen holds a claim per drawer
// on it; more than this means drawers that went away without drawing over
// their claims, which are then all dropped (they only cost a redraw).
constexpr size_t kMostClaims = 32;

// Only `a` may be empty, as the box is before the first claim is added. Without that test an empty
// box at 0, 0 would stretch every result to the top left corner. `b` is a claim's rectangle, which
// Claim never stores empty.
Rect Bounding(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  int t = std::min(a.top, b.top);
  int l = std::min(a.left, b.left);
  return Rect{t, l, std::max(a.bottom(), b.bottom()) - t, std::max(a.right(), b.right()) - l};
}

}  // namespace

// The claim is stored clipped to the screen. Claims may overlap one another: taking one drops no
// other, only writing does. Since any later write into the rectangle ends the claim, it has to be
// taken after the drawing is done.
uint64_t Screen::Claim(const Rect& r) {
  const Rect on = r.Intersect(rect());
  if (on.empty()) return 0;
  if (claims_.size() >= kMostClaims) {
    claims_.clear();
    claimed_ = Rect{};
  }
  const uint64_t id = ++last_claim;
  claims_.push_back(ClaimOn{id, on});
  claimed_ = Bounding(claimed_, on);
  return id;
}

bool Screen::Reclaim(uint64_t id, const Rect& r) {
  if (id == 0) return false;
  auto it =
      std::find_if(claims_.begin(), claims_.end(), [&](const ClaimOn& c) { return c.id == id; });
  if (it == claims_.end()) return false;
  // Clipped in the same way as in Claim, so a rectangle that hangs over the screen's edge still
  // matches itself.
  const bool same = it->rect == r.Intersect(rect());
  claims_.erase(it);
  // A bounding box cannot be shrunk by taking one rectangle out, so it is built anew from the
  // claims that remain. WriteRows tests this box first and skips the list when a write lies
  // outside it.
  claimed_ = Rect{};
  for (const ClaimOn& c : claims_) claimed_ = Bounding(claimed_, c.rect);
  return same;
}

void Screen::DropClaimsOn(const Rect& r) {
  std::erase_if(claims_, [&](const ClaimOn& c) { return c.rect.Overlaps(r); });
  claimed_ = Rect{};
  for (const ClaimOn& c : claims_) claimed_ = Bounding(claimed_, c.rect);
}

std::string Screen::RowText(int row) const {
  std::string s(static_cast<size_t>(cols_), ' ');
  for (int c = 0; c < cols_; ++c) s[c] = static_cast<char>(at(row, c).ch);
  return s;
}

std::string Screen::RowUtf8(int row) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) {
    unsigned char ch = at(row, c).ch;
    // A cell of 0 reads as a blank here, whereas RowText keeps the 0 byte.
    AppendUtf8(ch == 0 ? U' ' : Cp437ToUnicode(ch), s);
  }
  return s;
}

std::string Screen::ToUtf8() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) s += RowUtf8(r) + "\n";
  return s;
}

// WriteRows does not check its bounds, so this cut to the screen is what keeps later drawing
// inside the grid. The clip is worked out once: a canvas has to be made anew after a Resize, and
// must not outlive its screen.
Canvas::Canvas(Screen& screen, Rect clip, int origin_row, int origin_col)
    : screen_(&screen),
      clip_(clip.Intersect(screen.rect())),
      origin_row_(origin_row),
      origin_col_(origin_col) {}

Canvas Canvas::Sub(const Rect& r) const {
  // The origin moves to the corner of `r` even where that lies outside the clip, so contents keep
  // their place and are merely cut. From origin 2, 5 a rectangle at 1, 3 starts at screen cell 3,
  // 8.
  Rect abs{origin_row_ + r.top, origin_col_ + r.left, r.height, r.width};
  return Canvas(*screen_, clip_.Intersect(abs), abs.top, abs.left);
}

namespace {

// Sets the cell; whether it differed.
bool SetCell(Cell* at, const Cell& cell) {
  if (Bits(*at) == Bits(cell)) return false;
  *at = cell;
  return true;
}

}  // namespace

void Canvas::Put(int row, int col, unsigned char ch, int fg, int bg) {
  int r = origin_row_ + row;
  int c = origin_col_ + col;
  if (!clip_.Contains(r, c)) return;
  const Cell cell{ch, static_cast<unsigned char>(fg), static_cast<unsigned char>(bg)};
  screen_->WriteRows(Rect{r, c, 1, 1}, [&](Cell* at) { return SetCell(at, cell); });
}

void Canvas::Text(int row, int col, std::string_view text, int fg, int bg) {
  const int r = origin_row_ + row;
  if (r < clip_.top || r >= clip_.bottom()) return;
  const int first = origin_col_ + col;
  const int from = std::max(first, clip_.left);
  const int to = std::min(first + static_cast<int>(text.size()), clip_.right());
  if (from >= to) return;
  const auto f = static_cast<unsigned char>(fg);
  const auto b = static_cast<unsigned char>(bg);
  // Skips the bytes that fall left of the clip. "ABCDEFG" at column 7 with the clip starting at 10
  // gives from = 10 and to = 14, so writing starts at "D".
  const char* const bytes = text.data() + (from - first);
  screen_->WriteRows(Rect{r, from, 1, to - from}, [&](Cell* cells) {
    // Each cell is written as a word, and whether any differed is kept
    // aside.
    uint32_t differ = 0;
    const char* in = bytes;
    for (int n = to - from; n > 0; --n, ++cells, ++in) {
      const Cell cell{static_cast<unsigned char>(*in), f, b};
      differ |= Bits(*cells) ^ Bits(cell);
      *cells = cell;
    }
    return differ != 0;
  });
}

void Canvas::Fill(const Rect& r, unsigned char ch, int fg, int bg) {
  Rect abs{origin_row_ + r.top, origin_col_ + r.left, r.height, r.width};
  Rect on = abs.Intersect(clip_);
  if (on.empty()) return;
  const Cell cell{ch, static_cast<unsigned char>(fg), static_cast<unsigned char>(bg)};
  if (on.width == 1) {
    // A column, such as a box's side.
    screen_->WriteRows(on, [&](Cell* at) { return SetCell(at, cell); });
    return;
  }
  // Rows that hold the fill already are left alone; the first one written
  // is the model the others are copied from.
  const uint32_t want = Bits(cell);
  const int width = on.width;
  // Points into the grid itself, which holds because WriteRows does not move the cells while it
  // goes down the rows.
  const Cell* model = nullptr;
  screen_->WriteRows(on, [&](Cell* row) {
    if (AllAre(row, width, want)) return false;
    if (model) {
      std::memcpy(row, model, static_cast<size_t>(width) * sizeof(Cell));
    } else {
      FillCells(row, width, cell);
      model = row;
    }
    return true;
  });
}

void Canvas::Box(const Rect& r, int fg, int bg, bool double_line) {
  // Smaller rectangles have no room for four separate corners. At a height or width of exactly 2
  // the sides between the corners are empty, and Fill ignores them.
  if (r.height < 2 || r.width < 2) return;
  using namespace cp437;
  const char tl = double_line ? kDoubleTopLeft : kBoxTopLeft;
  const char tr = double_line ? kDoubleTopRight : kBoxTopRight;
  const char bl = double_line ? kDoubleBottomLeft : kBoxBottomLeft;
  const char br = double_line ? kDoubleBottomRight : kBoxBottomRight;
  const char h = double_line ? kDoubleHorizontal : kBoxHorizontal;
  const char v = double_line ? kDoubleVertical : kBoxVertical;
  Fill(Rect{r.top, r.left + 1, 1, r.width - 2}, static_cast<unsigned char>(h), fg, bg);
  Fill(Rect{r.bottom() - 1, r.left + 1, 1, r.width - 2}, static_cast<unsigned char>(h), fg, bg);
  Fill(Rect{r.top + 1, r.left, r.height - 2, 1}, static_cast<unsigned char>(v), fg, bg);
  Fill(Rect{r.top + 1, r.right() - 1, r.height - 2, 1}, static_cast<unsigned char>(v), fg, bg);
  Put(r.top, r.left, tl, fg, bg);
  Put(r.top, r.right() - 1, tr, fg, bg);
  Put(r.bottom() - 1, r.left, bl, fg, bg);
  Put(r.bottom() - 1, r.right() - 1, br, fg, bg);
}

// Only the first marked letter gets `hot_fg`; later marks are dropped but their letters drawn in
// `fg`. A "&" at the very end has nothing to mark and is drawn as it is. The count includes cells
// the clip cut off, so "E&xit" gives 4 wherever it lands.
int Canvas::Caption(int row, int col, std::string_view caption, int fg, int bg, int hot_fg) {
  int x = col;
  bool hot_done = false;
  for (size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '&' && i + 1 < caption.size()) {
      ++i;
      bool hot = caption[i] != '&' && !hot_done;
      if (hot) hot_done = true;
      Put(row, x++, static_cast<unsigned char>(caption[i]), hot ? hot_fg : fg, bg);
      continue;
    }
    Put(row, x++, static_cast<unsigned char>(c), fg, bg);
  }
  return x - col;
}

void Canvas::SetCursor(int row, int col) {
  int r = origin_row_ + row;
  int c = origin_col_ + col;
  if (!clip_.Contains(r, c)) return;
  screen_->cursor_row = r;
  screen_->cursor_col = c;
  screen_->cursor_visible = true;
}

// Follows the same rules as Caption, so the length of the result is the number of cells a caption
// takes.
std::string StripAccess(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out.push_back(caption[i]);
  }
  return out;
}

int AccessLetter(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      // Steps over the second "&" as well, so that it is not taken for the mark of the letter
      // behind it: "A&&B" gives 0, "A&&B&c" gives C.
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(caption[i + 1]));
  }
  return 0;
}

int HotColor(int bg) {
  switch (bg) {
    case colors::kGrey:
    case colors::kWhite:
    case colors::kBrightCyan:
    case colors::kBrightGreen:
    case colors::kYellow:
      return colors::kRed;
    default:
      return colors::kYellow;
  }
}

std::string CutLeft(std::string_view text, int width, size_t keep) {
  constexpr std::string_view kMark = "...";
  if (width < 0 || text.size() <= static_cast<size_t>(width)) return std::string(text);
  keep = std::min(keep, text.size());
  // With no room for even one byte of the end after the mark, the text is simply cut at the width,
  // without dots.
  if (keep + kMark.size() >= static_cast<size_t>(width)) {
    return std::string(text.substr(0, static_cast<size_t>(width)));
  }
  // For "Set: /home/a/b.txt" with width 14 and keep 5 the tail is 14 - 5 - 3 = 6 bytes, which
  // gives "Set: .../b.txt".
  size_t tail = static_cast<size_t>(width) - keep - kMark.size();
  return std::string(text.substr(0, keep)) + std::string(kMark) +
         std::string(text.substr(text.size() - tail));
}

namespace {

// The first `head` bytes, "...", and as much of the end as fills `width`.
std::string CutMiddleAt(std::string_view text, size_t width, size_t head) {
  constexpr std::string_view kMark = "...";
  // The caller keeps `head` within width - 3, or this unsigned subtraction would wrap around. The
  // text must also be longer than `width`.
  const size_t tail = width - kMark.size() - head;
  return std::string(text.substr(0, head)) + std::string(kMark) +
         std::string(text.substr(text.size() - tail));
}

}  // namespace

std::vector<std::string> CutMiddleDistinct(const std::vector<std::string>& texts, int width) {
  constexpr size_t kMarkSize = 3;
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) {
    if (width < 0 || text.size() <= static_cast<size_t>(width)) {
      out.push_back(text);
      continue;
    }
    const size_t w = static_cast<size_t>(width);
    if (w <= kMarkSize) {
      out.push_back(text.substr(0, w));
      continue;
    }
    // The end of a path tells more than its start: it gets the larger half.
    const size_t room = w - kMarkSize;
    // Width 10 leaves room 7, of which 3 go to the start and 4 to the end: "/mnt/backup/a" becomes
    // "/mn...up/a". If that is taken, heads of 4, 2, 5 and 1 follow, and so on.
    const size_t usual = room / 2;
    auto taken = [&](const std::string& cut) {
      return std::find(out.begin(), out.end(), cut) != out.end();
    };
    std::string cut = CutMiddleAt(text, w, usual);
    // Ends once a free cut is found or the steps run out; in the latter case the usual cut is kept
    // although it repeats an earlier one.
    for (size_t step = 1; taken(cut) && step <= room; ++step) {
      // Try the cuts on either side of the usual one, nearest first.
      for (size_t head : {usual + step, usual - std::min(usual, step)}) {
        if (head > room) continue;
        std::string other = CutMiddleAt(text, w, head);
        if (!taken(other)) {
          cut = std::move(other);
          break;
        }
      }
    }
    out.push_back(std::move(cut));
  }
  return out;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  // Starts with one line, so an empty text gives one empty line, and a break at the end leaves an
  // empty line after it.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      char pair = c == '\r' ? '\n' : '\r';
      // Only the opposite character completes a pair: "\r\n" is one break, while "\n\n" is two and
      // keeps the empty line between.
      if (i + 1 < text.size() && text[i + 1] == pair) ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> out;
  // A width of 0 would take nothing off the rest below, and the loop would not end.
  if (width <= 0) return out;
  for (const std::string& para : SplitTextLines(text)) {
    std::string_view rest = para;
    if (rest.empty()) out.emplace_back();
    while (!rest.empty()) {
      if (static_cast<int>(rest.size()) <= width) {
        out.emplace_back(rest);
        break;
      }
      // Break at the last blank that keeps the line within the width; a word
      // longer than the width is cut.
      size_t cut = rest.substr(0, width + 1).find_last_of(' ');
      if (cut == std::string_view::npos || cut == 0) cut = width;
      std::string_view line = rest.substr(0, cut);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      out.emplace_back(line);
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace kinfold
