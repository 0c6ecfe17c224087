/*
 * Checks the mapping between bytes of code page 437 and Unicode in both directions, and that UTF-8
 * text which is malformed or has no counterpart gives no value.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace kinfold {
namespace {

// Low bytes such as 0x01 map to their screen glyphs, not to control characters.
TEST(Cp437, GlyphsOfTheScreen) {
  struct Case {
    unsigned char byte;
    char32_t code_point;
  } cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x10, 0x25BA}, {0x18, 0x2191},
      {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},
      {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xAB, 0x00BD}, {0xAC, 0x00BC}, {0xB0, 0x2591},
      {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDA, 0x250C}, {0xDB, 0x2588},
      {0xE1, 0x00DF}, {0xFA, 0x00B7}, {0xFB, 0x221A}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code_point) << "byte " << int(c.byte);
  }
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  // The counter is an int because an unsigned char could never reach 256.
  for (int b = 0; b < 256; ++b) {
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  std::string all;
  // Byte 0 is left out of the string round trip; the loop above covers it.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Cp437, TypedTextConvertsOrIsRefused) {
  // The ü becomes byte 0x81 and the root sign 0xFB.
  EXPECT_EQ(Utf8ToCp437("Müller \xE2\x88\x9A"), std::string("M\x81ller \xFB"));
  EXPECT_EQ(Utf8ToCp437("\xCE\xB2"), std::string("\xE1"));  // Greek beta as the sharp s
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC"), std::nullopt);     // the euro sign is not there
  EXPECT_EQ(Utf8ToCp437("\xC3"), std::nullopt);             // cut short
  EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), std::nullopt);         // overlong "/"
  EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), std::nullopt);     // a surrogate
  EXPECT_EQ(UnicodeToCp437(0x4E2D), std::nullopt);
}

}  // namespace
}  // namespace kinfold
