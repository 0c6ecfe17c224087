#include "match/matcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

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

// The place of the first CR or LF in data at or after pos, or its size:
// eight bytes at a time, as most lines are short and a call for each of
// the two bytes would cost more than the search.
std::size_t LineEnd(std::string_view data, std::size_t pos) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  const std::size_t n = data.size();
  while (pos + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, data.data() + pos, 8);
    const std::uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
    // The lowest high bit set marks the first byte that is 0 in lf or cr.
    const std::uint64_t found = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
    if (found != 0) return pos + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    pos += 8;
  }
  while (pos < n && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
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
    while (pos < n) {
      const std::size_t end = LineEnd(data, pos);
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

namespace {

// The parts of FoundMatch::rank, as its readers in the header take them.
constexpr int kKindShift = 63;
constexpr int kSharedShift = 40;
constexpr std::uint64_t kSharedMost = (std::uint64_t{1} << 23) - 1;
constexpr int kYearsShift = 38;
constexpr int kLengthShift = 24;
constexpr std::uint64_t kLengthMost = (std::uint64_t{1} << 14) - 1;
constexpr std::uint64_t kOverlap = 0, kGap = 1, kNoYears = 2;
static_assert(kSharedMost == 0x7fffff && kLengthMost == 0x3fff);
// The low 24 bits hold my line's index too (the last value standing for
// all beyond), so that the rank alone orders nearly every tafel's matches.
constexpr std::uint32_t kMineInRank = std::uint32_t{1} << kLengthShift;
// Matches sorted by their ranks' bytes, not compared: up to this many, the
// copy that takes costs less memory than the matches' runs may take.
constexpr std::size_t kRadixMost = 1 << 16;

// Sorts matches that stand in the order they were found (by their line and
// then mine) into the order of a tafel. The rank holds all of the order
// but their line's when my lines are fewer than kMineInRank, and a stable
// sort by it keeps their lines in order.
void SortFound(std::vector<FoundMatch>& matches, std::vector<FoundMatch>& scratch,
               std::size_t my_lines) {
  const std::size_t n = matches.size();
  if (n < 2) return;
  if (my_lines >= kMineInRank || n > kRadixMost) {
    std::sort(matches.begin(), matches.end());
    return;
  }
  std::uint32_t counts[8][256] = {};
  for (const FoundMatch& m : matches) {
    for (int b = 0; b < 8; ++b) ++counts[b][m.rank >> (8 * b) & 255];
  }
  scratch.resize(n);
  FoundMatch* from = matches.data();
  FoundMatch* to = scratch.data();
  for (int b = 0; b < 8; ++b) {
    std::uint32_t* count = counts[b];
    if (count[from[0].rank >> (8 * b) & 255] == n) continue;  // all alike
    std::uint32_t at = 0;
    for (int v = 0; v < 256; ++v) {
      const std::uint32_t c = count[v];
      count[v] = at;
      at += c;
    }
    for (std::size_t i = 0; i < n; ++i) to[count[from[i].rank >> (8 * b) & 255]++] = from[i];
    std::swap(from, to);
  }
  if (from != matches.data()) matches.swap(scratch);
}
// My lines with more place words than this keep their shared bits in
// TafelMatches::wide_shared.
constexpr std::size_t kMaskWords = 64;

std::size_t WideWords(const MyLine& line) { return (line.fields.place_words.size() + 63) / 64; }
bool IsWide(const MyLine& line) { return line.fields.place_words.size() > kMaskWords; }

// How the years and surnames of two lines of one code meet: the rank bits of
// the kind and the years, and the lower year; nothing when they do not meet.
struct Meeting {
  std::uint64_t rank = 0;
  std::int16_t from = 0;
};

std::optional<Meeting> Meet(const MatchedLineFields& mine, const std::optional<LineYears>& range,
                            bool same, int slack) {
  Meeting m;
  if (mine.range && range) {
    const int from = std::max(mine.range->from, range->from);
    const int to = std::min(mine.range->to, range->to);
    if (from - to > slack) return std::nullopt;
    if (from > to) {
      m.rank = kGap << kYearsShift | static_cast<std::uint64_t>(from - to) << kLengthShift;
      m.from = static_cast<std::int16_t>(to);
    } else {
      m.rank = kOverlap << kYearsShift | (kLengthMost - static_cast<std::uint64_t>(to - from))
                                             << kLengthShift;
      m.from = static_cast<std::int16_t>(from);
    }
  } else if (!same) {
    return std::nullopt;
  } else {
    m.rank = kNoYears << kYearsShift;
  }
  if (!same) m.rank |= std::uint64_t{1} << kKindShift;
  return m;
}

// The fields of another tafel's line, read into buffers kept from line to
// line; its place words only when some line of mine meets it.
class TheirFields {
 public:
  void Read(std::string_view line) {
    line_ = line;
    const std::optional<int> first = Year(line, 5), second = Year(line, 10);
    if (first && second) {
      range_ = LineYears{std::min(*first, *second), std::max(*first, *second)};
    } else if (first || second) {
      const int year = first ? *first : *second;
      range_ = LineYears{year, year};
    } else {
      range_.reset();
    }
    key_.clear();
    places_ = std::string_view();
    if (line.size() > 15) {
      const std::string_view rest = line.substr(15);
      std::size_t i = 0;
      for (; i < rest.size() && rest[i] != '\\' && rest[i] != '/'; ++i) {
        const char u = Upper(rest[i]);
        if ((u >= 'A' && u <= 'Z') || IsHighByte(u)) key_ += u;
      }
      if (i < rest.size()) places_ = rest.substr(i);
    }
    words_read_ = false;
    sorted_read_ = false;
  }

  const std::optional<LineYears>& range() const { return range_; }
  const std::string& key() const { return key_; }

  // As they stand in the line, in its order.
  const std::vector<std::string_view>& Words() {
    if (words_read_) return words_;
    words_read_ = true;
    words_.clear();
    std::size_t i = 0;
    while (i < places_.size()) {
      if (!IsAsciiLetter(places_[i]) && !IsHighByte(places_[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < places_.size() && (IsAsciiLetter(places_[i]) || IsHighByte(places_[i]))) ++i;
      if (i - start >= 3) words_.push_back(places_.substr(start, i - start));
    }
    return words_;
  }

  // Upper-cased, sorted by bytes, with no repeats.
  const std::vector<std::string_view>& SortedWords() {
    if (sorted_read_) return sorted_;
    sorted_read_ = true;
    upper_.clear();
    for (std::string_view word : Words()) {
      for (char c : word) upper_ += Upper(c);
    }
    sorted_.clear();
    std::size_t at = 0;
    for (std::string_view word : words_) {
      sorted_.emplace_back(upper_.data() + at, word.size());
      at += word.size();
    }
    std::sort(sorted_.begin(), sorted_.end());
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
    return sorted_;
  }

 private:
  // Four digits at `at`, not 0000 (as KnownYear reads them, without its
  // calls: it is read of every line that has a code of mine).
  static std::optional<int> Year(std::string_view line, std::size_t at) {
    if (line.size() < at + 4) return std::nullopt;
    int year = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const unsigned digit = static_cast<unsigned char>(line[i]) - unsigned{'0'};
      if (digit > 9) return std::nullopt;
      year = year * 10 + static_cast<int>(digit);
    }
    if (year == 0) return std::nullopt;
    return year;
  }

  std::string_view line_, places_;
  std::optional<LineYears> range_;
  std::string key_, upper_;
  std::vector<std::string_view> words_, sorted_;
  bool words_read_ = false, sorted_read_ = false;
};

// Whether word, upper-cased, is upper.
bool EqualUpper(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(word[i]) != upper[i]) return false;
  }
  return true;
}

// Calls set(i) for each place word i of mine that is in theirs; returns how
// many there are.
template <typename Set>
std::size_t SharedWords(const std::vector<std::string>& mine, TheirFields& theirs, Set set) {
  std::size_t count = 0;
  const std::vector<std::string_view>& words = theirs.Words();
  // Lines have a few words each: each pair is compared, with no sorting.
  if (mine.size() * words.size() <= 64) {
    for (std::size_t i = 0; i < mine.size(); ++i) {
      for (std::string_view word : words) {
        if (EqualUpper(word, mine[i])) {
          set(i);
          ++count;
          break;
        }
      }
    }
    return count;
  }
  const std::vector<std::string_view>& sorted = theirs.SortedWords();
  std::size_t i = 0, j = 0;
  while (i < mine.size() && j < sorted.size()) {
    const int order = std::string_view(mine[i]).compare(sorted[j]);
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++j;
    } else {
      set(i);
      ++count;
      ++i;
      ++j;
    }
  }
  return count;
}

// An unnamed file in $TMPDIR (or /tmp) that is gone once it is closed.
Result<int> OpenScratchFile() {
  const char* dir = std::getenv("TMPDIR");
  const std::string where = dir && *dir ? dir : "/tmp";
  int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, removed at once.
  std::string name = JoinPath(where, "kinfold-matches-XXXXXX");
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoError("create", where, errno);
  unlink(name.c_str());
  return fd;
}

// Sorted runs of matches in a scratch file, each match as its 32 bytes, its
// wide shared bits and their line's bytes, and the merge of the runs.
class RunFile {
 public:
  RunFile() = default;
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  ~RunFile() {
    if (fd_ >= 0) close(fd_);
  }

  Status Open(const std::string& shown) {
    shown_ = shown;
    Result<int> fd = OpenScratchFile();
    if (!fd) return fd.error();
    fd_ = *fd;
    return Status();
  }

  struct Run {
    std::uint64_t begin = 0, end = 0;
  };

  // Writes the sorted matches of tafel as one run.
  Status WriteRun(const TafelMatches& tafel) {
    Run run{size_, size_};
    if (Status s = Append(tafel); !s) return s;
    if (Status s = Flush(); !s) return s;
    run.end = size_;
    runs_.push_back(run);
    return Status();
  }

  bool empty() const { return runs_.empty(); }

  // Merges the runs and hands the matches on to sink in parts, each in a
  // TafelMatches like tafel (its path, header lines and my lines).
  Status Merge(const TafelMatches& tafel, const MatchSink& sink) {
    // Too many runs to read at once are merged into longer ones first.
    while (runs_.size() > kFanIn) {
      RunFile next;
      if (Status s = next.Open(shown_); !s) return s;
      for (std::size_t at = 0; at < runs_.size(); at += kFanIn) {
        const std::size_t count = std::min(kFanIn, runs_.size() - at);
        TafelMatches part = Header(tafel);
        Run merged{next.size_, next.size_};
        Status s = MergeRuns(at, count, part, [&](TafelMatches& p, bool) {
          Status w = next.Append(p);
          p.matches.clear();
          p.theirs_text.clear();
          p.wide_shared.clear();
          return w;
        });
        if (!s) return s;
        if (Status f = next.Flush(); !f) return f;
        merged.end = next.size_;
        next.runs_.push_back(merged);
      }
      std::swap(fd_, next.fd_);
      std::swap(size_, next.size_);
      std::swap(runs_, next.runs_);
    }
    TafelMatches part = Header(tafel);
    return MergeRuns(0, runs_.size(), part, [&](TafelMatches& p, bool first) {
      sink(p, p.matches, first);
      p.matches.clear();
      p.theirs_text.clear();
      p.wide_shared.clear();
      return Status();
    });
  }

 private:
  static constexpr std::size_t kFanIn = 64;
  static constexpr std::size_t kWriteBytes = 1 << 20;
  static constexpr std::size_t kReadBytes = 64 << 10;
  static constexpr std::size_t kPartMatches = 4096;

  static TafelMatches Header(const TafelMatches& tafel) {
    TafelMatches part;
    part.path = tafel.path;
    part.header_lines = tafel.header_lines;
    part.mine = tafel.mine;
    return part;
  }

  // Appends the matches of a part to the run being written.
  Status Append(const TafelMatches& part) {
    for (const FoundMatch& m : part.matches) {
      Put(&m, sizeof m);
      if (IsWide(part.Mine(m))) {
        Put(part.wide_shared.data() + m.shared, WideWords(part.Mine(m)) * 8);
      }
      const std::string_view text = part.Theirs(m);
      Put(text.data(), text.size());
    }
    return error_;
  }

  void Put(const void* bytes, std::size_t n) {
    if (!error_) return;
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
      if (buffer_.size() == kWriteBytes) {
        if (Status s = Flush(); !s) return;
      }
      const std::size_t take = std::min(n, kWriteBytes - buffer_.size());
      buffer_.append(p, take);
      p += take;
      n -= take;
    }
  }

  Status Flush() {
    if (!error_) return error_;
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                               static_cast<off_t>(size_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = ErrnoError("write", "the matches of " + shown_, n < 0 ? errno : ENOSPC);
        return error_;
      }
      done += static_cast<std::size_t>(n);
    }
    size_ += buffer_.size();
    buffer_.clear();
    return Status();
  }

  // Reads one run match by match.
  class Cursor {
   public:
    Cursor(int fd, Run run) : fd_(fd), at_(run.begin), end_(run.end) {}

    // The next match and its bytes, or false at the end (or on an error).
    bool Next(const MyLines& mine, FoundMatch& m, std::string& wide, std::string& text,
              Status& status) {
      if (!Take(&m, sizeof m, status)) return false;
      const MyLine& line = mine[m.mine];
      wide.resize(IsWide(line) ? WideWords(line) * 8 : 0);
      text.resize(m.theirs_length);
      return Take(wide.data(), wide.size(), status) && Take(text.data(), text.size(), status);
    }

   private:
    bool Take(void* into, std::size_t n, Status& status) {
      char* p = static_cast<char*>(into);
      while (n > 0) {
        if (pos_ == buffer_.size()) {
          if (at_ >= end_) return false;
          buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, end_ - at_)));
          const ssize_t got = pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(at_));
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) {
            status = ErrnoError("read", "the sorted matches", got < 0 ? errno : EIO);
            return false;
          }
          buffer_.resize(static_cast<std::size_t>(got));
          at_ += static_cast<std::uint64_t>(got);
          pos_ = 0;
        }
        const std::size_t take = std::min(n, buffer_.size() - pos_);
        std::memcpy(p, buffer_.data() + pos_, take);
        pos_ += take;
        p += take;
        n -= take;
      }
      return true;
    }

    int fd_;
    std::uint64_t at_, end_;
    std::string buffer_;
    std::size_t pos_ = 0;
  };

  // Merges count runs from first into part, handing it to flush whenever it
  // holds kPartMatches and at the end.
  template <typename Emit>
  Status MergeRuns(std::size_t first, std::size_t count, TafelMatches& part, Emit emit) {
    struct Head {
      FoundMatch m;
      std::string wide, text;
    };
    std::vector<Cursor> cursors;
    std::vector<Head> heads(count);
    cursors.reserve(count);
    Status status;
    // A heap of the cursors whose head is the least match.
    std::vector<std::size_t> heap;
    const MyLines& mine = *part.mine;
    for (std::size_t i = 0; i < count; ++i) {
      cursors.emplace_back(fd_, runs_[first + i]);
      if (cursors[i].Next(mine, heads[i].m, heads[i].wide, heads[i].text, status)) {
        heap.push_back(i);
      }
      if (!status) return status;
    }
    auto later = [&](std::size_t a, std::size_t b) { return heads[b].m < heads[a].m; };
    std::make_heap(heap.begin(), heap.end(), later);
    bool first_part = true;
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const std::size_t i = heap.back();
      Head& h = heads[i];
      FoundMatch m = h.m;
      if (!h.wide.empty()) {
        m.shared = part.wide_shared.size();
        const std::size_t words = h.wide.size() / 8;
        part.wide_shared.resize(part.wide_shared.size() + words);
        std::memcpy(part.wide_shared.data() + m.shared, h.wide.data(), h.wide.size());
      }
      m.theirs_offset = static_cast<std::uint32_t>(part.theirs_text.size());
      part.theirs_text += h.text;
      part.matches.push_back(m);
      if (part.matches.size() == kPartMatches) {
        if (Status s = emit(part, first_part); !s) return s;
        first_part = false;
      }
      if (cursors[i].Next(mine, h.m, h.wide, h.text, status)) {
        std::push_heap(heap.begin(), heap.end(), later);
      } else {
        heap.pop_back();
        if (!status) return status;
      }
    }
    if (!part.matches.empty()) return emit(part, first_part);
    return Status();
  }

  std::string shown_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::vector<Run> runs_;
  std::string buffer_;
  Status error_;
};

}  // namespace

