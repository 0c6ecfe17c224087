#include "gedcom/gedcom_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "gedcom/gedcom_date.h"
#include "gedcom/gedcom_place.h"
#include "host/files.h"
#include "host/keyed_hash.h"

namespace kinfold {
namespace {

constexpr std::uint32_t kFamilyBit = 0x80000000u;

std::function<void()>& ReadPause() {
  static std::function<void()> pause;
  return pause;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Asks for the memory at p ahead of its use. The compiler drops a
// __builtin_prefetch of an address read from memory, which is the one that
// matters here, so on x86 the instruction is written out.
inline void PrefetchAt(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// The first c at or after from, or npos. For the few bytes of an xref or a
// name, a plain loop costs less than a call to memchr, and a file holds
// millions of them.
std::size_t FindShort(std::string_view text, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// The xref inside "@...@", or nothing when the value is no pointer.
std::optional<std::string_view> PointerXref(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() < 3 || value.front() != '@' || value.back() != '@') return std::nullopt;
  return value.substr(1, value.size() - 2);
}

// The number of an xref made of letters then digits; 0 when it has none.
std::uint32_t XrefNumber(std::string_view xref) {
  std::size_t i = 0;
  while (i < xref.size() &&
         ((xref[i] >= 'A' && xref[i] <= 'Z') || (xref[i] >= 'a' && xref[i] <= 'z')))
    ++i;
  if (i == xref.size()) return 0;
  std::uint64_t value = 0;
  for (; i < xref.size(); ++i) {
    if (xref[i] < '0' || xref[i] > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(xref[i] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// Whether two texts of a few bytes are equal, without a call to memcmp.
bool SameShort(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The lines of a text ending at CR LF, LF or CR. The text is scanned 64
// bytes at a time into a mask of its CR and LF bytes, so a file of millions
// of short lines costs one pass over its bytes and no call per line.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {
    if (!text_.empty()) mask_ = BreaksAt(0);
  }

  bool Next(std::string_view& line, std::size_t& offset) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = NextBreak(pos_);
    line = text_.substr(pos_, end - pos_);
    offset = pos_;
    pos_ = end + 1;
    if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
      ++pos_;
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  // The first CR or LF at or after from, or the end of the text.
  std::size_t NextBreak(std::size_t from) {
    if (from >= block_ + kBlock) {
      block_ = from - from % kBlock;
      mask_ = BreaksAt(block_);
    }
    std::uint64_t mask = mask_ & (~std::uint64_t{0} << (from - block_));
    while (mask == 0) {
      block_ += kBlock;
      if (block_ >= text_.size()) {
        mask_ = 0;
        return text_.size();
      }
      mask = BreaksAt(block_);
    }
    mask_ = mask;
    return block_ + static_cast<std::size_t>(std::countr_zero(mask));
  }

  // Bit k set when the byte at start + k is a CR or an LF.
  std::uint64_t BreaksAt(std::size_t start) const {
    const char* p = text_.data() + start;
    const std::size_t n = std::min(kBlock, text_.size() - start);
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    if (n == kBlock) {
      const __m128i lf = _mm_set1_epi8('\n');
      const __m128i cr = _mm_set1_epi8('\r');
      for (std::size_t k = 0; k < kBlock; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits)))
                << k;
      }
      return mask;
    }
#endif
    for (std::size_t k = 0; k < n; ++k) {
      if (p[k] == '\n' || p[k] == '\r') mask |= std::uint64_t{1} << k;
    }
    return mask;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t block_ = 0;   // the start of the block mask_ covers
  std::uint64_t mask_ = 0;  // its breaks not yet passed
};

// The tags the reader acts on; every other is kOther.
enum class Tag : std::uint8_t {
  kOther,
  kIndi,
  kFam,
  kName,
  kSex,
  kBirt,
  kChr,
  kBapm,
  kFamc,
  kFams,
  kHusb,
  kWife,
  kChil,
  kDate,
  kPlac,
};

// A tag of at most 7 bytes as one number: its bytes from the lowest, and its
// length in the highest byte (so that a tag holding a NUL byte is another).
constexpr std::uint64_t TagKey(std::uint64_t bytes, std::size_t length) {
  return bytes | std::uint64_t{length} << 56;
}
constexpr std::uint64_t TagKey(std::string_view tag) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    bytes |= std::uint64_t{static_cast<unsigned char>(tag[i])} << (8 * i);
  }
  return TagKey(bytes, tag.size());
}

// The tag a key stands for: one switch in place of a string comparison for
// each tag, on every line.
Tag TagOfKey(std::uint64_t key) {
  switch (key) {
    case TagKey("INDI"):
      return Tag::kIndi;
    case TagKey("FAM"):
      return Tag::kFam;
    case TagKey("NAME"):
      return Tag::kName;
    case TagKey("SEX"):
      return Tag::kSex;
    case TagKey("BIRT"):
      return Tag::kBirt;
    case TagKey("CHR"):
      return Tag::kChr;
    case TagKey("BAPM"):
      return Tag::kBapm;
    case TagKey("FAMC"):
      return Tag::kFamc;
    case TagKey("FAMS"):
      return Tag::kFams;
    case TagKey("HUSB"):
      return Tag::kHusb;
    case TagKey("WIFE"):
      return Tag::kWife;
    case TagKey("CHIL"):
      return Tag::kChil;
    case TagKey("DATE"):
      return Tag::kDate;
    case TagKey("PLAC"):
      return Tag::kPlac;
    default:
      return Tag::kOther;
  }
}

Tag TagOf(std::string_view tag) { return tag.size() > 7 ? Tag::kOther : TagOfKey(TagKey(tag)); }

struct ParsedLine {
  int level = 0;
  std::string_view xref;  // without its "@"s
  std::string_view tag;
  Tag known = Tag::kOther;
  std::string_view value;
  std::size_t value_offset = 0;  // within the line
};

// "level [@xref@] tag [value]" after any leading blanks; the value is
// everything after the one space that follows the tag. Built into the loop
// over the lines, so that the parts of the line stay in registers instead of
// being returned through memory, as a call returns them.
[[gnu::always_inline]] inline std::optional<ParsedLine> ParseLine(std::string_view line) {
  ParsedLine p;
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    if (p.level < 1000) p.level = p.level * 10 + (line[i] - '0');
    ++i;
  }
  if (i == digits || i >= line.size() || line[i] != ' ') return std::nullopt;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '@') {
    const std::size_t close = FindShort(line, '@', i + 1);
    if (close == std::string_view::npos || close == i + 1) return std::nullopt;
    p.xref = line.substr(i + 1, close - i - 1);
    i = close + 1;
    if (i >= line.size() || line[i] != ' ') return std::nullopt;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  const std::size_t tag_start = i;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i == tag_start) return std::nullopt;
  p.tag = line.substr(tag_start, i - tag_start);
  p.known = TagOf(p.tag);
  if (i < line.size()) {
    p.value_offset = i + 1;
    p.value = line.substr(i + 1);
  } else {
    p.value_offset = line.size();
  }
  return p;
}

// ParseLine of the lines nearly every file is made of, a level of one digit,
// one space, maybe an xref and one space, and a tag, with the tag read as a
// word: the line stands in text at offset. False for any other line (and
// for one whose tag ends less than 8 bytes before the end of the text),
// which ParseLine then reads.
[[gnu::always_inline]] inline bool ParsePlainLine(std::string_view text, std::size_t offset,
                                                  std::string_view line, ParsedLine& p) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    if (line.size() < 3 || line[1] != ' ' || line[0] < '0' || line[0] > '9') return false;
    std::size_t tag_at = 2;
    p.xref = {};
    if (line[2] == '@') {
      const std::size_t close = FindShort(line, '@', 3);
      if (close == std::string_view::npos || close == 3 || close + 2 >= line.size() ||
          line[close + 1] != ' ') {
        return false;
      }
      p.xref = line.substr(3, close - 3);
      tag_at = close + 2;
    }
    if (line[tag_at] == ' ' || text.size() - offset - tag_at < 8) return false;
    std::uint64_t word;
    std::memcpy(&word, text.data() + offset + tag_at, 8);
    // The first blank among the 8 bytes: the lowest byte that is zero once
    // the blanks are made zeros.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const std::uint64_t x = word ^ (kOnes * ' ');
    const std::uint64_t zeros = (x - kOnes) & ~x & (kOnes * 0x80);
    std::size_t length = zeros == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    length = std::min(length, line.size() - tag_at);
    if (length > 7) return false;
    p.level = line[0] - '0';
    p.tag = line.substr(tag_at, length);
    p.known = TagOfKey(TagKey(word & ((std::uint64_t{1} << (8 * length)) - 1), length));
    const std::size_t tag_end = tag_at + length;
    if (tag_end < line.size()) {
      p.value_offset = tag_end + 1;
      p.value = line.substr(tag_end + 1);
    } else {
      p.value_offset = line.size();
      p.value = {};
    }
    return true;
  }
}

}  // namespace

