#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "family/family_database.h"

namespace kinfold {

// What the person selection dialog shows after the record number text
// changes, one member per field.
struct PersonFields {
  std::string record_text;  // the record number box: "1" after a Rin above 65536
  std::string surname;
  std::string first_name;
  std::string middle1_name;
  std::string middle2_name;  // the third given name and everything after it
  std::string birth_date;
  std::string birth_place;  // place levels 1-4
  std::string father;
  std::string mother;
  std::array<std::string, 3> spouses;
  // The numbers of the relatives shown, to follow them; 0 for none.
  std::uint32_t father_number = 0;
  std::uint32_t mother_number = 0;
  std::array<std::uint32_t, 3> spouse_numbers{};
  // "No person has record number N." when the text gives a number that names
  // no individual; empty otherwise.
  std::string message;
};

// What a failed lookup says: "No person has record number N.".
std::string NoPersonMessage(std::string_view number);

// The numeric value of a record number text: the digits it begins with after
// any leading blanks, 0 when there are none; values too large for 32 bits
// stay above 65536.
std::uint32_t RecordNumberValue(std::string_view text);

// The Rin a record number text stands for: its value modulo 65536, and 1 for
// a value above 65536.
std::uint16_t RinFromRecordText(std::string_view text);

// The number a record number text stands for under a database's rule: the
// Rin, or for wide numbers the value itself, nothing when it has no 32-bit
// value other than 0.
std::uint32_t NumberFromRecordText(std::string_view text, NumberRule rule);

// "JOHN HENRY SMITH-412": given names, one space, surname, "-" and the number.
std::string RelativeLine(std::string_view given_names, std::string_view surname,
                         std::uint32_t number);

// Looks up the individual a record number text names and builds the texts of
// the dialog's fields. database is null when the DataSet has nothing to read:
// the fields are then blank, as they are for a number with no individual.
PersonFields LookUpPerson(const FamilyDatabase* database, std::string_view text);

}  // namespace kinfold
