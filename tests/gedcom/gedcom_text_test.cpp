/*
 * Tables of byte strings and expected results pin down how GEDCOM bytes become text. One test asks
 * whether a buffer starts like GEDCOM at all, one settles the charset and brings the bytes into a
 * form that charset can read, and one turns text of a given charset into code page 437. The tests
 * share no state. The GedcomCharset that PrepareGedcomText reports is the same type that
 * AppendTafelText takes to decode the bytes.
 */
#include "gedcom/gedcom_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kinfold {
namespace {

// AppendTafelText adds to the string it is given, so each call starts from an empty one and the
// result holds this conversion alone.
std::string Tafel(std::string_view raw, GedcomCharset charset) {
  std::string out;
  AppendTafelText(raw, charset, out);
  return out;
}

// A mark follows its letter in UTF-8 but precedes it in ANSEL: e CC 81 and E2 e both end as the
// single byte 0x82. A broken sequence must not swallow what follows, so A C3 B FF gives A?B?, and
// the overlong C0 AF gives one question mark for each byte.
TEST(TafelText, KeepsWhatCodePage437HasAndFoldsTheRest) {
  struct Case {
    std::string name;
    GedcomCharset charset;
    // Literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: \x91 directly before "fi" would absorb the f.
    std::string raw;
    // Always code page 437 bytes, whatever the input charset: ü arrives as C3 BC in UTF-8 and
    // leaves as 0x81. The mapping can't be reversed, since ß and the Greek beta both become 0xE1.
    std::string cp437;
  } cases[] = {
      {"ascii", GedcomCharset::kUtf8, "SMITH, Leeds", "SMITH, Leeds"},
      {"precomposed kept", GedcomCharset::kUtf8, "M\xC3\xBCller Jos\xC3\xA9", "M\x81ller Jos\x82"},
      {"letter and mark joined", GedcomCharset::kUtf8, "Jose\xCC\x81", "Jos\x82"},
      {"accent code page 437 lacks", GedcomCharset::kUtf8,
       "Pet\xC5\x91"
       "fi",
       "Petofi"},
      {"mark on a letter without that form", GedcomCharset::kUtf8, "x\xCC\x81y", "xy"},
      {"two marks: the second is dropped", GedcomCharset::kUtf8, "e\xCC\x81\xCC\x80", "\x82"},
      {"mark standing alone", GedcomCharset::kUtf8,
       "\xCC\x81"
       "A \xCC\x88",
       "A "},
      // Letters that are no letter with a mark become their plain reading.
      {"L with stroke", GedcomCharset::kUtf8,
       "\xC5\x81"
       "odz",
       "Lodz"},
      {"stroke and a mark code page 437 lacks", GedcomCharset::kUtf8, "\xC5\x81owenst\xC4\x97in",
       "Lowenstein"},
      {"O with stroke, D with stroke, thorn", GedcomCharset::kUtf8,
       "\xC3\x98rsted \xC4\x90uri\xC4\x87 \xC3\x9E\x6F\x72 \xC3\xBE", "Orsted Duric Thor th"},
      {"capital sharp s and ligatures", GedcomCharset::kUtf8,
       "GRO\xE1\xBA\x9E \xC5\x92uvre \xC5\x93il \xC3\x9F", "GROSS OEuvre oeil \xE1"},
      {"ANSEL L with stroke and O with stroke", GedcomCharset::kAnsel, "\xA1\xB1\xA2\xB2", "LlOo"},
      {"Chinese", GedcomCharset::kUtf8, "\xE7\x8E\x8B", "?"},
      {"invalid sequence", GedcomCharset::kUtf8,
       "A\xC3"
       "B\xFF",
       "A?B?"},
      {"overlong form", GedcomCharset::kUtf8, "\xC0\xAF", "??"},
      {"control character", GedcomCharset::kUtf8,
       std::string("A\x01"
                   "B\0C",
                   5),
       "A?B?C"},
      {"Greek code page 437 has", GedcomCharset::kUtf8, "\xCE\xB1\xCE\xB2", "\xE0\xE1"},
      {"code page 437 bytes kept", GedcomCharset::kCp437, "M\x81ller \x9A", "M\x81ller \x9A"},
      {"ascii high bytes", GedcomCharset::kAscii, "M\xFCller", "M?ller"},
      {"ansel mark before its letter", GedcomCharset::kAnsel,
       "Jos\xE2"
       "e",
       "Jos\x82"},
      {"ansel diaeresis", GedcomCharset::kAnsel, "M\xE8uller", "M\x81ller"},
      {"ansel double acute folds", GedcomCharset::kAnsel, "Pet\xEEo", "Peto"},
      {"ansel stroke", GedcomCharset::kAnsel, "\xA1odz", "Lodz"},
      {"ansel pound and eszett", GedcomCharset::kAnsel,
       "\xB9 Stra\xCF"
       "e",
       "\x9C Stra\xE1"
       "e"},
      {"ansel mark at the end", GedcomCharset::kAnsel, "A\xE2", "A"},
      {"ansel undefined byte", GedcomCharset::kAnsel,
       "A\x80"
       "B",
       "A?B"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tafel(c.raw, c.charset), c.cp437) << c.name;
}

// Without a byte order mark, zero bytes in every second place reveal UTF-16 and its byte order.
// Otherwise the header's CHAR line counts; with none, valid UTF-8 stays as it is and other bytes
// are converted, E9 becoming C3 A9. An unknown CHAR name leaves the bytes unchanged.
TEST(PrepareGedcomText, DecidesTheEncoding) {
  struct Case {
    std::string name;
    // Cases with zero bytes pass an explicit length, because a string built from a plain literal
    // would end at the first zero.
    std::string bytes;
    // The charset of the resulting text, not of the file: UTF-16 and ANSI input is converted and
    // so reports kUtf8, while ANSEL, IBMPC and ASCII bytes stay as they were and keep their own
    // charset.
    GedcomCharset charset;
    // What can't be decoded becomes U+FFFD, the bytes EF BF BD: the odd fifth byte of a cut UTF-16
    // text, or the lone surrogate D800, after which the B is still read.
    std::string text;
  } cases[] = {
      {"utf-8 mark",
       "\xEF\xBB\xBF"
       "0 HEAD\n",
       GedcomCharset::kUtf8, "0 HEAD\n"},
      {"utf-16 le mark",
       std::string("\xFF\xFE"
                   "0\0 \0H\0\xE9\0",
                   10),
       GedcomCharset::kUtf8, "0 H\xC3\xA9"},
      {"utf-16 be mark",
       std::string("\xFE\xFF\0"
                   "0\0 \0H\0\xE9",
                   10),
       GedcomCharset::kUtf8, "0 H\xC3\xA9"},
      {"utf-16 le without mark", std::string("0\0 \0H\0", 6), GedcomCharset::kUtf8, "0 H"},
      {"utf-16 be without mark",
       std::string("\0"
                   "0\0 \0H",
                   6),
       GedcomCharset::kUtf8, "0 H"},
      {"utf-16 cut short", std::string("0\0 \0H", 5), GedcomCharset::kUtf8, "0 \xEF\xBF\xBD"},
      {"utf-16 lone surrogate",
       std::string("0\0\x00\xD8"
                   "B\0",
                   6),
       GedcomCharset::kUtf8,
       "0\xEF\xBF\xBD"
       "B"},
      {"ansel", "0 HEAD\r\n1 CHAR ANSEL\r\n", GedcomCharset::kAnsel, "0 HEAD\r\n1 CHAR ANSEL\r\n"},
      {"ibmpc", "0 HEAD\r1 CHAR IBMPC\r", GedcomCharset::kCp437, "0 HEAD\r1 CHAR IBMPC\r"},
      {"ibm pc", "0 HEAD\n1 CHAR IBM PC\n", GedcomCharset::kCp437, "0 HEAD\n1 CHAR IBM PC\n"},
      {"ibm-pc", "0 HEAD\n1 CHAR ibm-pc\n", GedcomCharset::kCp437, "0 HEAD\n1 CHAR ibm-pc\n"},
      {"ascii", "0 HEAD\n1 CHAR ASCII\n", GedcomCharset::kAscii, "0 HEAD\n1 CHAR ASCII\n"},
      {"ansi", "0 HEAD\n1 CHAR ANSI\n0 X \xE9\x80", GedcomCharset::kUtf8,
       "0 HEAD\n1 CHAR ANSI\n0 X \xC3\xA9\xE2\x82\xAC"},
      {"ansi undefined byte", "0 HEAD\n1 CHAR ANSI\n\x81", GedcomCharset::kUtf8,
       "0 HEAD\n1 CHAR ANSI\n\xEF\xBF\xBD"},
      {"none, valid utf-8", "0 HEAD\n0 X \xC3\xA9", GedcomCharset::kUtf8, "0 HEAD\n0 X \xC3\xA9"},
      {"none, not utf-8", "0 HEAD\n0 X \xE9", GedcomCharset::kUtf8, "0 HEAD\n0 X \xC3\xA9"},
      {"unknown name", "0 HEAD\n1 CHAR MACINTOSH\n0 X \xE9", GedcomCharset::kUtf8,
       "0 HEAD\n1 CHAR MACINTOSH\n0 X \xE9"},
      // A CHAR line past the header belongs to another record.
      {"char outside the header", "0 HEAD\n0 @N@ NOTE\n1 CHAR ANSEL\n", GedcomCharset::kUtf8,
       "0 HEAD\n0 @N@ NOTE\n1 CHAR ANSEL\n"},
  };
  for (const Case& c : cases) {
    const GedcomText text = PrepareGedcomText(c.bytes);
    EXPECT_EQ(text.charset, c.charset) << c.name;
    // In is handed the same bytes that were prepared, and they outlive the GedcomText here.
    EXPECT_EQ(text.In(c.bytes), c.text) << c.name;
  }
}

// Line breaks, blanks and a byte order mark may come before the 0, but a blank must follow it: "01
// HEAD" and a bare "0" fail. The tag doesn't matter, so an INDI record passes as well as HEAD.
TEST(BeginsLikeGedcom, ALevelZeroLineInAnyEncoding) {
  using namespace std::string_literals;
  const struct {
    // The s suffix keeps the zero bytes of the UTF-16 heads; without it the one starting with a
    // zero byte would be an empty string.
    std::string head;
    bool gedcom;
  } cases[] = {
      {"0 HEAD\r\n1 CHAR ANSEL", true},
      {"\r\n\n  0 HEAD", true},
      {"\xEF\xBB\xBF"
       "0 HEAD",
       true},
      {"\xFF\xFE"
       "0\0 \0H\0"s,
       true},
      {"0\0 \0H\0"s, true},
      {"\xFE\xFF\0"
       "0\0 \0H"s,
       true},
      {"\0"
       "0\0 \0H"s,
       true},
      {"0 @I1@ INDI", true},
      {"N Ann Example\r\nB260 1800 1860 BAKER", false},
      {"01 HEAD", false},
      {"0", false},
      {"", false},
      {"\x89PNG\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BeginsLikeGedcom(c.head), c.gedcom) << c.head;
}

}  // namespace
}  // namespace kinfold
