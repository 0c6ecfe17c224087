#include "paf/paf_date.h"

#include <string_view>

namespace kinfold {

PafDateFields UnpackPafDate(const PafDate& date) {
  const int b1 = date[0], b2 = date[1], b3 = date[2], b4 = date[3];
  PafDateFields fields;
  fields.year = b1 * 16 + b2 / 16;
  // The month straddles two bytes: its upper four bits are the low half of b2,
  // its lowest bit the top bit of b3.
  fields.month = (b2 % 16) * 2 + b3 / 128;
  fields.day = (b3 % 128) / 4;
  fields.qualifier = static_cast<DateQualifier>(b3 % 4);
  fields.second_year_difference = b4;
  return fields;
}

int DecodeBirthYear(const PafDate& date) { return date[0] * 16 + date[1] / 16; }

std::string FormatPafDate(const PafDate& date) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const PafDateFields f = UnpackPafDate(date);
  std::string text;
  if (f.day != 0) text = " " + std::to_string(f.day);
  if (f.month >= 1 && f.month <= 12) {
    text += " ";
    text += kMonths[f.month - 1];
    text += ".";
  }
  if (f.year != 0) text += " " + std::to_string(f.year);
  // The word goes in front only of a non-empty text, which already begins
  // with a space.
  if (!text.empty()) {
    switch (f.qualifier) {
      case DateQualifier::kBefore:
        text.insert(0, "Bef");
        break;
      case DateQualifier::kAbout:
        text.insert(0, "Abt");
        break;
      case DateQualifier::kAfter:
        text.insert(0, "Aft");
        break;
      case DateQualifier::kExact:
        break;
    }
  }
  if (f.second_year_difference != 0) {
    text += "/" + std::to_string(f.year + f.second_year_difference);
  }
  return text;
}

}  // namespace kinfold
