#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "paf/paf_reader.h"

namespace kinfold {

// What the person selection dialog shows after the record number text
// changes, one member per field.
struct PersonFields {
  std::string record_text;  // the record number box: "1" after a number above 65536
  std::string surname;
  std::string first_name;
  std::string middle1_name;
  std::string middle2_name;  // the third given name and everything after it
  std::string birth_date;
  std::string birth_place;  // place levels 1-4
  std::string father;
  std::string mother;
  std::array<std::string, 3> spouses;
};

// The numeric value of a record number text: the digits it begins with after
// any leading blanks, 0 when there are none; values too large for 32 bits
// stay above 65536.
std::uint32_t RecordNumberValue(std::string_view text);

// The Rin a record number text stands for: its value modulo 65536, and 1 for
// a value above 65536.
Rin RinFromRecordText(std::string_view text);

// "JOHN HENRY SMITH-412": given names, one space, surname, "-" and the Rin.
std::string RelativeLine(const PersonSummary& relative, Rin rin);

// The reader the person selection dialog keeps open while it is up: nothing
// when the DataSet has no INDIV2.DAT (the fields then stay blank), an error
// when it has one but another file cannot be read.
Result<std::optional<PafReader>> OpenPersonReader(std::string_view data_set);

// Looks up the individual a record number text names and builds the texts of
// the dialog's fields. reader is null when the DataSet has no INDIV2.DAT: the
// fields are then blank.
PersonFields LookUpPerson(const PafReader* reader, std::string_view text);

}  // namespace kinfold
