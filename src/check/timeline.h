#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/entry_fields.h"
#include "document/tafel_document.h"

namespace kinfold {

// One data line on the timeline: its years as numbers, the earlier first,
// with the interest mark of each end. A line with one known year has the
// same first and last year.
struct TimelineBar {
  std::size_t line = 0;  // index among the document's data lines
  std::string surname;
  int first_year = 0;
  int last_year = 0;
  InterestLevel first_interest = InterestLevel::kNone;
  InterestLevel last_interest = InterestLevel::kNone;
  bool single() const { return first_year == last_year; }
};

// The data lines with at least one known year (four digits other than
// "0000"), in document order, on an axis from the earliest to the latest of
// their years. The window and the picture file draw it with the same
// arithmetic: only the length of the axis differs.
class Timeline {
 public:
  explicit Timeline(const LineList& data_lines) { AddAll(data_lines); }
  explicit Timeline(const std::vector<std::string>& data_lines) { AddAll(data_lines); }

  const std::vector<TimelineBar>& bars() const { return bars_; }
  bool empty() const { return bars_.empty(); }
  int earliest() const { return earliest_; }
  int latest() const { return latest_; }

  // Where a year falls on an axis `span` units long: 0 at the earliest year,
  // span at the latest; the middle when both are one year.
  double Position(int year, double span) const;
  // The cell of a year on an axis `width` cells wide.
  int Cell(int year, int width) const;
  // Years of the ticks: multiples of 10, 20, 50, 100, ... (the smallest step
  // whose ticks lie at least min_gap units apart) between the two ends.
  std::vector<int> Ticks(double span, double min_gap) const;

  // The drawing of a bar on an axis `width` cells wide, bytes of code page
  // 437: blanks, then the bar in half blocks ended by the interest marks
  // drawn as blocks, stronger to weaker ("*" full, ":" dark, "." medium
  // shade); a line of one year is a single mark.
  std::string BarCells(const TimelineBar& bar, int width) const;
  // The axis in two rows: the years (both ends always, ticks between where
  // they fit) and the line with its ticks.
  std::string AxisYearCells(int width) const;
  std::string AxisLineCells(int width) const;

 private:
  template <typename Lines>
  void AddAll(const Lines& data_lines) {
    std::size_t index = 0;
    for (std::string_view line : data_lines) Add(line, index++);
  }
  // Adds the bar of the line at index, when it has a known year.
  void Add(std::string_view line, std::size_t index);

  std::vector<TimelineBar> bars_;
  int earliest_ = 0;
  int latest_ = 0;
};

// The title of a document's timeline: the name line's text, or "Tiny Tafel"
// when it has none.
std::string TimelineTitle(const TafelDocument& doc);

// The block character of a bar's end for an interest mark.
unsigned char InterestBlock(InterestLevel level);

}  // namespace kinfold
