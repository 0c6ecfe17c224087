#include "document/soundex.h"

#include <gtest/gtest.h>

namespace kinfold {
namespace {

TEST(ComputeSoundex, GivesTheCodeOfEachSurname) {
  struct Case {
    std::string surname, code;
  } cases[] = {
      {"SMITH", "S530"},
      {"smith", "S530"},
      {"JOHNSON", "J525"},  // H and O separate the two N
      {"JACKSON", "J250"},  // C, K and S are one run of 2
      {"TYMCZAK", "T522"},  // A separates the final K
      {"LEE", "L000"},
      {"WASHINGTON", "W252"},
      {"PFISTER", "P123"},  // the first letter's digit is not remembered
      {"LLOYD", "L430"},
      {"SCHMIDT", "S253"},
      {"ASHCRAFT", "A226"},  // H separates S and C
      {"BURROUGHS", "B622"},
      {"O'BRIEN", "O165"},
      {"VAN DYKE", "V532"},
      {"", "000"},
      {"A", "A000"},
      {" SMITH", " 253"},  // a leading blank is the first character
      {"OYE", "O000"},
      {"Mc Donald", "M235"},
      {"ab12cd", "A123"},             // digits have no code but separate
      {"SMITH            ", "S530"},  // trailing blanks change nothing
      // Small letters of code page 850 are upper-cased; above 127 nothing codes.
      {"\x81"
       "ber",
       "\x9a"
       "160"},
      {"\x84"
       "b",
       "\x8e"
       "100"},
      {"\x98"
       "ates",
       "Y320"},
      {"\xa6"
       "b",
       "A100"},
      {"\xa7"
       "b",
       "O100"},
      {"bb\x81"
       "b",
       "B110"},  // an uncoded byte above 127 separates
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeSoundex(c.surname), c.code) << c.surname;
}

TEST(ComputeSoundex, StopsAfterTheThirdDigit) { EXPECT_EQ(ComputeSoundex("BCDLMR"), "B234"); }

}  // namespace
}  // namespace kinfold
