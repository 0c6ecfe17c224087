/*
 * Splits text into line views, escapes control bytes, reads decimal digits and trims blanks, going
 * byte by byte with no locale and no shared state. Where a view is returned it points into the
 * caller's text, which must outlive it; the functions returning a string build a copy.
 */
#include "host/lines.h"

namespace kinfold {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&](std::string_view line, std::size_t) { lines.push_back(line); });
  return lines;
}

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // At the end of the text next is 0, so a lone 0xc2 there is copied unchanged. The pair c2 85
    // becomes \xc2\x85, while the 82 inside e2 82 ac passes through.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c < 0x20 || c == 0x7f) {
      escape(c);
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      escape(c);
      escape(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

std::optional<std::uint64_t> DigitsValue(std::string_view text, std::size_t max_digits) {
  // Nineteen nines are still below 2^64, so value cannot overflow.
  if (text.empty() || text.size() > max_digits || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::uint64_t LeadingDigitsValue(std::string_view text, std::uint64_t cap) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // With cap 100, "12345" stops growing at 123.
    if (value <= cap) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  // substr would throw for npos, which an empty or all-blank text gives.
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string StripTrailingBlanks(std::string_view text) {
  return std::string(TrimTrailingBlanks(text));
}

}  // namespace kinfold
