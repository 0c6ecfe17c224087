/*
 * Checks how the four bytes of a PafDate are split into year, month, day and qualifier, and how
 * they become display text. The decoding tests feed raw bytes, which pins the bit layout itself.
 * Decoding keeps out-of-range numbers such as month 20, and the formatter then leaves such a month
 * out.
 */
#include "paf/paf_date.h"

#include <gtest/gtest.h>

#include "support/paf_builder.h"

namespace kinfold {
namespace {

using testing::MakePafDate;

// Bytes 0x74 0x2A 0x16 trace as follows: the year is 0x742 = 1858, the month is 1010 followed by a
// 0 bit = 20, the day is the next five bits, 00101 = 5, and the last two bits hold the qualifier.
TEST(PafDate, DecodesTheFieldsFromTheirBits) {
  struct Case {
    PafDate bytes;
    int year, month, day;
    DateQualifier qualifier;
  } cases[] = {
      // The month's upper bits are the low half of b2, its lowest bit the top of b3.
      {{0x74, 0x2A, 0x16, 0x00}, 1858, 20, 5, DateQualifier::kExact},
      {{0x74, 0x20, 0x96, 0x00}, 1858, 1, 5, DateQualifier::kExact},
      {{0xFF, 0xFF, 0xFF, 0x00}, 4095, 31, 31, DateQualifier::kAfter},
      {{0x00, 0x0F, 0x81, 0x07}, 0, 31, 0, DateQualifier::kAbout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << "/" << c.month << "/" << c.day);
    const PafDateFields f = UnpackPafDate(c.bytes);
    EXPECT_EQ(f.year, c.year);
    EXPECT_EQ(f.month, c.month);
    EXPECT_EQ(f.day, c.day);
    EXPECT_EQ(f.qualifier, c.qualifier);
    EXPECT_EQ(DecodeBirthYear(c.bytes), c.year);
  }
}

TEST(PafDate, YearIsZeroWhenTheTopTwelveBitsAre) {
  for (int b2 = 0; b2 < 16; ++b2) {
    EXPECT_EQ(DecodeBirthYear({0x00, static_cast<std::uint8_t>(b2), 0xFF, 0xFF}), 0) << b2;
  }
}

// Each day, month and year shown brings its own leading space, so an exact date starts with a
// blank. The fourth byte is added to the year for the second one: 1751 with 1 gives "1751/1752".
TEST(FormatPafDate, BuildsDayMonthYearQualifierAndDoubleYear) {
  struct Case {
    PafDate date;
    std::string text;
  } cases[] = {
      {{0x74, 0x2A, 0x16, 0x00}, " 5 1858"},  // month 20 is not shown
      {{0x74, 0x20, 0x96, 0x00}, " 5 Jan. 1858"},
      {MakePafDate(1850, 1, 5), " 5 Jan. 1850"},
      {MakePafDate(1790, 3, 0, DateQualifier::kAbout), "Abt Mar. 1790"},
      {MakePafDate(1850, 0, 0, DateQualifier::kBefore), "Bef 1850"},
      {MakePafDate(1900, 12, 31, DateQualifier::kAfter), "Aft 31 Dec. 1900"},
      {MakePafDate(1750, 0, 0, DateQualifier::kExact, 1), " 1750/1751"},
      {MakePafDate(1751, 2, 10, DateQualifier::kAbout, 1), "Abt 10 Feb. 1751/1752"},
      {MakePafDate(0, 0, 0, DateQualifier::kAbout), ""},  // no word before an empty text
      {MakePafDate(0, 0, 0, DateQualifier::kBefore), ""},
      {MakePafDate(0, 0, 0, DateQualifier::kExact, 3), "/3"},
      {MakePafDate(0, 6, 0, DateQualifier::kBefore), "Bef Jun."},
      {MakePafDate(0, 13, 7), " 7"},
      {MakePafDate(1999, 31, 0), " 1999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatPafDate(c.date), c.text) << int{c.date[0]} << " " << int{c.date[1]} << " "
                                             << int{c.date[2]} << " " << int{c.date[3]};
  }
}

}  // namespace
}  // namespace kinfold
