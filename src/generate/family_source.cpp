/*
 * Picks the reader by the kind of DataSet and returns it behind the common FamilyDatabase
 * interface, passing on a failed open's error unchanged; the person selection's opener goes
 * through the same path.
 */
#include "generate/family_source.h"

#include <utility>

#include "gedcom/gedcom_reader.h"
#include "host/files.h"

namespace kinfold {

Result<std::unique_ptr<FamilyDatabase>> OpenFamilyDatabase(std::string_view data_set,
                                                           PafFiles paf_files, bool for_display,
                                                           bool may_map) {
  if (IsGedcomDataSet(data_set)) {
    // for_display outranks paf_files: kIndividualsAndNames with it set still gives kDisplay, while
    // kAll without it gives kFamilies.
    const GedcomTexts texts = for_display ? GedcomTexts::kDisplay
                              : paf_files == PafFiles::kIndividualsAndNames
                                  ? GedcomTexts::kIndividuals
                                  : GedcomTexts::kFamilies;
    Result<GedcomReader> reader = GedcomReader::Open(data_set, texts, may_map);
    if (!reader) return reader.error();
    return std::unique_ptr<FamilyDatabase>(
        std::make_unique<GedcomReader>(std::move(reader).value()));
  }
  // for_display and may_map have no effect on a PAF directory.
  Result<PafReader> reader = PafReader::Open(data_set, paf_files);
  if (!reader) return reader.error();
  return std::unique_ptr<FamilyDatabase>(std::make_unique<PafReader>(std::move(reader).value()));
}

Result<std::unique_ptr<FamilyDatabase>> OpenPersonReader(std::string_view data_set) {
  if (!IsGedcomDataSet(data_set) && !FileExists(JoinPath(data_set, kIndividualFileName))) {
    // This is a success holding a null pointer, so a caller must test the pointer as well as the
    // Result.
    return std::unique_ptr<FamilyDatabase>();
  }
  return OpenFamilyDatabase(data_set, PafFiles::kAll, /*for_display=*/true);
}

}  // namespace kinfold
