/*
 * Converts between code page 437 bytes and Unicode, for single characters and for UTF-8 text. One
 * table indexed by byte serves the way out; a copy of it sorted by code point, with a few aliases
 * behind it, serves the way back. The text functions are loops over the single-character ones: the
 * way to UTF-8 has a result for every byte, while the way back gives up the whole text at the
 * first character it cannot convert.
 */
#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kinfold {
namespace {

// The IBM PC's character set, byte 0x00 to 0xFF.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters that users type for a glyph the table gives another code point:
// Greek beta and mu, the ohm sign, the Greek epsilon's variants.
constexpr std::pair<char32_t, unsigned char> kAliases[] = {
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x2208, 0xEE}, {0x2205, 0xED},
};

struct ReverseEntry {
  char32_t code_point;
  unsigned char byte;
};

// The table sorted by code point, built once, for the typed-character lookup.
const std::array<ReverseEntry, 256>& ReverseTable() {
  // Built on the first call, which the language makes safe between threads. The 256 code points
  // are distinct, so the sort has no ties and a lookup finds one byte at most.
  static const std::array<ReverseEntry, 256> table = [] {
    std::array<ReverseEntry, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = {kCp437[i], static_cast<unsigned char>(i)};
    std::sort(t.begin(), t.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
      return a.code_point < b.code_point;
    });
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) { return kCp437[byte]; }

std::optional<unsigned char> UnicodeToCp437(char32_t code_point) {
  // Skips the table, whose entries for 0x01-0x1F and 0x7F are pictures. Byte 0x01 is therefore
  // reached both from U+0001 and from its glyph U+263A, which the search below finds.
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), code_point,
                             [](const ReverseEntry& e, char32_t cp) { return e.code_point < cp; });
  if (it != table.end() && it->code_point == code_point) return it->byte;
  // Tried after the table, so an alias cannot override a real entry. U+03B2 is not in the table:
  // the search stops at U+03B4, the comparison fails, and the alias gives 0xE1, which is drawn as
  // U+00DF.
  for (const auto& [alias, byte] : kAliases) {
    if (alias == code_point) return byte;
  }
  return std::nullopt;
}

// The size of cp picks a form of one to four bytes, with 6 bits in each byte after the first:
// U+2592 becomes E2 96 92. The value is not checked, so callers must pass a valid code point.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound, since a byte becomes at least one byte of UTF-8; box lines and shades take
  // three.
  out.reserve(bytes.size());
  AppendCp437AsUtf8(bytes, out);
  return out;
}

void AppendCp437AsUtf8(std::string_view bytes, std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Printable ASCII is the same in both: copied a run at a time.
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
    // Bytes from 0x80 up end a run whether char is signed (they are negative) or not (they exceed
    // 0x7E). The run may be empty, as when two such bytes follow each other.
    out.append(bytes.data() + at, end - at);
    // The text ended with the run, so there is no byte at end to convert.
    if (end == bytes.size()) break;
    AppendUtf8(Cp437ToUnicode(static_cast<unsigned char>(bytes[end])), out);
    at = end + 1;
  }
}

// Empty text gives an empty string, not nullopt, so callers can tell it from a failure.
std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      // A continuation byte (0x80-0xBF) or a byte from 0xF8 up cannot start a character.
      return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) return std::nullopt;
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // E2 96 92 starts with cp 0x02, grows to 0x96 and then to 0x2592, which UnicodeToCp437 turns
      // into 0xB1.
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms would let one character hide as another.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin is indexed by the number of continuation bytes. C1 81 decodes to 0x41, below the 0x80
    // that a two-byte form must reach, so it is refused. Surrogates and values past 0x10FFFF,
    // which the bit patterns above let through, are not characters.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    auto byte = UnicodeToCp437(cp);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    i += extra + 1;
  }
  return out;
}

}  // namespace kinfold
