#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

// The character set of a GEDCOM file's values once the whole file has been
// brought to a form whose line structure is ASCII: files in UTF-16 or
// Windows-1252 are converted to UTF-8 first.
enum class GedcomCharset { kUtf8, kAnsel, kCp437, kAscii };

struct GedcomText {
  GedcomCharset charset = GedcomCharset::kUtf8;
  // The file converted to UTF-8, when its own bytes cannot be read in place
  // (UTF-16, Windows-1252); otherwise the text is the file's bytes from
  // `start` on, past any byte order mark, and no copy of the file is made.
  std::optional<std::string> converted;
  std::size_t start = 0;

  // The text of the file whose bytes these are.
  std::string_view In(std::string_view file) const {
    return converted ? std::string_view(*converted) : file.substr(start);
  }
};

// Decides a file's encoding and converts it where its values are not read
// in place: a byte order mark decides (UTF-8, UTF-16 LE, UTF-16 BE), so do
// the bytes "0" NUL (UTF-16 LE) and NUL "0" (UTF-16 BE) at the start;
// otherwise the header's CHAR line: ANSEL, IBMPC/IBM PC/IBM-PC (code page
// 437), ANSI (Windows-1252), ASCII, UTF-8, or none (UTF-8 when the whole
// file is valid UTF-8, else Windows-1252); any other value reads as UTF-8.
// Invalid sequences become U+FFFD.
GedcomText PrepareGedcomText(std::string_view bytes);

// Whether the first bytes of a file begin as a GEDCOM file does: after a
// byte order mark and blank lines, a line of level 0 ("0 HEAD"), in UTF-8,
// an 8-bit set or UTF-16 of either order. A quick test of what a name
// promises, before the whole file is read.
bool BeginsLikeGedcom(std::string_view head);

// The CHAR value of the header (the first record), upper-cased and trimmed;
// empty when there is none. Found whatever the line ends are.
std::string HeaderCharsetName(std::string_view bytes);

// The text without the blanks and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// Whether a value is printable ASCII alone, which every character set reads
// as itself.
bool IsPlainText(std::string_view raw);

// Appends a value as code page 437: a character code page 437 has is kept;
// an accented letter it lacks is written as the letter without its accents
// when code page 437 has that letter, a combining mark left standing alone
// is dropped, and anything else (a letter with a stroke, Chinese, a control
// character, U+FFFD) becomes "?". ANSEL writes combining marks before their
// letter.
void AppendTafelText(std::string_view raw, GedcomCharset charset, std::string& out);

}  // namespace kinfold
