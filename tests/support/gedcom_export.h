#pragma once

#include <string>

#include "paf/paf_reader.h"

namespace kinfold::testing {

// The GEDCOM 5.5.1 export of a PAF database, in UTF-8 with LF line ends:
// every individual record after slot 0 as @I<Rin>@ with its name, sex,
// birth date and place, its parents' family and its own families (each
// marriage chain followed in the role the individual has in the marriage),
// and every marriage as @F<link>@ with its husband, wife and sibling chain.
// Chains that loop are cut where they come back.
std::string ExportGedcom(const PafReader& reader);

}  // namespace kinfold::testing