const std::uint64_t* TafelMatches::SharedBits(const FoundMatch& m) const {
  return IsWide(Mine(m)) ? wide_shared.data() + m.shared : &m.shared;
}

std::vector<std::string_view> TafelMatches::SharedPlaces(const FoundMatch& m) const {
  std::vector<std::string_view> words;
  const std::vector<std::string>& mine_words = Mine(m).fields.place_words;
  const std::uint64_t* bits = SharedBits(m);
  for (std::size_t i = 0; i < mine_words.size(); ++i) {
    if (bits[i / 64] >> (i % 64) & 1) words.emplace_back(mine_words[i]);
  }
  return words;
}

LineMatch TafelMatches::Match(const FoundMatch& m) const {
  LineMatch match;
  match.kind = m.kind();
  match.overlap = m.overlap();
  match.gap = m.gap();
  for (std::string_view word : SharedPlaces(m)) match.shared_places.emplace_back(word);
  return match;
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

Matcher::Matcher(const std::vector<std::string_view>& lines, int slack)
    : code_start_(kCodeCount + 1), has_code_((kCodeCount + 63) / 64), slack_(slack) {
  auto mine = std::make_shared<MyLines>();
  std::vector<int> codes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<MatchedLineFields> fields = ParseDataLine(lines[i]);
    if (!fields) continue;
    const int code = CodeIndex(lines[i]);
    codes.push_back(code);
    ++code_start_[static_cast<std::size_t>(code) + 1];
    has_code_[static_cast<std::size_t>(code) / 64] |= std::uint64_t{1} << (code % 64);
    mine->push_back(MyLine{static_cast<int>(i) + 1, std::string(lines[i]), std::move(*fields)});
  }
  for (std::size_t c = 0; c < kCodeCount; ++c) code_start_[c + 1] += code_start_[c];
  by_code_.resize(mine->size());
  std::vector<std::uint32_t> next(code_start_.begin(), code_start_.end() - 1);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    by_code_[next[static_cast<std::size_t>(codes[i])]++] = static_cast<std::uint32_t>(i);
  }
  mine_ = std::move(mine);
}

