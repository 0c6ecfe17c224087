#include "host/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace kinfold {
namespace {

TEST(EscapeControlBytes, ShowsControlBytesAsHexAndLeavesTextAlone) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", ""},
      {"plain /a/B.TT", "plain /a/B.TT"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n\x7f~ ", "tab\\x09here\\x0d\\x0a\\x7f~ "},
      {"\x1f\x20", "\\x1f "},                      // the edge: 31 escaped, 32 kept
      {"M\x81ller \\PAF\\", "M\x81ller \\PAF\\"},  // code page bytes, backslashes stay
      {"M\xc3\xbcller", "M\xc3\xbcller"},          // UTF-8 letters stay
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // a C1 control as UTF-8 writes it
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
      {"end\xc2", "end\xc2"},  // a lone lead byte at the end
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kinfold