// Xrefs by their text: open addressing over the file's text, so a million
// records cost one flat array and no allocation each. Every xref stands in
// the text before an "@" and holds none itself, which gives its length.
class XrefHash {
 public:
  explicit XrefHash(std::string_view text) : text_(text) { slots_.resize(1 << 10); }

  // Adds an xref standing at offset; false when it is there already.
  bool Insert(std::uint32_t offset, std::uint32_t length, std::uint32_t value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    Slot& slot = Probe(text_.substr(offset, length));
    if (slot.value != 0) return false;
    slot = {offset, value};
    ++count_;
    return true;
  }

  // The value of an xref, 0 when there is none.
  std::uint32_t Find(std::string_view xref) { return count_ == 0 ? 0 : Probe(xref).value; }
  bool empty() const { return count_ == 0; }

 private:
  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t value = 0;  // 0 marks an empty slot
  };

  // Keyed, so that no file's xrefs can be made to fall on one run of slots.
  static std::size_t Hash(std::string_view xref) { return KeyedHash(xref); }

  // Whether the xref at a slot is this one.
  bool Same(const Slot& slot, std::string_view xref) const {
    return std::size_t{slot.offset} + xref.size() < text_.size() &&
           text_[slot.offset + xref.size()] == '@' &&
           std::memcmp(text_.data() + slot.offset, xref.data(), xref.size()) == 0;
  }

  Slot& Probe(std::string_view xref) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(xref) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.value == 0 || Same(slot, xref)) return slot;
    }
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.value == 0) continue;
      const auto length =
          static_cast<std::uint32_t>(FindShort(text_, '@', slot.offset) - slot.offset);
      std::size_t i = Hash(text_.substr(slot.offset, length)) & mask;
      while (slots_[i].value != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::string_view text_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// The xrefs of the records. Most files name their records by a few letters
// and a number ("I123", "F7"): those are kept in an array by number for each
// run of letters, as long as the numbers stay dense; the others by their text.
class XrefTable {
 public:
  // The codes of pointers: this bit, the run of letters (3 bits) and the
  // number (28 bits, all ones excluded so that no code is a list end).
  static constexpr std::uint32_t kCodeBit = 0x80000000u;

  explicit XrefTable(std::string_view text) : text_(text), by_text_(text) {
    series_.reserve(kMostSeries);
  }

  // Adds an xref standing at offset; false when it is there already.
  bool Insert(std::uint32_t offset, std::uint32_t length, std::uint32_t value) {
    return InsertIn(NumberedSlot(offset, length, /*grow=*/true), offset, length, value);
  }

  // The same of an xref of letters and a number whose letters were looked
  // up already: series is what SeriesOf gave for them.
  struct Series {
    std::string_view letters;
    std::vector<std::uint32_t> by_number;
    std::size_t added = 0;
  };
  // Its text is read only when it is not kept by number or other xrefs are
  // kept by text.
  bool InsertNumbered(Series* series, std::uint32_t number, std::uint32_t offset,
                      std::uint32_t value) {
    std::uint32_t* slot = series ? SlotIn(*series, number, /*grow=*/true) : nullptr;
    if (slot && by_text_.empty()) {
      if (*slot != 0) return false;
      *slot = value;
      return true;
    }
    return InsertIn(slot, offset, LengthAt(offset), value);
  }

  // The length of the xref at offset, which an "@" ends.
  std::uint32_t LengthAt(std::uint32_t offset) const {
    return static_cast<std::uint32_t>(FindShort(text_, '@', offset) - offset);
  }

  // The series of xrefs of these letters, made when there is none and room
  // for one; null when there is no room.
  Series* SeriesOf(std::string_view letters) {
    Series* series = FindSeries(letters);
    if (series == nullptr && series_.size() < kMostSeries) {
      series = &series_.emplace_back();
      series->letters = letters;
    }
    return series;
  }

  // The value of an xref, 0 when there is none.
  std::uint32_t Find(std::uint32_t offset, std::uint32_t length) {
    if (const std::uint32_t* slot = NumberedSlot(offset, length, /*grow=*/false); slot && *slot) {
      return *slot;
    }
    return by_text_.Find(text_.substr(offset, length));
  }

  // A pointer's xref of letters and a number as a code, read while its line
  // is at hand, so that finding it once every record is known touches no
  // text; 0 when it has none.
  std::uint32_t Code(std::string_view xref) {
    std::string_view letters;
    std::uint32_t number = 0;
    if (!SplitNumbered(xref, letters, number) || number >= kCodeNumbers - 1) return 0;
    const std::optional<std::uint32_t> run = RunOf(letters);
    if (!run) return 0;
    return kCodeBit | *run << 28 | number;
  }

  // The runs of letters of the codes given so far, by their number.
  const std::vector<std::string_view>& CodeLetters() const { return code_letters_; }

  // The number of a run of letters in the codes, given one when it has
  // none; nothing when the codes have no room for another.
  std::optional<std::uint32_t> RunOf(std::string_view letters) {
    std::size_t run = 0;
    while (run < code_letters_.size() && !SameShort(code_letters_[run], letters)) ++run;
    if (run == code_letters_.size()) {
      if (run == kMostCodeRuns) return std::nullopt;
      code_letters_.push_back(letters);
    }
    return static_cast<std::uint32_t>(run);
  }

  // Letters then a number of at most 9 digits and no leading zero, as the
  // arrays by number keep them; xref stands in the text.
  bool Numbered(std::string_view xref, std::string_view& letters, std::uint32_t& number) const {
    return SplitNumbered(xref, letters, number);
  }

  // Whether every xref is in the arrays by number.
  bool AllNumbered() const { return by_text_.empty(); }

  // The arrays by number of the codes' runs of letters (empty for a run
  // that names no record), each entry a value; after EndRecords, when every
  // xref is numbered.
  std::vector<std::vector<std::uint32_t>> TakeCodeArrays() {
    std::vector<std::vector<std::uint32_t>> arrays(code_letters_.size());
    for (std::size_t run = 0; run < code_letters_.size(); ++run) {
      if (code_series_[run]) arrays[run] = std::move(code_series_[run]->by_number);
    }
    return arrays;
  }

  // Every record is known: finds the series of each run of letters of the
  // codes once.
  void EndRecords() {
    for (std::size_t run = 0; run < code_letters_.size(); ++run) {
      code_series_[run] = FindSeries(code_letters_[run]);
    }
  }

  // The value of the xref a code stands for, 0 when there is none.
  std::uint32_t FindCode(std::uint32_t code) {
    const std::size_t run = (code >> 28) & (kMostCodeRuns - 1);
    const std::uint32_t number = code & (kCodeNumbers - 1);
    if (const Series* series = code_series_[run];
        series && number < series->by_number.size() && series->by_number[number] != 0) {
      return series->by_number[number];
    }
    const std::string_view letters = code_letters_[run];
    if (by_text_.empty()) return 0;
    std::string xref(letters);
    xref += std::to_string(number);
    return by_text_.Find(xref);
  }

 private:
  static constexpr std::size_t kMostSeries = 8;
  static constexpr std::size_t kMostCodeRuns = 8;
  static constexpr std::uint32_t kCodeNumbers = 1u << 28;

  // Letters then a number of at most 9 digits and no leading zero; xref
  // stands in the text.
  bool SplitNumbered(std::string_view xref, std::string_view& letters,
                     std::uint32_t& number) const {
    std::size_t i = 0;
    while (i < xref.size() &&
           ((xref[i] >= 'A' && xref[i] <= 'Z') || (xref[i] >= 'a' && xref[i] <= 'z')))
      ++i;
    const std::size_t digits = xref.size() - i;
    if (digits == 0 || xref[i] == '0' || digits > 9) return false;
    letters = xref.substr(0, i);
    if constexpr (std::endian::native == std::endian::little) {
      // The 8 bytes of the text that end with the xref hold its digits last:
      // a number of varying length is read with no loop over its digits.
      const char* end = xref.data() + xref.size();
      if (digits <= 8 && end - text_.data() >= 8) return EightDigits(end - 8, digits, number);
    }
    number = 0;
    for (std::size_t k = i; k < xref.size(); ++k) {
      if (xref[k] < '0' || xref[k] > '9') return false;
      number = number * 10 + static_cast<std::uint32_t>(xref[k] - '0');
    }
    return true;
  }

  // The number the last digits bytes (1 to 8) of the 8 at p spell, false when
  // one of them is no digit; on a little-endian machine.
  static bool EightDigits(const char* p, std::size_t digits, std::uint32_t& number) {
    constexpr std::uint64_t kZeros = 0x3030303030303030u;
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // The bytes before the digits read as leading zeros.
    const std::uint64_t kept = ~std::uint64_t{0} << (8 * (8 - digits));
    word = (word & kept) | (kZeros & ~kept);
    if ((word & kHigh) != kZeros || ((word + 0x0606060606060606u) & kHigh) != kZeros) return false;
    word -= kZeros;
    word = word * 10 + (word >> 8);  // pairs of digits
    word = ((word & 0x000000FF000000FFu) * 0x000F424000000064u +
            ((word >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u) >>
           32;
    number = static_cast<std::uint32_t>(word);
    return true;
  }

  Series* FindSeries(std::string_view letters) {
    for (Series& s : series_) {
      if (SameShort(s.letters, letters)) return &s;
    }
    return nullptr;
  }

  // The array slot of a numbered xref, or null when it has none: other
  // xrefs, more runs of letters than kept, or (when growing) a number far
  // past those added so far.
  std::uint32_t* NumberedSlot(std::uint32_t offset, std::uint32_t length, bool grow) {
    std::string_view letters;
    std::uint32_t number = 0;
    if (!SplitNumbered(text_.substr(offset, length), letters, number)) return nullptr;
    Series* series = grow ? SeriesOf(letters) : FindSeries(letters);
    return series ? SlotIn(*series, number, grow) : nullptr;
  }

  std::uint32_t* SlotIn(Series& series, std::uint32_t number, bool grow) {
    if (number >= series.by_number.size()) {
      if (!grow || number > 4 * series.added + 4096) return nullptr;
      series.by_number.resize(std::max<std::size_t>(number + 1, 2 * series.by_number.size()));
    }
    if (grow) ++series.added;
    return &series.by_number[number];
  }

  // Enters an xref into its numbered slot, or by its text when it has none.
  bool InsertIn(std::uint32_t* slot, std::uint32_t offset, std::uint32_t length,
                std::uint32_t value) {
    if (slot) {
      if (*slot != 0 || by_text_.Find(text_.substr(offset, length)) != 0) return false;
      *slot = value;
      return true;
    }
    return by_text_.Insert(offset, length, value);
  }

  std::string_view text_;
  std::vector<Series> series_;
  std::vector<std::string_view> code_letters_;
  std::array<Series*, kMostCodeRuns> code_series_{};
  XrefHash by_text_;
};

// Numbers for surnames, 0, 1, 2 ... in the order first met: open
// addressing over one flat array. Each individual looks up its surname, so
// the lookup hashes a word at a time and chases no list nodes, and the
// surnames are kept in records of a fixed size one after the other: a
// comparison reads memory close by, found without a list of where each
// begins, not the far places of a large file where each was first met.
class SurnameIds {
 public:
  // A record: the length, then up to kGedcomSurnameWidth bytes.
  static constexpr std::size_t kRecord = 1 + kGedcomSurnameWidth;

  // The hash of a surname of at most kGedcomSurnameWidth bytes, its slot
  // asked for from memory so that it is at hand when Intern looks.
  std::uint32_t Prefetch(std::string_view surname) const {
    const std::uint32_t hash = Hash(surname);
    PrefetchSlot(hash);
    return hash;
  }
  void PrefetchSlot(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  static std::uint32_t HashOf(std::string_view surname) { return Hash(surname); }

  // Once the slot is at hand, asks for the record of the surname it likely
  // holds.
  void PrefetchRecord(std::uint32_t hash) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[hash & (slots_.size() - 1)];
    if (slot.hash == hash && slot.number_plus_one != 0) {
      PrefetchAt(records_.data() + std::size_t{slot.number_plus_one - 1} * kRecord);
    }
  }

  // The number of a surname of that hash, and whether it is new.
  std::pair<std::uint32_t, bool> Intern(std::string_view surname, std::uint32_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.number_plus_one == 0) {
        const std::size_t at = records_.size();
        records_.resize(at + kRecord);
        records_[at] = static_cast<char>(surname.size());
        std::copy(surname.begin(), surname.end(), records_.begin() + at + 1);
        slot = {hash, static_cast<std::uint32_t>(++count_)};
        return {slot.number_plus_one - 1, true};
      }
      if (slot.hash == hash && SameShort(Text(records_, slot.number_plus_one - 1), surname)) {
        return {slot.number_plus_one - 1, false};
      }
    }
  }

  // Surname number n of records.
  static std::string_view Text(std::string_view records, std::uint32_t n) {
    const std::size_t at = std::size_t{n} * kRecord;
    return records.substr(at + 1, static_cast<unsigned char>(records[at]));
  }

  std::string TakeRecords() { return std::move(records_); }
  std::string_view Records() const { return records_; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number_plus_one = 0;  // 0 marks an empty slot
  };

  // Keyed, so that no file's texts can be made to fall on one run of slots.
  static std::uint32_t Hash(std::string_view text) {
    return static_cast<std::uint32_t>(KeyedHash(text));
  }

  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.number_plus_one == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].number_plus_one != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::string records_;
  std::size_t count_ = 0;
};