// Receives the lines of one other tafel and keeps its contact lines and the
// matches. With a memory bound it writes sorted runs of them to a scratch
// file whenever they would pass it.
class Matcher::Collector {
 public:
  Collector(const Matcher& matcher, std::string display_path, std::size_t memory_bytes)
      : matcher_(matcher), memory_bytes_(memory_bytes) {
    chunk_.path = std::move(display_path);
    chunk_.mine = matcher.mine_;
  }

  bool Keep(std::string_view line) const {
    if (IsContactLine(line)) return true;
    const int code = CodeIndex(line);
    return code >= 0 && HasCode(code);
  }

  void Line(std::string_view line, int number) {
    if (IsContactLine(line)) {
      if (chunk_.header_lines.size() < kMaxHeaderLines) {
        chunk_.header_lines.emplace_back(line.substr(0, kMaxKeptBytes));
      }
      return;
    }
    const int code = CodeIndex(line);
    if (code < 0 || !HasCode(code) || !status_ || over_) return;
    const std::span<const std::uint32_t> candidates(
        matcher_.by_code_.data() + matcher_.code_start_[static_cast<std::size_t>(code)],
        matcher_.by_code_.data() + matcher_.code_start_[static_cast<std::size_t>(code) + 1]);
    theirs_.Read(line);
    const MyLines& mine = *matcher_.mine_;
    bool kept = false;
    FoundMatch found;
    const std::string_view text = line.substr(0, kMaxKeptBytes);
    for (std::uint32_t index : candidates) {
      const MyLine& my = mine[index];
      const bool same = !my.fields.surname_key.empty() && my.fields.surname_key == theirs_.key();
      const std::optional<Meeting> meeting =
          Meet(my.fields, theirs_.range(), same, matcher_.slack_);
      if (!meeting) continue;
      const std::size_t spills = spills_;
      if (!Room(kept ? 0 : text.size(), IsWide(my) ? WideWords(my) * 8 : 0)) return;
      if (spills != spills_) kept = false;
      if (!kept) {
        found.theirs_offset = static_cast<std::uint32_t>(chunk_.theirs_text.size());
        found.theirs_length = static_cast<std::uint16_t>(text.size());
        chunk_.theirs_text.append(text);
        kept = true;
      }
      std::size_t count;
      if (IsWide(my)) {
        found.shared = chunk_.wide_shared.size();
        chunk_.wide_shared.resize(chunk_.wide_shared.size() + WideWords(my));
        std::uint64_t* bits = chunk_.wide_shared.data() + found.shared;
        count = SharedWords(my.fields.place_words, theirs_,
                            [&](std::size_t i) { bits[i / 64] |= std::uint64_t{1} << (i % 64); });
      } else if (my.fields.place_words.empty()) {
        found.shared = 0;
        count = 0;
      } else {
        std::uint64_t bits = 0;
        count = SharedWords(my.fields.place_words, theirs_,
                            [&](std::size_t i) { bits |= std::uint64_t{1} << i; });
        found.shared = bits;
      }
      found.rank = meeting->rank | (kSharedMost - count) << kSharedShift |
                   (index < kMineInRank ? index : kMineInRank - 1);
      found.from = meeting->from;
      found.mine = index;
      found.theirs_number = static_cast<std::uint32_t>(number);
      chunk_.matches.push_back(found);
      ++count_;
    }
  }

