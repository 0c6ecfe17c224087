#include "gedcom/gedcom_place.h"

#include <algorithm>
#include <array>

namespace kinfold {
namespace {

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Whether a value may be converted in two pieces cut before raw[i] with the
// same text as whole: no character spans the cut, and nothing before it
// waits for what follows (a UTF-8 combining mark joins the letter before
// it, an ANSEL one the character after it).
bool MayCutBefore(std::string_view raw, std::size_t i, GedcomCharset charset) {
  const auto before = static_cast<unsigned char>(raw[i - 1]);
  const auto at = static_cast<unsigned char>(raw[i]);
  switch (charset) {
    case GedcomCharset::kUtf8:
      return at < 0x80 || (at >= 0xC0 && !IsAsciiLetter(before));
    case GedcomCharset::kAnsel:
      return before < 0xE0;  // the combining marks are E0-FE
    case GedcomCharset::kCp437:
    case GedcomCharset::kAscii:
      break;
  }
  return true;
}

}  // namespace

void AppendTrimmedText(std::string_view raw, GedcomCharset charset, std::size_t kept,
                       std::string& out) {
  constexpr std::size_t kPiece = 256;
  // Past this a piece is cut anyway: only a run of thousands of combining
  // marks has no place to cut, and its marks can join nothing.
  constexpr std::size_t kLongestPiece = 1 << 16;
  const std::size_t start = out.size();
  std::size_t shown = 0;    // characters after the leading blanks
  std::size_t through = 0;  // of them, up to the last that is no blank
  std::string piece;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t end = std::min(raw.size(), i + kPiece);
    while (end < raw.size() && end - i < kLongestPiece && !MayCutBefore(raw, end, charset)) ++end;
    piece.clear();
    AppendTafelText(raw.substr(i, end - i), charset, piece);
    for (char c : piece) {
      const bool blank = c == ' ' || c == '\t';
      if (shown == 0 && blank) continue;
      ++shown;
      if (!blank) through = shown;
      if (shown <= kept) out += c;
    }
    // The rest can change nothing kept.
    if (through >= kept) break;
    i = end;
  }
  out.resize(start + std::min(through, kept));
}

PlaceLevels SplitPlace(std::string_view raw, GedcomCharset charset) {
  PlaceLevels levels;
  // Levels 4, 3 and 2 are the last three parts, found from the end.
  std::size_t end = raw.size();
  for (int level = 4; level >= 2; --level) {
    const std::size_t comma = end == 0 ? std::string_view::npos : raw.rfind(',', end - 1);
    const std::size_t from = comma == std::string_view::npos ? 0 : comma + 1;
    AppendTrimmedText(raw.substr(from, end - from), charset, kPlaceLevelKept,
                      levels[static_cast<std::size_t>(level - 1)]);
    if (comma == std::string_view::npos) return levels;
    end = comma;
  }
  // Level 1 joins the parts before them until it holds all it keeps.
  std::string& first = levels[0];
  std::string part;
  for (std::size_t from = 0; from <= end && first.size() < kPlaceLevelKept;) {
    // Blanks and commas alone make empty parts: passed over at once.
    while (from < end && (raw[from] == ',' || raw[from] == ' ')) ++from;
    std::size_t comma = raw.find(',', from);
    if (comma == std::string_view::npos || comma > end) comma = end;
    part.clear();
    AppendTrimmedText(raw.substr(from, comma - from), charset, kPlaceLevelKept, part);
    if (!part.empty()) {
      if (!first.empty()) first += ", ";
      first += part;
    }
    from = comma + 1;
  }
  if (first.size() > kPlaceLevelKept) first.resize(kPlaceLevelKept);
  return levels;
}

void AppendPlaceLevels(const PlaceLevels& levels, int first_level, std::string& out) {
  const std::size_t start = out.size();
  for (int level = first_level; level <= 4; ++level) {
    const std::string& text = levels[static_cast<std::size_t>(level - 1)];
    if (text.empty()) continue;
    if (out.size() != start) out += ", ";
    out += text;
  }
}

bool AppendPlainPlaceLevels(std::string_view raw, int first_level, std::string& out) {
  if (first_level < 2 || first_level > 4) return false;
  std::array<std::string_view, 5> levels{};  // by level
  std::size_t end = raw.size();
  for (int level = 4; level >= first_level; --level) {
    const std::size_t comma = end == 0 ? std::string_view::npos : raw.rfind(',', end - 1);
    const std::size_t from = comma == std::string_view::npos ? 0 : comma + 1;
    std::string_view part = raw.substr(from, end - from);
    if (!IsPlainText(part)) return false;
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    std::size_t through = part.size();
    while (through > 0 && part[through - 1] == ' ') --through;
    // The first characters kept, up to the last that is no blank.
    levels[static_cast<std::size_t>(level)] = part.substr(0, std::min(through, kPlaceLevelKept));
    if (comma == std::string_view::npos) break;
    end = comma;
  }
  const std::size_t start = out.size();
  for (int level = first_level; level <= 4; ++level) {
    const std::string_view text = levels[static_cast<std::size_t>(level)];
    if (text.empty()) continue;
    if (out.size() != start) out += ", ";
    out += text;
  }
  return true;
}

}  // namespace kinfold