// Reads the records into a reader in one pass over the lines. A pointer is
// kept as the code of its xref (or 1 + the offset of its text) until every
// record is known.
class GedcomParser {
 public:
  // A parser of the reader's text; with part, of a part of text into a
  // reader of its own, to be joined to the others by Join.
  // The pages of the text read are let go of source's file as the reading
  // goes on.
  GedcomParser(GedcomReader& reader, GedcomTexts texts, std::string_view text,
               GedcomCharset charset, const GedcomReader* source, bool part = false)
      : r_(reader),
        source_(source),
        text_(text),
        charset_(charset),
        xrefs_(text_),
        coded_(text_.size() < XrefTable::kCodeBit),
        links_(texts != GedcomTexts::kIndividuals),
        display_(texts == GedcomTexts::kDisplay),
        part_(part) {}

  void Run() {
    Reserve(text_.size());
    Parse(0, text_.size());
    EndParts();
    Finish();
  }

  // Reads the records of the text from begin to end, which starts a record
  // or the text and ends one or the text, as a part.
  void RunPart(std::size_t begin, std::size_t end) {
    Reserve(end - begin);
    Parse(begin, end);
    EndParts();
  }

  // Joins the parts that follow the text this parser read, in file order,
  // into its reader, as one pass over the whole text would have read them,
  // and finishes it.
  // False when they cannot be joined (an xref given to two records, more
  // runs of letters in the pointers than codes keep): the text is then read
  // in one piece.
  struct Part;
  bool Join(std::vector<std::unique_ptr<Part>>& parts, std::size_t text_size);