  // The whole tafel, sorted.
  // tight: held for as long as a person looks at them, with no room to
  // spare.
  TafelMatches Finish(bool tight = true) {
    Sort();
    if (tight) {
      chunk_.matches.shrink_to_fit();
      chunk_.theirs_text.shrink_to_fit();
      chunk_.wide_shared.shrink_to_fit();
    }
    return std::move(chunk_);
  }

  // Hands the sorted matches on to sink in parts.
  Result<std::uint64_t> Stream(const MatchSink& sink) {
    if (!status_) return status_.error();
    if (runs_.empty()) {
      Sort();
      const std::span<const FoundMatch> all(chunk_.matches);
      for (std::size_t at = 0; at < all.size(); at += kPartMatches) {
        sink(chunk_, all.subspan(at, std::min(kPartMatches, all.size() - at)), at == 0);
      }
      return count_;
    }
    if (!chunk_.matches.empty() && !Spill()) return status_.error();
    TafelMatches header;
    header.path = std::move(chunk_.path);
    header.header_lines = std::move(chunk_.header_lines);
    header.mine = chunk_.mine;
    chunk_ = TafelMatches();  // its memory is the merge's now
    if (Status s = runs_.Merge(header, sink); !s) return s.error();
    return count_;
  }

 private:
  static constexpr std::size_t kPartMatches = 4096;

