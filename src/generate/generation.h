#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/tafel_document.h"
#include "family/family_database.h"
#include "generate/progress_sink.h"
#include "generate/surname_table.h"
#include "host/error.h"
#include "paf/paf_reader.h"

namespace kinfold {

inline constexpr std::string_view kTableFileName = "Tafel.Idx";
inline constexpr std::string_view kDescendantQueueFileName = "DEC.DAT";
inline constexpr std::string_view kAncestorQueueFileName = "EOL.DAT";

// Where a run keeps its work files; "" is the current directory. Nothing
// reads them: a run that keeps none (tafel) writes and deletes no file, and a
// run that keeps them goes on when one cannot be written or deleted.
struct WorkFiles {
  std::string directory;
  bool kept = true;
  // A GEDCOM DataSet may be mapped rather than copied while it is read; a
  // file another program cuts short meanwhile then fails the run as
  // "FILE changed while it was read" (a copy would have been read whole).
  bool map_data_set = false;
};

// The individuals still to visit in a family walk, in the order appended.
// Position 0 stands for the start individual, which is never stored; record k
// (from 1) is the k-th individual appended. The work file of a PAF walk holds
// the records as 2-byte little-endian Rins.
class PersonQueue {
 public:
  void Append(PersonId person) { people_.push_back(person); }
  std::uint32_t Length() const { return static_cast<std::uint32_t>(people_.size()); }
  PersonId At(std::uint32_t position) const { return people_[position - 1]; }
  std::string FileBytes() const;

 private:
  std::vector<PersonId> people_;
};

// The walks over an open database, filling the table. They read only the
// database, so they also serve the fuzz targets.
void WalkComplete(const FamilyDatabase& db, SurnameTable& table, const ProgressSink& progress);
void WalkAncestors(const FamilyDatabase& db, PersonId start, SurnameTable& table,
                   PersonQueue& queue, const ProgressSink& progress);
void WalkDescendants(const FamilyDatabase& db, PersonId start, SurnameTable& table,
                     PersonQueue& queue, const ProgressSink& progress);

// The generation runs. data_set is the DataSet: a PAF directory (with or
// without its closing separator) or a GEDCOM file. start is the number of the
// start individual (a Rin for PAF). Each run empties the not-added list and
// refills it and adds its lines among the data lines already there; the
// caller recounts the count line. When a file of the DataSet cannot be
// opened, the document is left as it was and the error names the file. A
// GEDCOM run keeps no work files.
// counts, when given, receives what the run did.
Status GenerateComplete(std::string_view data_set, TafelDocument& doc, const ProgressSink& progress,
                        const WorkFiles& work = {}, GenerationCounts* counts = nullptr);
Status GenerateAncestors(std::string_view data_set, std::uint32_t start, TafelDocument& doc,
                         const ProgressSink& progress, const WorkFiles& work = {},
                         GenerationCounts* counts = nullptr);
Status GenerateDescendants(std::string_view data_set, std::uint32_t start, TafelDocument& doc,
                           const ProgressSink& progress, const WorkFiles& work = {},
                           GenerationCounts* counts = nullptr);

enum class GenerationKind { kComplete, kAncestors, kDescendants };

// The run of `kind`; the complete run has no start individual and ignores
// start.
Status Generate(GenerationKind kind, std::string_view data_set, std::uint32_t start,
                TafelDocument& doc, const ProgressSink& progress, const WorkFiles& work = {},
                GenerationCounts* counts = nullptr);

// Deletes Tafel.Idx, DEC.DAT and EOL.DAT, each when present.
Status RemoveWorkFiles(const WorkFiles& work = {});

}  // namespace kinfold