  // Reads a large text in parts at once, each on a thread of its own, into
  // reader; false when it is read in one piece instead (a small text, or
  // parts that cannot be joined), with reader as it was.
  static bool ReadInParts(GedcomReader& reader, GedcomTexts texts);

 private:
  // An xref a part met, entered into the table once the parts are joined.
  // Its record is the part's next individual, or its next family.
  struct PartXref {
    std::uint32_t offset;
    std::uint32_t number;  // of an xref of letters and a number
    std::uint8_t run;      // its letters in part_runs_, kNoRun for another xref
    bool family;
  };
  static constexpr std::size_t kPartRuns = 16;
  static constexpr std::uint8_t kNoRun = 0xFF;

  // What a part keeps of a record's xref, split into letters and a number
  // here, on the part's thread.
  PartXref PartXrefOf(std::string_view xref, bool family) {
    PartXref x{OffsetOf(xref), 0, kNoRun, family};
    std::string_view letters;
    if (!xrefs_.Numbered(xref, letters, x.number)) return x;
    std::size_t run = 0;
    while (run < part_runs_.size() && !SameShort(part_runs_[run], letters)) ++run;
    if (run == part_runs_.size()) {
      if (run == kPartRuns) return x;
      part_runs_.push_back(letters);
    }
    x.run = static_cast<std::uint8_t>(run);
    return x;
  }

  void Reserve(std::size_t text_size) {
    // Room for as many records as the text could hold (up to 16 million),
    // so that the arrays are seldom copied while they grow; pages never
    // written cost no memory.
    const std::size_t most = std::min<std::size_t>(text_size / 16 + 1, std::size_t{1} << 24);
    r_.people_.reserve(most);
    r_.families_.reserve(most);
    r_.family_lists_.reserve(most);
    r_.child_lists_.reserve(most);
    numbers_.reserve(most);
    if (part_) part_xrefs_.reserve(most);
  }

  void Parse(std::size_t begin, std::size_t end) {
    LineCursor lines(text_.substr(begin, end - begin));
    std::string_view line;
    std::size_t offset;
    // What lies behind the reading is let go in steps of this many bytes: a
    // large file is not held whole while its records are read.
    constexpr std::size_t kLetGoStep = std::size_t{4} << 20;
    std::size_t let_go = begin;
    while (lines.Next(line, offset)) {
      offset += begin;
      if (offset - let_go >= kLetGoStep && source_) {
        source_->LetTextGo(let_go, offset);
        let_go = offset;
      }
      if (!MayMatter(line)) continue;
      ParsedLine plain;
      const ParsedLine* p = &plain;
      std::optional<ParsedLine> other;
      if (!ParsePlainLine(text_, offset, line, plain)) {
        other = ParseLine(line);
        if (!other) continue;
        p = &*other;
      }
      const std::uint32_t value_at = static_cast<std::uint32_t>(offset + p->value_offset);
      if (p->level == 0) {
        if (pause_due_ && kind_ == Kind::kIndividual) {
          pause_due_ = false;
          if (ReadPause()) ReadPause()();
        }
        EndRecord();
        StartRecord(*p);
      } else if (kind_ == Kind::kIndividual) {
        IndividualLine(*p, value_at);
      } else if (kind_ == Kind::kFamily && links_) {
        FamilyLine(*p);
      }
    }
  }

  // The end of the text read: the last record ends, and every surname is
  // numbered.
  void EndParts() {
    EndRecord();
    while (numbered_ < pending_) NumberSurname();
  }

  void Finish() {
    if (links_) {
      xrefs_.EndRecords();
      // When every pointer is a code of a numbered xref, the reader finds
      // each one it is asked for: a walk reaches a part of the file only.
      if (all_coded_ && xrefs_.AllNumbered()) {
        r_.code_arrays_ = xrefs_.TakeCodeArrays();
      } else {
        Resolve();
      }
    }
    Number();
    r_.surname_records_ = surname_keys_.TakeRecords();
  }

  // Appends what a part read: its ids follow those before it, its list
  // positions and surname keys become this reader's, and its codes name
  // this table's runs of letters.
  bool JoinPart(GedcomParser& part) {
    GedcomReader& from = part.r_;
    const auto person_base = static_cast<std::uint32_t>(r_.people_.size() - 1);
    const auto family_base = static_cast<std::uint32_t>(r_.families_.size() - 1);
    // The series of each run of letters of the part, looked up when first
    // met, as a reading of the whole text would have made it.
    std::array<XrefTable::Series*, kPartRuns> series{};
    std::array<bool, kPartRuns> looked_up{};
    std::uint32_t person = person_base, family = family_base;
    for (const PartXref& x : part.part_xrefs_) {
      const std::uint32_t id = x.family ? ++family : ++person;
      if (id >= kFamilyBit) return false;
      const std::uint32_t value = x.family ? id | kFamilyBit : id;
      bool inserted;
      if (x.run == kNoRun) {
        inserted = xrefs_.Insert(x.offset, xrefs_.LengthAt(x.offset), value);
      } else {
        if (!looked_up[x.run]) {
          looked_up[x.run] = true;
          series[x.run] = xrefs_.SeriesOf(part.part_runs_[x.run]);
        }
        inserted = xrefs_.InsertNumbered(series[x.run], x.number, x.offset, value);
      }
      if (!inserted) return false;
    }
    std::array<std::uint32_t, 8> runs{};
    const std::vector<std::string_view>& letters = part.xrefs_.CodeLetters();
    for (std::size_t run = 0; run < letters.size(); ++run) {
      const std::optional<std::uint32_t> mine = xrefs_.RunOf(letters[run]);
      if (!mine) return false;
      runs[run] = *mine;
    }
    const auto code = [&](std::uint32_t link) {
      if (!IsCode(link) || link == GedcomReader::kNone) return link;
      return (link & ~(std::uint32_t{7} << 28)) | runs[(link >> 28) & 7] << 28;
    };
    // The part's surnames are numbered again here, each slot asked for from
    // memory some surnames before it is looked at.
    const std::string_view records = part.surname_keys_.Records();
    const std::size_t count = records.size() / SurnameIds::kRecord;
    std::vector<std::uint32_t> hashes(count);
    for (std::uint32_t n = 0; n < count; ++n) {
      hashes[n] = SurnameIds::HashOf(SurnameIds::Text(records, n));
    }
    std::vector<std::uint32_t> keys(count + 1, 0);
    constexpr std::size_t kAhead = 16;
    for (std::uint32_t n = 0; n < count; ++n) {
      if (n + kAhead < count) surname_keys_.PrefetchSlot(hashes[n + kAhead]);
      keys[n + 1] = surname_keys_.Intern(SurnameIds::Text(records, n), hashes[n]).first + 1;
    }
    const auto family_shift = static_cast<std::uint32_t>(r_.family_lists_.size() - 1);
    const auto child_shift = static_cast<std::uint32_t>(r_.child_lists_.size() - 1);
    for (std::size_t i = 1; i < from.people_.size(); ++i) {
      GedcomReader::Person who = from.people_[i];
      who.surname_key = keys[who.surname_key];
      if (who.families != 0) who.families += family_shift;
      who.parents = code(who.parents);
      r_.people_.push_back(who);
    }
    for (std::size_t i = 1; i < from.families_.size(); ++i) {
      GedcomReader::Family fam = from.families_[i];
      fam.husband = code(fam.husband);
      fam.wife = code(fam.wife);
      if (fam.children != 0) fam.children += child_shift;
      r_.families_.push_back(fam);
    }
    for (std::size_t i = 1; i < from.family_lists_.size(); ++i) {
      r_.family_lists_.push_back(code(from.family_lists_[i]));
    }
    for (std::size_t i = 1; i < from.child_lists_.size(); ++i) {
      r_.child_lists_.push_back(code(from.child_lists_[i]));
    }
    numbers_.insert(numbers_.end(), part.numbers_.begin(), part.numbers_.end());
    r_.name_offsets_.insert(r_.name_offsets_.end(), from.name_offsets_.begin(),
                            from.name_offsets_.end());
    r_.date_offsets_.insert(r_.date_offsets_.end(), from.date_offsets_.begin(),
                            from.date_offsets_.end());
    r_.date_kinds_.insert(r_.date_kinds_.end(), from.date_kinds_.begin(), from.date_kinds_.end());
    all_coded_ = all_coded_ && part.all_coded_;
    return true;
  }

