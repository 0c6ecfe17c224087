// Writes the GEDCOM export of a PAF DataSet: make_gedcom_export DIR OUT.GED
#include <cstdio>

#include "host/files.h"
#include "support/gedcom_export.h"

// Opens the data set with PafFiles::kAll and hands the export text to ReplaceFile; a wrong
// argument count returns 2, a failed open or write prints the error and returns 1, and success
// returns 0.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_gedcom_export DIR OUT.GED\n");
    return 2;
  }
  kinfold::Result<kinfold::PafReader> reader =
      kinfold::PafReader::Open(argv[1], kinfold::PafFiles::kAll);
  if (!reader) {
    std::fprintf(stderr, "make_gedcom_export: %s\n", reader.error().Describe().c_str());
    return 1;
  }
  if (kinfold::Status s = kinfold::ReplaceFile(argv[2], kinfold::testing::ExportGedcom(*reader));
      !s) {
    std::fprintf(stderr, "make_gedcom_export: %s\n", s.error().Describe().c_str());
    return 1;
  }
  return 0;
}