  void Sort() {
    SortFound(chunk_.matches, scratch_, matcher_.mine_->size());
    scratch_ = std::vector<FoundMatch>();
  }

  bool HasCode(int code) const {
    return matcher_.has_code_[static_cast<std::size_t>(code) / 64] >> (code % 64) & 1;
  }

  // Whether there is room for one more match, text_bytes more text and
  // wide_bytes more shared bits, once the matches so far are written out
  // when there is not.
  bool Room(std::size_t text_bytes, std::size_t wide_bytes) {
    if (memory_bytes_ == 0) {
      // Offsets into the text are 32 bits: no tafel read whole comes near.
      if (chunk_.theirs_text.size() + text_bytes > UINT32_MAX) throw std::bad_alloc();
      return true;
    }
    auto grown = [](std::size_t capacity, std::size_t size, std::size_t more) {
      return size + more <= capacity ? capacity : std::max(2 * capacity, size + more);
    };
    const std::size_t bytes =
        grown(chunk_.matches.capacity() * sizeof(FoundMatch),
              chunk_.matches.size() * sizeof(FoundMatch), sizeof(FoundMatch)) +
        grown(chunk_.theirs_text.capacity(), chunk_.theirs_text.size(), text_bytes) +
        grown(chunk_.wide_shared.capacity() * 8, chunk_.wide_shared.size() * 8, wide_bytes);
    if (bytes <= memory_bytes_ || chunk_.matches.empty()) return true;
    if (give_up_) {
      over_ = true;
      return false;
    }
    return Spill();
  }