 private:
  enum class Kind { kOther, kIndividual, kFamily };
  enum class Event { kNone, kBirth, kChristening, kOther };

  // Whether a line can change what is read, judged by the first digit of its
  // level alone, so that the lines of records not kept (the families, in
  // the complete run) and those below the events read are not parsed.
  bool MayMatter(std::string_view line) const {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return false;
    const char first = line[i];
    if (first == '0') return true;  // it may start a record
    switch (kind_) {
      case Kind::kIndividual:
        return first == '1' ||
               (first == '2' && (event_ == Event::kBirth || event_ == Event::kChristening));
      case Kind::kFamily:
        return links_ && first == '1';
      case Kind::kOther:
        break;
    }
    return false;
  }

  GedcomReader::Person& person() { return r_.people_.back(); }
  GedcomReader::Family& family() { return r_.families_.back(); }

  std::uint32_t OffsetOf(std::string_view part) const {
    return static_cast<std::uint32_t>(part.data() - text_.data());
  }

  // The code of the xref a pointer value names or, when it has none, 1 + its
  // offset; 0 when it names none.
  std::uint32_t PendingPointer(std::string_view value) {
    // Most values are the pointer alone, with no blanks to trim.
    if (coded_ && value.size() >= 3 && value.front() == '@' && value.back() == '@') {
      if (const std::uint32_t code = xrefs_.Code(value.substr(1, value.size() - 2))) return code;
    }
    const std::optional<std::string_view> xref = PointerXref(value);
    if (!xref || FindShort(*xref, '@') != std::string_view::npos) return 0;
    if (coded_) {
      if (const std::uint32_t code = xrefs_.Code(*xref)) return code;
    }
    all_coded_ = false;
    return OffsetOf(*xref) + 1;
  }

  void StartRecord(const ParsedLine& p) {
    kind_ = Kind::kOther;
    if (p.xref.empty() || (p.known != Tag::kIndi && p.known != Tag::kFam)) return;
    const bool is_family = p.known == Tag::kFam;
    const std::uint32_t id =
        static_cast<std::uint32_t>(is_family ? r_.families_.size() : r_.people_.size());
    if (id >= kFamilyBit) return;
    const std::uint32_t value = is_family ? (id | kFamilyBit) : id;
    if (part_) {
      // Whether another part has the xref is known once they are joined.
      part_xrefs_.push_back(PartXrefOf(p.xref, is_family));
    } else if (!xrefs_.Insert(OffsetOf(p.xref), static_cast<std::uint32_t>(p.xref.size()), value)) {
      return;
    }
    if (is_family) {
      kind_ = Kind::kFamily;
      r_.families_.emplace_back();
      seen_husband_ = seen_wife_ = false;
      child_start_ = r_.child_lists_.size();
    } else {
      kind_ = Kind::kIndividual;
      r_.people_.emplace_back();
      numbers_.push_back(XrefNumber(p.xref));
      seen_name_ = seen_sex_ = seen_birth_ = seen_famc_ = false;
      birth_year_ = christening_year_ = 0;
      name_ = birth_date_ = christening_date_ = GedcomReader::kNone;
      birth_place_ = christening_place_ = surname_ = {};
      families_start_ = r_.family_lists_.size();
    }
    event_ = Event::kNone;
  }

  void EndRecord() {
    if (kind_ == Kind::kIndividual) {
      GedcomReader::Person& who = person();
      who.birth_year = static_cast<std::int16_t>(birth_year_ ? birth_year_ : christening_year_);
      if (!surname_.empty()) QueueSurname();
      const std::string_view place = birth_place_.data() ? birth_place_ : christening_place_;
      who.place = PlaceAt(place);
      who.place_shows = LastPartShows(place);
      if (display_) {
        r_.name_offsets_.push_back(name_);
        const bool birth = birth_year_ || !christening_year_;
        r_.date_offsets_.push_back(birth ? birth_date_ : christening_date_);
        using DateKind = GedcomReader::DateKind;
        r_.date_kinds_.push_back(birth                  ? DateKind::kBirth
                                 : christening_baptism_ ? DateKind::kBaptism
                                                        : DateKind::kChristening);
      }
      if (r_.family_lists_.size() > families_start_) {
        who.families = static_cast<std::uint32_t>(families_start_);
        r_.family_lists_.push_back(GedcomReader::kNone);
      }
    } else if (kind_ == Kind::kFamily && r_.child_lists_.size() > child_start_) {
      family().children = static_cast<std::uint32_t>(child_start_);
      r_.child_lists_.push_back(GedcomReader::kNone);
    }
    kind_ = Kind::kOther;
  }

  void IndividualLine(const ParsedLine& p, std::uint32_t value_at) {
    GedcomReader::Person& who = person();
    if (p.level == 1) {
      event_ = Event::kOther;
      event_date_seen_ = event_place_seen_ = false;
      if (p.known == Tag::kName && !seen_name_) {
        seen_name_ = true;
        name_ = value_at;
        surname_ = Surname(p.value);
      } else if (p.known == Tag::kSex && !seen_sex_) {
        seen_sex_ = true;
        const char c = p.value.empty() ? ' ' : p.value.front();
        who.sex = c == 'M' || c == 'm'   ? Sex::kMale
                  : c == 'F' || c == 'f' ? Sex::kFemale
                                         : Sex::kUnknown;
      } else if (p.known == Tag::kBirt && !seen_birth_) {
        seen_birth_ = true;
        event_ = Event::kBirth;
      } else if (p.known == Tag::kChr || p.known == Tag::kBapm) {
        event_ = Event::kChristening;
        event_baptism_ = p.known == Tag::kBapm;
      } else if (!links_) {
        return;
      } else if (p.known == Tag::kFamc && !seen_famc_) {
        seen_famc_ = true;
        who.parents = PendingPointer(p.value);
      } else if (p.known == Tag::kFams) {
        if (const std::uint32_t pointer = PendingPointer(p.value))
          r_.family_lists_.push_back(pointer);
      }
      return;
    }
    if (p.level != 2 || (event_ != Event::kBirth && event_ != Event::kChristening)) return;
    if (p.known == Tag::kDate && !event_date_seen_) {
      event_date_seen_ = true;
      const int year = GedcomBirthYear(p.value);
      if (event_ == Event::kBirth) {
        birth_year_ = year;
        birth_date_ = value_at;
      } else if (christening_year_ == 0 && year != 0) {
        christening_year_ = year;
        christening_date_ = value_at;
        christening_baptism_ = event_baptism_;
      }
    } else if (p.known == Tag::kPlac && !event_place_seen_) {
      event_place_seen_ = true;
      if (TrimBlanks(p.value).empty()) return;
      if (event_ == Event::kBirth) {
        birth_place_ = p.value;
      } else if (!christening_place_.data()) {
        christening_place_ = p.value;
      }
    }
  }

