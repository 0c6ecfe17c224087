/*
 * Turns the years and interest marks of data lines into bars and draws them as rows of character
 * cells. Add feeds each line through BarOf and widens the shared range earliest_ to latest_, which
 * Position then scales to any axis length. Cell rounds that to a column, and the bars, labels and
 * ticks all go through Cell, so rows drawn at one width line up. Bars must all be added before
 * drawing, since a later one can move the whole scale.
 */
#include "check/timeline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "check/tafel_check.h"

namespace kinfold {
namespace {

constexpr unsigned char kBarBody = 220;     // lower half block
constexpr unsigned char kSingleMark = 254;  // small square: one year, no mark
constexpr unsigned char kAxisLine = 196;
constexpr unsigned char kAxisTick = 194;

// A line that ends before the mark's column counts as having no mark.
InterestLevel MarkAt(std::string_view line, std::size_t at) {
  return at < line.size() ? InterestFromMark(line[at]) : InterestLevel::kNone;
}

std::optional<TimelineBar> BarOf(std::string_view line, std::size_t index) {
  std::optional<int> first = KnownYear(line, 5);
  std::optional<int> last = KnownYear(line, 10);
  if (!first && !last) return std::nullopt;
  TimelineBar bar;
  bar.line = index;
  bar.surname = std::string(DataLineSurname(line));
  InterestLevel first_mark = MarkAt(line, 9);
  InterestLevel last_mark = MarkAt(line, 14);
  // Reversed years are swapped and each mark moves with its year: 1900* 1700. gives 1700 with "."
  // and 1900 with "*".
  if (first && last) {
    bar.first_year = std::min(*first, *last);
    bar.last_year = std::max(*first, *last);
    bar.first_interest = *first <= *last ? first_mark : last_mark;
    bar.last_interest = *first <= *last ? last_mark : first_mark;
    // Both ends are the same year here, so the two fields are made equal and BarCells can read
    // just first_interest.
    if (bar.single()) bar.first_interest = bar.last_interest = std::max(first_mark, last_mark);
  } else {
    bar.first_year = bar.last_year = first ? *first : *last;
    bar.first_interest = bar.last_interest = first ? first_mark : last_mark;
  }
  return bar;
}

// The smallest of 10, 20, 50, 100, 200, ... years that is at least min_gap
// units long.
int TickStep(double per_year, double min_gap) {
  // With 200 years on 79 units a year is 0.395 units; for a gap of 6, step 10 gives 3.95 and
  // fails, 20 gives 7.9 and is taken.
  for (int scale = 10; scale < 100000; scale *= 10) {
    for (int factor : {1, 2, 5}) {
      if (scale * factor * per_year >= min_gap) return scale * factor;
    }
  }
  return 100000;
}

}  // namespace

unsigned char InterestBlock(InterestLevel level) {
  switch (level) {
    case InterestLevel::kHigh:
      return 219;  // full block
    case InterestLevel::kMedium:
      return 178;  // dark shade
    case InterestLevel::kLow:
      return 177;  // medium shade
    case InterestLevel::kNone:
      break;
  }
  // An end without a mark looks like the rest of the bar.
  return kBarBody;
}

std::string TimelineTitle(const TafelDocument& doc) {
  std::string_view name = doc.Header(0);
  name.remove_prefix(std::min<std::size_t>(2, name.size()));
  const std::size_t begin = name.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "Tiny Tafel";
  return std::string(name.substr(begin, name.find_last_not_of(' ') - begin + 1));
}

void Timeline::Add(std::string_view line, std::size_t index) {
  if (std::optional<TimelineBar> bar = BarOf(line, index)) {
    // The first bar sets both ends; otherwise the initial 0 would remain the earliest year.
    if (bars_.empty()) {
      earliest_ = bar->first_year;
      latest_ = bar->last_year;
    }
    earliest_ = std::min(earliest_, bar->first_year);
    latest_ = std::max(latest_, bar->last_year);
    bars_.push_back(std::move(*bar));
  }
}

double Timeline::Position(int year, double span) const {
  // Also keeps the division below from dividing by zero.
  if (latest_ == earliest_) return span / 2;
  return static_cast<double>(year - earliest_) * span / (latest_ - earliest_);
}

int Timeline::Cell(int year, int width) const {
  // The span is width - 1 so that the latest year lands in the last cell, not past it. For 1700 to
  // 1900 on 80 cells, 1800 falls at 39.5 and rounds to cell 40.
  return static_cast<int>(std::lround(Position(year, width - 1)));
}

std::vector<int> Timeline::Ticks(double span, double min_gap) const {
  std::vector<int> ticks;
  if (latest_ == earliest_) return ticks;
  const int step = TickStep(span / (latest_ - earliest_), min_gap);
  // Rounds the earliest year up to a multiple of step: 1705 with step 20 starts at 1720.
  for (int year = (earliest_ + step - 1) / step * step; year <= latest_; year += step) {
    ticks.push_back(year);
  }
  return ticks;
}

// The bar's years must lie within earliest_ to latest_, as those in bars() do; the cell indexes
// are not checked here.
std::string Timeline::BarCells(const TimelineBar& bar, int width) const {
  std::string cells(static_cast<std::size_t>(std::max(width, 0)), ' ');
  if (width <= 0) return cells;
  const int first = Cell(bar.first_year, width);
  const int last = Cell(bar.last_year, width);
  if (bar.single()) {
    cells[first] = static_cast<char>(bar.first_interest == InterestLevel::kNone
                                         ? kSingleMark
                                         : InterestBlock(bar.first_interest));
    return cells;
  }
  // The body goes first, because the end blocks overwrite its outer cells.
  for (int c = first; c <= last; ++c) cells[c] = static_cast<char>(kBarBody);
  // Where both ends fall in one cell, the stronger mark shows.
  cells[first] = static_cast<char>(InterestBlock(bar.first_interest));
  if (last != first || bar.last_interest > bar.first_interest) {
    cells[last] = static_cast<char>(InterestBlock(bar.last_interest));
  }
  return cells;
}

std::string Timeline::AxisYearCells(int width) const {
  std::string cells(static_cast<std::size_t>(std::max(width, 0)), ' ');
  if (empty() || width < 4) return cells;
  // A label is centred on its year's cell, kept inside the axis, and
  // written only where it stays a blank apart from the others.
  std::vector<bool> taken(cells.size(), false);
  auto place = [&](int year) {
    const std::string label = std::to_string(year);
    const int len = static_cast<int>(label.size());
    // On 80 cells a label for cell 79 would start at 77 and run over; it is moved back to 76.
    const int at = std::clamp(Cell(year, width) - len / 2, 0, width - len);
    // The test reaches one cell beyond each side of the label, which keeps the blank between
    // neighbours.
    for (int c = std::max(at - 1, 0); c < std::min(at + len + 1, width); ++c) {
      if (taken[c]) return;
    }
    for (int c = 0; c < len; ++c) {
      cells[at + c] = label[c];
      taken[at + c] = true;
    }
  };
  // Earlier calls win the space, so the ends go before the ticks and a tick that would touch them
  // is dropped.
  place(earliest_);
  if (latest_ != earliest_) place(latest_);
  // Rounding can cost a cell, so a gap of 6 leaves at least 5 between ticks: four digits and a
  // blank.
  for (int year : Ticks(width - 1, 6)) place(year);
  return cells;
}

std::string Timeline::AxisLineCells(int width) const {
  std::string cells(static_cast<std::size_t>(std::max(width, 0)), static_cast<char>(kAxisLine));
  if (empty() || width <= 0) return cells;
  for (int year : Ticks(width - 1, 2)) cells[Cell(year, width)] = static_cast<char>(kAxisTick);
  // The end years need not be multiples of the step, so they get their ticks separately.
  cells[Cell(earliest_, width)] = static_cast<char>(kAxisTick);
  cells[Cell(latest_, width)] = static_cast<char>(kAxisTick);
  return cells;
}

}  // namespace kinfold
