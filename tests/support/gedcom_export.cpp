/*
 * Writes the database behind a PafReader as GEDCOM text: a fixed header, the individuals, the
 * marriages as families, and the trailer. Persons and families refer to each other by pointers
 * made from their record numbers, so a reference may come before the record it names. Names and
 * places are turned from code page 437 into the UTF-8 that the header declares.
 */
#include "support/gedcom_export.h"

#include <set>
#include <string_view>

#include "host/cp437.h"
#include "paf/paf_date.h"

namespace kinfold::testing {
namespace {

void Line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

std::string Text(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string DateValue(const PafDate& date) {
  static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const PafDateFields f = UnpackPafDate(date);
  std::string text;
  // Each part that is zero is left out, so a date may be a year alone. A month outside 1 to 12 is
  // dropped too, which keeps the index into kMonths in range.
  if (f.day != 0) text += std::to_string(f.day) + " ";
  if (f.month >= 1 && f.month <= 12) text += std::string(kMonths[f.month - 1]) + " ";
  if (f.year != 0) {
    text += std::to_string(f.year);
    if (f.second_year_difference != 0) {
      // The second year is written with two digits: 1731 with a difference of 1 gives 1731/32, and
      // 1699 gives 1699/00.
      const int second = (f.year + f.second_year_difference) % 100;
      text += "/" + std::string(second < 10 ? "0" : "") + std::to_string(second);
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Without this a qualifier with no date would give a bare BEF, ABT or AFT.
  if (text.empty()) return text;
  switch (f.qualifier) {
    case DateQualifier::kBefore:
      return "BEF " + text;
    case DateQualifier::kAbout:
      return "ABT " + text;
    case DateQualifier::kAfter:
      return "AFT " + text;
    case DateQualifier::kExact:
      break;
  }
  return text;
}

std::string Pointer(char kind, std::uint32_t n) {
  return "@" + std::string(1, kind) + std::to_string(n) + "@";
}

}  // namespace

std::string ExportGedcom(const PafReader& reader) {
  std::string out;
  for (std::string_view line : {"0 HEAD", "1 SOUR KINFOLD", "1 GEDC", "2 VERS 5.5.1",
                                "2 FORM LINEAGE-LINKED", "1 CHAR UTF-8"}) {
    Line(out, line);
  }
  const std::uint32_t count = std::min<std::uint32_t>(reader.IndividualCount(), 65536);
  for (std::uint32_t slot = 1; slot < count; ++slot) {
    const Rin rin = static_cast<Rin>(slot);
    const IndividualRecord r = reader.ReadIndividual(rin);
    Line(out, "0 " + Pointer('I', rin) + " INDI");
    Line(out, "1 NAME " + Text(reader.GivenNames(rin)) + " /" +
                  Text(reader.ReadNameText(r.surname)) + "/");
    Line(out, std::string("1 SEX ") + (r.sex == 'M' ? "M" : r.sex == 'F' ? "F" : "U"));
    const std::string date = DateValue(r.birth_date);
    const bool has_place =
        r.birth_place[0] || r.birth_place[1] || r.birth_place[2] || r.birth_place[3];
    if (!date.empty() || has_place) {
      Line(out, "1 BIRT");
      if (!date.empty()) Line(out, "2 DATE " + date);
      if (has_place) {
        std::string place;
        // All four levels keep their commas, so that a place's position still tells its level. The
        // commas also stop the trimming below before the string is empty.
        for (int level = 0; level < 4; ++level) {
          if (level != 0) place += ", ";
          place += Text(reader.ReadNameText(r.birth_place[level]));
        }
        while (place.back() == ' ') place.pop_back();
        Line(out, "2 PLAC " + place);
      }
    }
    if (r.parents_marriage != 0) Line(out, "1 FAMC " + Pointer('F', r.parents_marriage));
    std::set<MarriageLink> seen;
    // The set ends the walk if the links form a ring: 5, 8, 5 writes families 5 and 8 and stops.
    for (MarriageLink m = r.first_marriage; m != 0 && seen.insert(m).second;) {
      Line(out, "1 FAMS " + Pointer('F', m));
      const MarriageRecord marriage = reader.ReadMarriage(m);
      // A marriage lies on two chains, one for each partner, and the walk must stay on this
      // person's.
      m = marriage.husband == rin ? marriage.husband_next : marriage.wife_next;
    }
  }
  const std::uint32_t marriages = 65536;
  // The counter is wider than 16 bits so that it can reach 65536 and end the loop.
  for (std::uint32_t link = 1; link < marriages; ++link) {
    const MarriageRecord m = reader.ReadMarriage(static_cast<MarriageLink>(link));
    if (m.husband == 0 && m.wife == 0 && m.first_child == 0) continue;
    Line(out, "0 " + Pointer('F', link) + " FAM");
    if (m.husband != 0) Line(out, "1 HUSB " + Pointer('I', m.husband));
    if (m.wife != 0) Line(out, "1 WIFE " + Pointer('I', m.wife));
    std::set<Rin> seen;
    // The children hang on one chain through next_sibling, guarded against rings like the
    // marriages above.
    for (Rin child = m.first_child; child != 0 && seen.insert(child).second;
         child = reader.ReadIndividual(child).next_sibling) {
      Line(out, "1 CHIL " + Pointer('I', child));
    }
  }
  Line(out, "0 TRLR");
  return out;
}

}  // namespace kinfold::testing