  void FamilyLine(const ParsedLine& p) {
    if (p.level != 1) return;
    GedcomReader::Family& fam = family();
    if (p.known == Tag::kHusb && !seen_husband_) {
      seen_husband_ = true;
      fam.husband = PendingPointer(p.value);
    } else if (p.known == Tag::kWife && !seen_wife_) {
      seen_wife_ = true;
      fam.wife = PendingPointer(p.value);
    } else if (p.known == Tag::kChil) {
      if (const std::uint32_t pointer = PendingPointer(p.value)) r_.child_lists_.push_back(pointer);
    }
  }

  // The surname of a NAME value, cut to its width; empty for none. It stands
  // in the text, or in scratch_ until the next NAME.
  std::string_view Surname(std::string_view name_value) {
    const std::size_t slash = FindShort(name_value, '/');
    if (slash == std::string::npos) return {};
    const std::size_t end = FindShort(name_value, '/', slash + 1);
    const std::string_view raw = name_value.substr(slash + 1, end - slash - 1);
    std::string_view surname;
    // Plain ASCII reads as itself in every character set: it is not copied.
    if (IsPlainText(raw)) {
      surname = TrimBlanks(raw).substr(0, kGedcomSurnameWidth);
    } else {
      scratch_.clear();
      AppendTrimmedText(raw, charset_, kGedcomSurnameWidth, scratch_);
      surname = scratch_;
    }
    return surname;
  }

  // Whether the last part of a value (after its last comma) holds a
  // printable ASCII byte other than a blank, read from its end: nearly
  // always its last byte.
  static bool LastPartShows(std::string_view value) {
    for (std::size_t i = value.size(); i-- > 0;) {
      const auto b = static_cast<unsigned char>(value[i]);
      if (b == ',') return false;
      if (b > ' ' && b < 0x7F) return true;
    }
    return false;
  }

  // A place is found where its value stands in the text, which the reader
  // keeps: 1 + its offset, 0 for none.
  std::uint32_t PlaceAt(std::string_view value) const {
    return value.data() ? OffsetOf(value) + 1 : 0;
  }

  static_assert(XrefTable::kCodeBit == GedcomReader::kCodeBit);

  bool IsCode(std::uint32_t pending) const {
    return coded_ && (pending & XrefTable::kCodeBit) != 0;
  }

  std::uint32_t Lookup(std::uint32_t pending, bool family) {
    if (pending == 0) return 0;
    std::uint32_t value;
    if (IsCode(pending)) {
      value = xrefs_.FindCode(pending);
    } else {
      const std::uint32_t offset = pending - 1;
      const std::uint32_t length =
          static_cast<std::uint32_t>(FindShort(text_, '@', offset) - offset);  // ends in "@"
      value = xrefs_.Find(offset, length);
    }
    if (value == 0 || ((value & kFamilyBit) != 0) != family) return 0;
    return value & ~kFamilyBit;
  }

  // Every record is known now: pointers become ids. The pointers' texts lie
  // far apart in a file long read past, so each pass asks for the text of
  // the pointer some entries on while it looks up this one, and the reads
  // from memory overlap instead of waiting one after the other.
  void Resolve() {
    ResolveEach(
        r_.people_, true, [](GedcomReader::Person & who) -> auto& { return who.parents; });
    ResolveEach(
        r_.families_, false, [](GedcomReader::Family & fam) -> auto& { return fam.husband; });
    ResolveEach(
        r_.families_, false, [](GedcomReader::Family & fam) -> auto& { return fam.wife; });
    ResolveEach(
        r_.family_lists_, true, [](std::uint32_t & entry) -> auto& { return entry; });
    ResolveEach(
        r_.child_lists_, false, [](std::uint32_t & entry) -> auto& { return entry; });
  }

  // Resolves the pointer pointer(item) of each item; list ends stay.
  template <typename Item, typename Pointer>
  void ResolveEach(std::vector<Item>& items, bool family, Pointer pointer) {
    constexpr std::size_t kAhead = 64;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i + kAhead < items.size()) {
        const std::uint32_t ahead = pointer(items[i + kAhead]);
        if (ahead != 0 && ahead != GedcomReader::kNone && !IsCode(ahead))
          __builtin_prefetch(text_.data() + ahead - 1);
      }
      std::uint32_t& entry = pointer(items[i]);
      if (entry != GedcomReader::kNone) entry = Lookup(entry, family);
    }
  }

  void Number() {
    bool equal_to_ids = true;
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      if (numbers_[i] == 0) return;  // numbered by file order
      if (numbers_[i] != i + 1) equal_to_ids = false;
    }
    if (equal_to_ids) return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_number(numbers_.size());
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      by_number[i] = {numbers_[i], static_cast<std::uint32_t>(i + 1)};
    }
    std::sort(by_number.begin(), by_number.end());
    for (std::size_t i = 1; i < by_number.size(); ++i) {
      if (by_number[i].first == by_number[i - 1].first) return;
    }
    r_.numbers_ = std::move(numbers_);
    r_.numbers_.insert(r_.numbers_.begin(), 0);
    r_.ids_by_number_ = std::move(by_number);
  }

  GedcomReader& r_;
  const GedcomReader* source_;
  std::string_view text_;
  GedcomCharset charset_;
  XrefTable xrefs_;
  // Whether pointers may be codes: offsets then leave the code bit clear.
  bool coded_;
  bool all_coded_ = true;
  bool links_;
  bool display_;
  bool part_;
  std::vector<PartXref> part_xrefs_;
  std::vector<std::string_view> part_runs_;
  SurnameIds surname_keys_;
  std::vector<std::uint32_t> numbers_;  // of the xrefs, by id - 1; 0 when none
  std::string scratch_;
  bool pause_due_ = true;  // for the test pause

  Kind kind_ = Kind::kOther;
  Event event_ = Event::kNone;
  bool event_date_seen_ = false, event_place_seen_ = false;
  bool seen_name_ = false, seen_sex_ = false, seen_birth_ = false, seen_famc_ = false;
  bool seen_husband_ = false, seen_wife_ = false;
  int birth_year_ = 0, christening_year_ = 0;
  // Whether the event is, and the date taken from one was, a baptism (BAPM)
  // rather than a christening (CHR).
  bool event_baptism_ = false, christening_baptism_ = false;
  std::uint32_t name_ = 0, birth_date_ = 0, christening_date_ = 0;
  std::string_view birth_place_, christening_place_, surname_;

  // Surnames are numbered some records after their own, so that the slot
  // and the record each looks at are fetched from memory meanwhile: a table
  // of tens of thousands of surnames is more than the nearest caches hold.
  struct PendingSurname {
    std::uint32_t person;
    std::uint32_t hash;
    std::uint8_t length;
    std::array<char, kGedcomSurnameWidth> text;
  };
  static constexpr std::size_t kPending = 16;  // a power of 2
  std::array<PendingSurname, kPending> pending_surnames_{};
  std::size_t pending_ = 0, numbered_ = 0;  // surnames queued, and numbered

  void QueueSurname() {
    if (pending_ - numbered_ == kPending) NumberSurname();
    PendingSurname& next = pending_surnames_[pending_ % kPending];
    next.person = static_cast<std::uint32_t>(r_.people_.size() - 1);
    next.hash = surname_keys_.Prefetch(surname_);
    next.length = static_cast<std::uint8_t>(surname_.size());
    std::copy(surname_.begin(), surname_.end(), next.text.begin());
    ++pending_;
    // The slot of one queued half a queue ago is at hand by now.
    if (pending_ - numbered_ > kPending / 2) {
      surname_keys_.PrefetchRecord(pending_surnames_[(pending_ - kPending / 2) % kPending].hash);
    }
  }

  void NumberSurname() {
    const PendingSurname& first = pending_surnames_[numbered_++ % kPending];
    r_.people_[first.person].surname_key =
        surname_keys_.Intern(std::string_view(first.text.data(), first.length), first.hash).first +
        1;
  }
  std::size_t families_start_ = 0, child_start_ = 0;
};

