#pragma once

#include <memory>
#include <string_view>

#include "family/family_database.h"
#include "host/error.h"
#include "paf/paf_reader.h"

namespace kinfold {

// Opens the family database of a DataSet: a GEDCOM file, or a PAF directory
// of which paf_files are read. A GEDCOM reader reads as much as paf_files
// say, and keeps the texts the person selection shows only when for_display.
// may_map lets a run map a GEDCOM file instead of copying it (see
// GedcomReader::Open). Fails naming the file that cannot be read or is not a
// family file.
Result<std::unique_ptr<FamilyDatabase>> OpenFamilyDatabase(std::string_view data_set,
                                                           PafFiles paf_files,
                                                           bool for_display = false,
                                                           bool may_map = false);

// The database the person selection dialog keeps open while it is up: none
// when a PAF DataSet has no INDIV2.DAT (the fields then stay blank), an error
// when it has one but another file cannot be read, or when a GEDCOM file
// cannot be read.
Result<std::unique_ptr<FamilyDatabase>> OpenPersonReader(std::string_view data_set);

}  // namespace kinfold
