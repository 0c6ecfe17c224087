#include "match/matcher.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "document/entry_fields.h"
#include "host/files.h"

namespace kinfold {
namespace {

constexpr int kCodeCount = 26 * 1000;
// A line longer than this is cut: only its first bytes are compared and
// kept, so one file without line ends cannot take all memory.
constexpr std::size_t kMaxLineBytes = 16 << 20;
constexpr std::size_t kReadBytes = 256 << 10;
// Header lines kept of one tafel, and the bytes kept of each of them and of
// each matched line: a tafel's line has 80 at most, and a file of long lines
// that match cannot hold their whole length in memory.
constexpr std::size_t kMaxHeaderLines = 40;
constexpr std::size_t kMaxKeptBytes = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 128; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The lines that tell how to reach a researcher.
bool IsContactLine(std::string_view line) {
  return line.size() >= 2 && line[1] == ' ' &&
         std::string_view("NATSBCDFR").find(line[0]) != std::string_view::npos;
}

// The index among the 26,000 codes of a data line's code (a letter and three
// digits, then a blank), or -1 for any other line.
int CodeIndex(std::string_view line) {
  if (line.size() < 5 || !IsAsciiLetter(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
      !IsDigit(line[3]) || line[4] != ' ') {
    return -1;
  }
  return (Upper(line[0]) - 'A') * 1000 + (line[1] - '0') * 100 + (line[2] - '0') * 10 +
         (line[3] - '0');
}

std::vector<std::string> PlaceWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsAsciiLetter(text[i]) && !IsHighByte(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsHighByte(text[i]))) ++i;
    if (i - start >= 3) {
      std::string word(text.substr(start, i - start));
      for (char& c : word) c = Upper(c);
      words.push_back(std::move(word));
    }
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Sort key of an overlap: every overlap before every gap, the longer
// overlap and the smaller gap first, no years last.
std::tuple<int, int> OverlapRank(const LineMatch& m) {
  if (!m.overlap) return {2, 0};
  const int length = m.overlap->to - m.overlap->from;
  return m.gap ? std::tuple<int, int>{1, length} : std::tuple<int, int>{0, -length};
}

// Splits a byte stream fed in pieces into lines ended by CR LF, a lone CR or
// a lone LF, and hands each to on_line with its number from 1. Lines that
// cross two pieces are copied; a line that keep() refuses is not kept past
// its first bytes, and none past kMaxLineBytes.
template <typename Keep, typename OnLine>
class LineSplitter {
 public:
  LineSplitter(Keep keep, OnLine on_line) : keep_(keep), on_line_(on_line) {}

  void Feed(std::string_view data) {
    std::size_t pos = 0;
    const std::size_t n = data.size();
    if (after_cr_ && n > 0) {
      after_cr_ = false;
      if (data[0] == '\n') pos = 1;
    }
    std::size_t lf = 0;  // the next LF at or after pos, or n; valid while lf >= pos
    bool lf_known = false;
    while (pos < n) {
      if (!lf_known || lf < pos) {
        const void* p = std::memchr(data.data() + pos, '\n', n - pos);
        lf = p ? static_cast<std::size_t>(static_cast<const char*>(p) - data.data()) : n;
        lf_known = true;
      }
      const void* cr = std::memchr(data.data() + pos, '\r', lf - pos);
      const std::size_t end =
          cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data.data()) : lf;
      if (end == n) {
        Append(data.substr(pos));
        return;
      }
      if (in_partial_) {
        Append(data.substr(pos, end - pos));
        Emit(partial_);
        partial_.clear();
        in_partial_ = false;
      } else {
        Emit(data.substr(pos, std::min(end - pos, kMaxLineBytes)));
      }
      std::size_t next = end + 1;
      if (data[end] == '\r') {
        if (next < n) {
          if (data[next] == '\n') ++next;
        } else {
          after_cr_ = true;
        }
      }
      pos = next;
    }
  }

  void Finish() {
    if (in_partial_) Emit(partial_);
    partial_.clear();
    in_partial_ = false;
  }

 private:
  void Append(std::string_view piece) {
    if (!in_partial_) {
      in_partial_ = true;
      refused_ = false;
    }
    if (refused_) return;
    const std::size_t room = kMaxLineBytes - partial_.size();
    partial_.append(piece.substr(0, room));
    if (partial_.size() >= 16 && !keep_(std::string_view(partial_))) {
      partial_.resize(16);
      refused_ = true;
    }
  }
  void Emit(std::string_view line) { on_line_(line, ++number_); }

  Keep keep_;
  OnLine on_line_;
  std::string partial_;
  bool in_partial_ = false;
  bool refused_ = false;
  bool after_cr_ = false;
  int number_ = 0;
};

}  // namespace

std::optional<MatchedLineFields> ParseDataLine(std::string_view line) {
  if (CodeIndex(line) < 0) return std::nullopt;
  MatchedLineFields f;
  f.code = std::string(line.substr(0, 4));
  f.code[0] = Upper(f.code[0]);
  const std::optional<int> first = KnownYear(line, 5), second = KnownYear(line, 10);
  if (first && second) {
    f.range = LineYears{std::min(*first, *second), std::max(*first, *second)};
  } else if (first || second) {
    const int year = first ? *first : *second;
    f.range = LineYears{year, year};
  }
  if (line.size() > 15) {
    std::string_view rest = line.substr(15);
    const std::size_t separator = rest.find_first_of("\\/");
    const std::string_view surname = rest.substr(0, separator);
    for (char c : surname) {
      const char u = Upper(c);
      if ((u >= 'A' && u <= 'Z') || IsHighByte(u)) f.surname_key += u;
    }
    if (separator != std::string_view::npos) f.place_words = PlaceWords(rest.substr(separator));
  }
  return f;
}