void SetGedcomReadPause(std::function<void()> pause) { ReadPause() = std::move(pause); }

namespace {

std::atomic<std::size_t> g_read_parts{0};

// How many parts a text of this size is read in.
std::size_t PartsFor(std::size_t text_size) {
  if (const std::size_t parts = g_read_parts.load()) return parts;
  // A text smaller than this is read before threads would have started.
  constexpr std::size_t kSmallestPart = std::size_t{8} << 20;
  constexpr std::size_t kMostParts = 4;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({kMostParts, cores, text_size / kSmallestPart + 1});
}

// Where the parts of a text start: the first at 0, each other at the first
// line after a LF, at or after its share of the text, that starts a record
// ("0 ..."), so that no part needs what the one before it read.
std::vector<std::size_t> PartStarts(std::string_view text, std::size_t parts) {
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 1; k < parts; ++k) {
    std::size_t lf = text.find('\n', std::max(text.size() / parts * k, starts.back()));
    while (lf != std::string_view::npos && lf + 1 < text.size()) {
      const std::size_t start = lf + 1;
      const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
      if (text[start] == '0') {
        const std::optional<ParsedLine> p = ParseLine(text.substr(start, end - start));
        if (p && p->level == 0) {
          starts.push_back(start);
          break;
        }
      }
      lf = text.find('\n', start);
    }
    if (starts.size() == k) break;  // no record starts after this one
  }
  return starts;
}

}  // namespace

void SetGedcomReadParts(std::size_t parts) { g_read_parts = parts; }

// A part of a text and the reader it is read into.
struct GedcomParser::Part {
  Part(GedcomTexts texts, std::string_view text, GedcomCharset charset, const GedcomReader& source)
      : parser(reader, texts, text, charset, &source, /*part=*/true) {}
  GedcomReader reader;
  GedcomParser parser;
};

bool GedcomParser::Join(std::vector<std::unique_ptr<Part>>& parts, std::size_t text_size) {
  Reserve(text_size);
  for (std::unique_ptr<Part>& part : parts) {
    if (!JoinPart(part->parser)) return false;
    part.reset();  // its memory goes before the next is copied
  }
  Finish();
  return true;
}