  bool Spill() {
    if (runs_.empty() && !opened_) {
      opened_ = true;
      if (Status s = runs_.Open(chunk_.path); !s) {
        status_ = s;
        return false;
      }
    }
    Sort();
    if (Status s = runs_.WriteRun(chunk_); !s) {
      status_ = s;
      return false;
    }
    chunk_.matches.clear();
    chunk_.theirs_text.clear();
    chunk_.wide_shared.clear();
    ++spills_;
    return true;
  }

  const Matcher& matcher_;
  std::size_t memory_bytes_;  // 0: no bound
 public:
  // Past memory_bytes_ the matches are dropped and over() set, not written.
  bool give_up_ = false;
  bool over() const { return over_; }

 private:
  bool over_ = false;
  TafelMatches chunk_;
  std::vector<FoundMatch> scratch_;
  TheirFields theirs_;
  RunFile runs_;
  bool opened_ = false;
  Status status_;
  std::uint64_t count_ = 0;
  std::size_t spills_ = 0;
};

namespace {

// Feeds text to a collector in pieces of piece_bytes.
template <typename Collector>
void FeedText(Collector& collector, std::string_view text, std::size_t piece_bytes) {
  LineSplitter splitter([&](std::string_view l) { return collector.Keep(l); },
                        [&](std::string_view l, int n) { collector.Line(l, n); });
  piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  for (std::size_t at = 0; at < text.size(); at += piece_bytes) {
    splitter.Feed(text.substr(at, piece_bytes));
  }
  splitter.Finish();
}

template <typename Collector>
Status FeedFile(Collector& collector, const std::string& path, const std::string& display_path) {
  LineSplitter splitter([&](std::string_view l) { return collector.Keep(l); },
                        [&](std::string_view l, int n) { collector.Line(l, n); });
  if (Status s = ReadRegularFile(path, display_path, kReadBytes,
                                 [&](std::string_view piece) { splitter.Feed(piece); });
      !s) {
    return s;
  }
  splitter.Finish();
  return Status();
}

}  // namespace

