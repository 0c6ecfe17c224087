#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/tafel_document.h"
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
};

// The Rins still to visit in a family walk, in the order appended. Position 0
// stands for the start individual, which is never stored; record k (from 1) is
// the k-th Rin appended. The work file holds the records as 2-byte
// little-endian numbers.
class PersonQueue {
 public:
  void Append(Rin rin) { rins_.push_back(rin); }
  std::uint32_t Length() const { return static_cast<std::uint32_t>(rins_.size()); }
  Rin At(std::uint32_t position) const { return rins_[position - 1]; }
  std::string FileBytes() const;

 private:
  std::vector<Rin> rins_;
};

// The walks over an open reader, filling the table. They read only the
// reader, so they also serve the fuzz target.
void WalkComplete(const PafReader& reader, SurnameTable& table, const ProgressSink& progress);
void WalkAncestors(const PafReader& reader, Rin start, SurnameTable& table, PersonQueue& queue,
                   const ProgressSink& progress);
void WalkDescendants(const PafReader& reader, Rin start, SurnameTable& table, PersonQueue& queue,
                     const ProgressSink& progress);

// The generation runs. data_set is the DataSet directory (with or without its
// closing separator). Each run empties the not-added list and refills it and
// adds its lines among the data lines already there; the caller recounts the
// count line. When a file of the DataSet cannot be opened, the document is
// left as it was and the error names the file.
Status GenerateComplete(std::string_view data_set, TafelDocument& doc, const ProgressSink& progress,
                        const WorkFiles& work = {});
Status GenerateAncestors(std::string_view data_set, Rin start, TafelDocument& doc,
                         const ProgressSink& progress, const WorkFiles& work = {});
Status GenerateDescendants(std::string_view data_set, Rin start, TafelDocument& doc,
                           const ProgressSink& progress, const WorkFiles& work = {});

// Deletes Tafel.Idx, DEC.DAT and EOL.DAT, each when present.
Status RemoveWorkFiles(const WorkFiles& work = {});

}  // namespace kinfold