bool GedcomParser::ReadInParts(GedcomReader& reader, GedcomTexts texts) {
  const std::string_view text = reader.Text();
  // The test pause stops the read at a point of one pass.
  if (PartsFor(text.size()) < 2 || ReadPause()) return false;
  const std::vector<std::size_t> starts = PartStarts(text, PartsFor(text.size()));
  if (starts.size() < 2) return false;
  // The first part is read into the reader itself, as one pass reads the
  // start of the text; the others into readers of their own, joined to it.
  GedcomParser first(reader, texts, text, reader.text_.charset, &reader);
  std::vector<std::unique_ptr<Part>> parts;
  for (std::size_t k = 1; k < starts.size(); ++k) {
    parts.push_back(std::make_unique<Part>(texts, text, reader.text_.charset, reader));
  }
  std::vector<std::exception_ptr> errors(starts.size());
  const auto run = [&](std::size_t k) {
    try {
      if (k == 0) {
        first.Reserve(text.size());
        first.Parse(0, starts[1]);
        first.EndParts();
      } else {
        parts[k - 1]->parser.RunPart(starts[k],
                                     k + 1 < starts.size() ? starts[k + 1] : text.size());
      }
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t k = 1; k < starts.size(); ++k) {
    try {
      threads.emplace_back(run, k);
    } catch (const std::system_error&) {
      run(k);  // no thread to be had: read here
    }
  }
  run(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  if (first.Join(parts, text.size())) return true;
  reader.people_.assign(1, {});
  reader.families_.assign(1, {});
  reader.family_lists_.assign(1, GedcomReader::kNone);
  reader.child_lists_.assign(1, GedcomReader::kNone);
  reader.name_offsets_.clear();
  reader.date_offsets_.clear();
  reader.date_kinds_.clear();
  return false;
}

std::optional<GedcomReader> GedcomReader::FromBytes(FileBytes bytes, GedcomTexts texts,
                                                    bool* changed) {
  GedcomReader reader;
  reader.file_ = std::move(bytes);
  reader.text_ = PrepareGedcomText(reader.file_.view());
  // Offsets into the text are 32-bit.
  if (reader.Text().size() >= kNone) return std::nullopt;
  if (!GedcomParser::ReadInParts(reader, texts)) {
    GedcomParser(reader, texts, reader.Text(), reader.text_.charset, &reader).Run();
  }
  if (changed) *changed = reader.file_.Changed();
  // What is read of the file from now on is a few places.
  reader.file_.LetPagesGo();
  if (reader.people_.size() < 2) return std::nullopt;
  return reader;
}

Result<GedcomReader> GedcomReader::Open(std::string_view path, GedcomTexts texts, bool may_map) {
  // A reader that shows texts lives on and keeps a copy of its own; a run may
  // map the file for the one pass that reads it.
  Result<FileBytes> bytes = FileBytes();
  if (texts == GedcomTexts::kDisplay || !may_map) {
    Result<std::string> read = ReadFile(path);
    if (!read) return read.error();
    bytes = FileBytes(std::move(read).value());
  } else {
    bytes = MapFile(path);
  }
  if (!bytes) return bytes.error();
  if (bytes->view().empty()) return Error{"read", std::string(path), "the file is empty"};
  try {
    bool changed = false;
    std::optional<GedcomReader> reader = FromBytes(std::move(bytes).value(), texts, &changed);
    // What was read of a file cut short is not the file.
    if (changed) {
      return Error{"", std::string(path), std::string(path) + " changed while it was read"};
    }
    if (!reader) {
      return Error{"read", std::string(path), "not a GEDCOM file with individual records"};
    }
    return std::move(*reader);
  } catch (const std::bad_alloc&) {
    return ErrnoError("read", std::string(path), ENOMEM);
  }
}

std::string_view GedcomReader::ValueAt(const std::vector<std::uint32_t>& offsets,
                                       PersonId person) const {
  if (person == 0 || person > offsets.size() || offsets[person - 1] == kNone) return {};
  const std::string_view text = Text();
  const std::size_t offset = offsets[person - 1];
  std::size_t end = offset;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return text.substr(offset, end - offset);
}

std::uint32_t GedcomReader::Found(std::uint32_t link, bool family) const {
  if ((link & kCodeBit) == 0) return link;
  const std::size_t run = (link >> 28) & 7;
  const std::uint32_t number = link & 0x0FFFFFFFu;
  if (run >= code_arrays_.size() || number >= code_arrays_[run].size()) return 0;
  const std::uint32_t value = code_arrays_[run][number];
  if (value == 0 || ((value & kFamilyBit) != 0) != family) return 0;
  return value & ~kFamilyBit;
}

std::uint32_t GedcomReader::PersonNumber(PersonId person) const {
  if (person >= people_.size()) return 0;
  return numbers_.empty() ? person : numbers_[person];
}

PersonId GedcomReader::FindPerson(std::uint32_t number) const {
  if (numbers_.empty()) return number < people_.size() ? number : 0;
  const auto it = std::lower_bound(ids_by_number_.begin(), ids_by_number_.end(),
                                   std::pair<std::uint32_t, std::uint32_t>{number, 0});
  return it != ids_by_number_.end() && it->first == number ? it->second : 0;
}

WalkFacts GedcomReader::ReadFacts(PersonId person) const {
  if (person >= people_.size()) return {};
  const Person& p = people_[person];
  WalkFacts facts;
  facts.surname_key = p.surname_key;
  facts.birth_year = p.birth_year;
  facts.sex = p.sex;
  facts.parents = Found(p.parents, true);
  facts.first_family = p.families;
  return facts;
}

std::string_view GedcomReader::SurnameText(std::uint32_t surname_key) const {
  if (surname_key == 0 || surname_key >= SurnameKeyLimit()) return {};
  return SurnameIds::Text(surname_records_, surname_key - 1);
}

std::string_view GedcomReader::PlaceValue(std::uint32_t place) const {
  const std::string_view text = Text();
  if (place == 0 || place > text.size()) return {};
  const std::size_t offset = place - 1;
  std::size_t end = offset;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return text.substr(offset, end - offset);
}

void GedcomReader::AppendPlace(std::uint32_t place, int first_level, std::string& out) const {
  const std::string_view value = PlaceValue(place);
  if (value.empty()) return;
  const std::size_t start = out.size();
  if (!AppendPlainPlaceLevels(value, first_level, out)) {
    AppendPlaceLevels(SplitPlace(value, text_.charset), first_level, out);
  }
  if (out.size() - start > kGedcomPlaceWidth) out.resize(start + kGedcomPlaceWidth);
}

void GedcomReader::AppendBirthPlace(PersonId person, int first_level, std::string& out) const {
  if (person < people_.size()) AppendPlace(people_[person].place, first_level, out);
}

std::uint32_t GedcomReader::BirthPlaceRef(PersonId person) const {
  if (person >= people_.size()) return 0;
  const Person& p = people_[person];
  // Nearly every place has a printable byte in its last part, which is text
  // in every character set; any other is split to be sure.
  if (p.place_shows || p.place == 0) return p.place;
  std::string text;
  AppendPlace(p.place, 2, text);
  return text.empty() ? 0 : p.place;
}

void GedcomReader::AppendPlaceOfRef(std::uint32_t ref, std::string& out) const {
  AppendPlace(ref, 2, out);
  // A walk asks for its places front to back: what lies well behind the
  // last one read is let go.
  constexpr std::size_t kLetGoStep = std::size_t{4} << 20;
  if (ref > places_let_go_ + kLetGoStep) {
    LetTextGo(places_let_go_, ref - 1);
    places_let_go_ = ref - 1;
  }
}

std::string GedcomReader::GivenNames(PersonId person) const {
  std::string name;
  AppendTafelText(ValueAt(name_offsets_, person), text_.charset, name);
  const std::string_view given = TrimBlanks(std::string_view(name).substr(0, name.find('/')));
  std::string out;
  for (char c : given) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string GedcomReader::BirthDateText(PersonId person) const {
  std::string date;
  AppendTafelText(ValueAt(date_offsets_, person), text_.charset, date);
  std::string out(TrimBlanks(date));
  // A date taken from a christening or a baptism is no birth date: it says
  // so.
  const DateKind kind =
      person >= 1 && person - 1 < date_kinds_.size() ? date_kinds_[person - 1] : DateKind::kBirth;
  if (kind != DateKind::kBirth && !out.empty()) {
    out.insert(0, kind == DateKind::kBaptism ? "bap " : "chr ");
  }
  if (out.size() > kGedcomDateWidth) out.resize(kGedcomDateWidth);
  return out;
}

ListPosition GedcomReader::NextFamily(ListPosition position, Sex sex) const {
  if (sex == Sex::kUnknown || position + 1 >= family_lists_.size()) return 0;
  return family_lists_[position + 1] == kNone ? 0 : position + 1;
}

FamilyId GedcomReader::FamilyAt(ListPosition position) const {
  if (position >= family_lists_.size() || family_lists_[position] == kNone) return 0;
  return Found(family_lists_[position], true);
}

PersonId GedcomReader::Husband(FamilyId family) const {
  return family < families_.size() ? Found(families_[family].husband, false) : 0;
}

PersonId GedcomReader::Wife(FamilyId family) const {
  return family < families_.size() ? Found(families_[family].wife, false) : 0;
}

ListPosition GedcomReader::FirstChild(FamilyId family) const {
  return family < families_.size() ? families_[family].children : 0;
}

ListPosition GedcomReader::NextChild(ListPosition position) const {
  if (position == 0 || position + 1 >= child_lists_.size()) return 0;
  return child_lists_[position + 1] == kNone ? 0 : position + 1;
}

PersonId GedcomReader::ChildAt(ListPosition position) const {
  if (position >= child_lists_.size() || child_lists_[position] == kNone) return 0;
  return Found(child_lists_[position], false);
}

std::optional<std::uint32_t> CountGedcomIndividuals(std::string_view path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return std::nullopt;
  std::optional<std::uint32_t> count = CountGedcomIndividualsIn(fd);
  CloseFile(fd);
  return count;
}

std::optional<std::uint32_t> CountGedcomIndividualsIn(int fd,
                                                      const std::function<bool()>& keep_going) {
  const std::optional<std::uint64_t> size = RegularFileSize(fd);
  if (size && *size > kReadLimit) return std::nullopt;
  constexpr std::size_t kLongest = 256;  // of a line's start that can name an individual
  std::array<char, kLongest> line;
  std::size_t length = 0;
  std::uint32_t count = 0;
  bool first_piece = true;
  bool utf16 = false;  // only every other byte then carries the ASCII text
  std::size_t phase = 0;
  bool gedcom = false;
  std::size_t pieces = 0;
  const auto end_line = [&] {
    std::string_view l = TrimBlanks(std::string_view(line.data(), length));
    if (std::optional<ParsedLine> p = ParseLine(l)) {
      if (p->level == 0 && !p->xref.empty() && p->tag == "INDI") ++count;
      if (!gedcom && p->level == 0 && p->tag == "HEAD") gedcom = true;
    }
    length = 0;
  };
  const auto put = [&](char c) {
    if (c == '\r' || c == '\n') {
      end_line();
    } else if (length < kLongest) {
      line[length++] = c;
    }
  };
  const bool read = ReadPiecesWhile(fd, [&](std::string_view piece) {
    if (first_piece) {
      first_piece = false;
      if (piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
      if (piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF")) {
        utf16 = true;
        phase = piece.starts_with("\xFF\xFE") ? 0 : 1;
        piece.remove_prefix(2);
      } else if (piece.size() >= 2 && (piece[0] == '\0') != (piece[1] == '\0')) {
        utf16 = true;
        phase = piece[0] == '\0' ? 1 : 0;
      }
    }
    if (utf16) {
      for (char c : piece) {
        if (phase == 0) put(c);
        phase ^= 1;
      }
    } else {
      for (char c : piece) put(c);
    }
    // Pieces are 64 KiB at most: asked every 16.
    return !keep_going || ++pieces % 16 != 0 || keep_going();
  });
  if (!read) return std::nullopt;
  end_line();
  if (!gedcom) return std::nullopt;
  return count;
}

}  // namespace kinfold
