#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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

// One of my data lines: its number from 1, its bytes and its fields.
struct MyLine {
  int number = 0;
  std::string text;
  MatchedLineFields fields;
};
using MyLines = std::vector<MyLine>;

// How one of my lines meets one line of another tafel, in a fixed 32 bytes:
// the lines themselves are kept once, mine by the matcher and theirs by the
// tafel (at offset and length in TafelMatches::theirs_text), and the shared
// places are the bits of my line's place words they share.
struct FoundMatch {
  // The sort key of the match's kind, shared places and years (see
  // TafelMatches::matches), from the top bit down: the kind (same 0, sound
  // 1), 23 bits of shared places counted down from the most there can be (a
  // line of 16 MiB has fewer words), the kind of years (an overlap 0, a gap
  // 1, none 2), 14 bits of their length, counted down for an overlap, and
  // in the low 24 bits my line's index (the last value standing for all
  // beyond); then my line's index and their line's number.
  std::uint64_t rank = 0;
  std::uint32_t mine = 0;  // index into MyLines
  std::uint32_t theirs_number = 0;
  // Bit i: my line's place word i is theirs too; for a line of mine with
  // more than 64 words, the index in TafelMatches::wide_shared of its first
  // 64 bits.
  std::uint64_t shared = 0;
  std::uint32_t theirs_offset = 0;
  std::uint16_t theirs_length = 0;
  std::int16_t from = 0;  // the lower year of the overlap or gap

  MatchKind kind() const { return rank >> 63 ? MatchKind::kSound : MatchKind::kSame; }
  std::optional<LineYears> overlap() const {
    const std::uint64_t years = rank >> 38 & 3;  // an overlap 0, a gap 1, none 2
    if (years == 2) return std::nullopt;
    const std::uint64_t bits = rank >> 24 & 0x3fff;
    return LineYears{from, from + static_cast<int>(years == 1 ? bits : 0x3fff - bits)};
  }
  bool gap() const { return (rank >> 38 & 3) == 1; }
  std::size_t shared_count() const {
    return static_cast<std::size_t>(0x7fffff - (rank >> 40 & 0x7fffff));
  }
  // The order of matches within a tafel.
  bool operator<(const FoundMatch& other) const {
    return rank != other.rank   ? rank < other.rank
           : mine != other.mine ? mine < other.mine
                                : theirs_number < other.theirs_number;
  }
};
static_assert(sizeof(FoundMatch) == 32);

// Everything found in one other tafel (or, as a stream hands it on, the next
// matches of one).
struct TafelMatches {
  std::string path;  // as it is shown: as given, or the directory given + "/" + below
  // The lines that tell how to reach the researcher (N, A, T, S, B, C, D, F
  // and R), in file order.
  std::vector<std::string> header_lines;
  // Same before sound, more shared places first, the longer overlap first (a
  // gap after every overlap, the smaller first; no years last), then by my
  // line number and by theirs.
  std::vector<FoundMatch> matches;
  // Each matched line of theirs once, its first 512 bytes.
  std::string theirs_text;
  std::vector<std::uint64_t> wide_shared;
  std::shared_ptr<const MyLines> mine;

  const MyLine& Mine(const FoundMatch& m) const { return (*mine)[m.mine]; }
  std::string_view Theirs(const FoundMatch& m) const {
    return std::string_view(theirs_text).substr(m.theirs_offset, m.theirs_length);
  }
  // The place words in both lines, sorted by bytes.
  std::vector<std::string_view> SharedPlaces(const FoundMatch& m) const;
  // Bit i: my line's place word i is shared (as many 64-bit words as my
  // line needs).
  const std::uint64_t* SharedBits(const FoundMatch& m) const;
  // What the match is, as MatchLines tells it.
  LineMatch Match(const FoundMatch& m) const;

  // The N line and the first T and S lines, those present, in that order.
  std::vector<std::string> Submitter() const;
};

// Receives one tafel's matches in order, in parts of a bounded size: tafel
// holds the path, the header lines and the part's lines; first is set for a
// tafel's first part.
using MatchSink =
    std::function<void(const TafelMatches& tafel, std::span<const FoundMatch> part, bool first)>;

// My data lines, indexed by code, compared with the lines of other tafels
// one file at a time. The other tafels are streamed: a file is read in
// pieces and only the lines that match are kept.
class Matcher {
 public:
  // lines: my whole tafel, numbered from 1; lines that are not data lines
  // take no part.
  Matcher(const std::vector<std::string_view>& lines, int slack);

  int data_line_count() const { return static_cast<int>(mine_->size()); }

  // Reads the file at path (as it stands on disk) and returns what matched,
  // with display_path as its path. A file that cannot be read is an error
  // that names display_path.
  Result<TafelMatches> MatchFile(const std::string& path, std::string display_path) const;
  // The same on text in memory, taken in pieces of piece_bytes as the reads
  // of a file would give it.
  TafelMatches MatchText(std::string_view text, std::string display_path,
                         std::size_t piece_bytes = std::string_view::npos) const;
  // Reads the file as MatchFile does and hands its matches, sorted, to sink
  // (not called for a tafel without matches), holding no more than about
  // memory_bytes of them: beyond that they are sorted in runs kept in a
  // temporary file and merged. Returns the number of matches.
  Result<std::uint64_t> StreamFile(const std::string& path, std::string display_path,
                                   const MatchSink& sink,
                                   std::size_t memory_bytes = kStreamMemory) const;
  // Reads the file as MatchFile does when its matches take no more than
  // about memory_bytes, and gives nothing when they take more.
  Result<std::optional<TafelMatches>> MatchFileWithin(const std::string& path,
                                                      std::string display_path,
                                                      std::size_t memory_bytes) const;
  // The same on text in memory.
  std::optional<TafelMatches> MatchTextWithin(std::string_view text, std::string display_path,
                                              std::size_t memory_bytes) const;
  // The same on text in memory, in pieces of piece_bytes.
  Result<std::uint64_t> StreamText(std::string_view text, std::string display_path,
                                   const MatchSink& sink, std::size_t memory_bytes,
                                   std::size_t piece_bytes = std::string_view::npos) const;

  static constexpr std::size_t kStreamMemory = 24 << 20;

 private:
  class Collector;

  std::shared_ptr<const MyLines> mine_;
  // My lines by code: the indexes into mine_ of my lines of code c are
  // by_code_ from code_start_[c] to code_start_[c + 1], and bit c of
  // has_code_ tells whether there are any: most lines of other tafels have
  // a code of none of mine, and the bits stay in the nearest cache.
  std::vector<std::uint32_t> code_start_, by_code_;
  std::vector<std::uint64_t> has_code_;
  int slack_;
};

}  // namespace kinfold