TafelMatches Matcher::MatchText(std::string_view text, std::string display_path,
                                std::size_t piece_bytes) const {
  Collector collector(*this, std::move(display_path), 0);
  FeedText(collector, text, piece_bytes);
  return collector.Finish();
}

Result<TafelMatches> Matcher::MatchFile(const std::string& path, std::string display_path) const {
  Collector collector(*this, display_path, 0);
  if (Status s = FeedFile(collector, path, display_path); !s) return s.error();
  return collector.Finish();
}

Result<std::optional<TafelMatches>> Matcher::MatchFileWithin(const std::string& path,
                                                             std::string display_path,
                                                             std::size_t memory_bytes) const {
  Collector collector(*this, display_path, std::max<std::size_t>(memory_bytes, 1));
  collector.give_up_ = true;
  if (Status s = FeedFile(collector, path, display_path); !s) return s.error();
  if (collector.over()) return std::optional<TafelMatches>();
  return std::optional<TafelMatches>(collector.Finish(false));
}

std::optional<TafelMatches> Matcher::MatchTextWithin(std::string_view text,
                                                     std::string display_path,
                                                     std::size_t memory_bytes) const {
  Collector collector(*this, std::move(display_path), std::max<std::size_t>(memory_bytes, 1));
  collector.give_up_ = true;
  FeedText(collector, text, std::string_view::npos);
  if (collector.over()) return std::nullopt;
  return collector.Finish(false);
}

Result<std::uint64_t> Matcher::StreamText(std::string_view text, std::string display_path,
                                          const MatchSink& sink, std::size_t memory_bytes,
                                          std::size_t piece_bytes) const {
  Collector collector(*this, std::move(display_path), std::max<std::size_t>(memory_bytes, 1));
  FeedText(collector, text, piece_bytes);
  return collector.Stream(sink);
}

Result<std::uint64_t> Matcher::StreamFile(const std::string& path, std::string display_path,
                                          const MatchSink& sink, std::size_t memory_bytes) const {
  Collector collector(*this, display_path, std::max<std::size_t>(memory_bytes, 1));
  if (Status s = FeedFile(collector, path, display_path); !s) return s.error();
  return collector.Stream(sink);
}

}  // namespace kinfold
