#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace kinfold {

// Inclusive years, from <= to.
struct LineYears {
  int from = 0;
  int to = 0;
  bool operator==(const LineYears&) const = default;
};

// What the matcher reads from one data line of a Tiny Tafel: a letter and
// three digits, then a blank. The years stand in columns 6-9 and 11-14 (from
// 1), the surname from column 16 up to the first "\" or "/", and the places
// in the rest of the line.
struct MatchedLineFields {
  std::string code;  // the first four characters, upper-cased
  std::optional<LineYears> range;
  std::string surname_key;               // the surname upper-cased, A-Z and bytes 128-255 only
  std::vector<std::string> place_words;  // upper-cased, sorted by bytes, no repeats
};

// The fields of a data line, or nothing for any other line.
std::optional<MatchedLineFields> ParseDataLine(std::string_view line);

enum class MatchKind { kSame, kSound };
std::string_view MatchKindName(MatchKind kind);  // "same", "sound"

// How two data lines meet.
struct LineMatch {
  MatchKind kind = MatchKind::kSound;
  // From the larger start to the smaller end; when the ranges miss each other
  // within the slack, the two ends of the gap, lower first (gap set). Nothing
  // when either line has no years.
  std::optional<LineYears> overlap;
  bool gap = false;
  std::vector<std::string> shared_places;  // in both lines, sorted by bytes
  bool operator==(const LineMatch&) const = default;
};

// Two lines with equal codes match when both have years and the ranges
// overlap or miss each other by no more than slack years, or when either has
// no years and their surname keys are equal and not empty.
std::optional<LineMatch> MatchLines(const MatchedLineFields& mine, const MatchedLineFields& theirs,
                                    int slack);

// A line as read from a file: its number from 1 and its bytes (of another
// tafel's line, its first 512).
struct NumberedLine {
  int number = 0;
  std::string text;
};

struct FoundMatch {
  NumberedLine mine;
  NumberedLine theirs;
  LineMatch match;
};

// Everything found in one other tafel.
struct TafelMatches {
  std::string path;  // as it is shown: as given, or the directory given + "/" + below
  // The lines that tell how to reach the researcher (N, A, T, S, B, C, D, F
  // and R), in file order.
  std::vector<std::string> header_lines;
  // Same before sound, more shared places first, the longer overlap first (a
  // gap after every overlap, the smaller first; no years last), then by my
  // line number and by theirs.
  std::vector<FoundMatch> matches;

  // The N line and the first T and S lines, those present, in that order.
  std::vector<std::string> Submitter() const;
};

// Sorts matches into the order above.
void SortMatches(std::vector<FoundMatch>& matches);
// Whether a comes before b in that order.
bool MatchOrderLess(const FoundMatch& a, const FoundMatch& b);

// My data lines, indexed by code, compared with the lines of other tafels
// one file at a time. The other tafels are streamed: a file is read in
// pieces and only the lines that match are kept.
class Matcher {
 public:
  // lines: my whole tafel, numbered from 1; lines that are not data lines
  // take no part.
  Matcher(const std::vector<std::string_view>& lines, int slack);

  int data_line_count() const { return static_cast<int>(mine_.size()); }

  // Reads the file at path (as it stands on disk) and returns what matched,
  // with display_path as its path. A file that cannot be read is an error
  // that names display_path.
  Result<TafelMatches> MatchFile(const std::string& path, std::string display_path) const;
  // The same on text in memory, taken in pieces of piece_bytes as the reads
  // of a file would give it.
  TafelMatches MatchText(std::string_view text, std::string display_path,
                         std::size_t piece_bytes = std::string_view::npos) const;
  // Appends the matches of one line of another tafel, its number from 1,
  // with my lines, unsorted (SortMatches puts a tafel's matches in order).
  void MatchLine(std::string_view line, int number, std::vector<FoundMatch>& out) const;

 private:
  struct Mine {
    NumberedLine line;
    MatchedLineFields fields;
  };
  class Collector;

  std::vector<Mine> mine_;
  // For each of the 26,000 codes, the indexes into mine_ of my lines with it.
  std::vector<std::vector<int>> by_code_;
  int slack_;
};

}  // namespace kinfold