std::string_view MatchKindName(MatchKind kind) {
  return kind == MatchKind::kSame ? "same" : "sound";
}

std::optional<LineMatch> MatchLines(const MatchedLineFields& mine, const MatchedLineFields& theirs,
                                    int slack) {
  if (mine.code != theirs.code) return std::nullopt;
  const bool same = !mine.surname_key.empty() && mine.surname_key == theirs.surname_key;
  LineMatch m;
  if (mine.range && theirs.range) {
    const int from = std::max(mine.range->from, theirs.range->from);
    const int to = std::min(mine.range->to, theirs.range->to);
    if (from - to > slack) return std::nullopt;
    m.gap = from > to;
    m.overlap = m.gap ? LineYears{to, from} : LineYears{from, to};
  } else if (!same) {
    return std::nullopt;
  }
  m.kind = same ? MatchKind::kSame : MatchKind::kSound;
  std::set_intersection(mine.place_words.begin(), mine.place_words.end(),
                        theirs.place_words.begin(), theirs.place_words.end(),
                        std::back_inserter(m.shared_places));
  return m;
}

std::vector<std::string> TafelMatches::Submitter() const {
  std::vector<std::string> lines;
  for (char code : {'N', 'T', 'S'}) {
    auto it = std::find_if(header_lines.begin(), header_lines.end(),
                           [code](const std::string& l) { return l[0] == code; });
    if (it != header_lines.end()) lines.push_back(*it);
  }
  return lines;
}

bool MatchOrderLess(const FoundMatch& a, const FoundMatch& b) {
  auto key = [](const FoundMatch& t) {
    return std::tuple(t.match.kind == MatchKind::kSame ? 0 : 1,
                      -static_cast<long>(t.match.shared_places.size()), OverlapRank(t.match),
                      t.mine.number, t.theirs.number);
  };
  return key(a) < key(b);
}

void SortMatches(std::vector<FoundMatch>& matches) {
  std::stable_sort(matches.begin(), matches.end(), MatchOrderLess);
}

Matcher::Matcher(const std::vector<std::string_view>& lines, int slack)
    : by_code_(kCodeCount), slack_(slack) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<MatchedLineFields> fields = ParseDataLine(lines[i]);
    if (!fields) continue;
    by_code_[static_cast<std::size_t>(CodeIndex(lines[i]))].push_back(
        static_cast<int>(mine_.size()));
    mine_.push_back(
        Mine{NumberedLine{static_cast<int>(i) + 1, std::string(lines[i])}, std::move(*fields)});
  }
}

void Matcher::MatchLine(std::string_view line, int number, std::vector<FoundMatch>& out) const {
  const int code = CodeIndex(line);
  if (code < 0) return;
  const std::vector<int>& candidates = by_code_[static_cast<std::size_t>(code)];
  if (candidates.empty()) return;
  const std::optional<MatchedLineFields> theirs = ParseDataLine(line);
  for (int index : candidates) {
    const Mine& mine = mine_[static_cast<std::size_t>(index)];
    if (auto m = MatchLines(mine.fields, *theirs, slack_)) {
      out.push_back(FoundMatch{mine.line,
                               NumberedLine{number, std::string(line.substr(0, kMaxKeptBytes))},
                               std::move(*m)});
    }
  }
}

// Receives the lines of one other tafel and keeps its contact lines and the
// lines that match.
class Matcher::Collector {
 public:
  Collector(const Matcher& matcher, std::string display_path) : matcher_(matcher) {
    result_.path = std::move(display_path);
  }

  bool Keep(std::string_view line) const {
    if (IsContactLine(line)) return true;
    const int code = CodeIndex(line);
    return code >= 0 && !matcher_.by_code_[static_cast<std::size_t>(code)].empty();
  }

  void Line(std::string_view line, int number) {
    if (IsContactLine(line)) {
      if (result_.header_lines.size() < kMaxHeaderLines) {
        result_.header_lines.emplace_back(line.substr(0, kMaxKeptBytes));
      }
      return;
    }
    matcher_.MatchLine(line, number, result_.matches);
  }

  TafelMatches Finish() {
    SortMatches(result_.matches);
    return std::move(result_);
  }

 private:
  const Matcher& matcher_;
  TafelMatches result_;
};

TafelMatches Matcher::MatchText(std::string_view text, std::string display_path,
                                std::size_t piece_bytes) const {
  Collector collector(*this, std::move(display_path));
  LineSplitter splitter([&](std::string_view l) { return collector.Keep(l); },
                        [&](std::string_view l, int n) { collector.Line(l, n); });
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  for (std::size_t at = 0; at < text.size(); at += piece_bytes) {
    splitter.Feed(text.substr(at, piece_bytes));
  }
  splitter.Finish();
  return collector.Finish();
}

Result<TafelMatches> Matcher::MatchFile(const std::string& path, std::string display_path) const {
  Collector collector(*this, display_path);
  LineSplitter splitter([&](std::string_view l) { return collector.Keep(l); },
                        [&](std::string_view l, int n) { collector.Line(l, n); });
  if (Status s = ReadRegularFile(path, display_path, kReadBytes,
                                 [&](std::string_view piece) { splitter.Feed(piece); });
      !s) {
    return s.error();
  }
  splitter.Finish();
  return collector.Finish();
}

}  // namespace kinfold
