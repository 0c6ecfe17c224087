#include "generate/generation.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>

#include "host/files.h"

namespace kinfold {
namespace {

constexpr std::size_t kRinCount = 65536;

// Enters rows for the individuals of one walk. Builds what LoadPerson with
// place levels 2-4 gives, without the given names the table does not use, and
// looks up each surname record's table number once.
class Enterer {
 public:
  Enterer(const PafReader& reader, SurnameTable& table)
      : reader_(reader),
        table_(table),
        surname_ids_(std::min<std::size_t>(reader.NameCount() + 1, kRinCount), kUnknown) {
    // Room for every individual of the file and as many spouse entries, so
    // the rows are seldom moved while the walk grows the table.
    table.Reserve(
        std::min<std::size_t>(2 * kRinCount, 2 * std::size_t{reader.IndividualCount()} + 16));
  }

  // In a family walk the row goes in even when the surname is empty.
  void Enter(Rin rin) { Enter(reader_.ReadIndividual(rin)); }

  void Enter(const IndividualRecord& record) {
    // Every link past the end of NAME2.DAT reads the empty text: they share
    // the last slot.
    std::uint32_t& id =
        surname_ids_[std::min<std::size_t>(record.surname, surname_ids_.size() - 1)];
    if (id == kUnknown) id = table_.SurnameId(reader_.ReadNameText(record.surname));
    place_.clear();
    reader_.AppendPlaceText(record, 2, place_);
    table_.AddTableRow(id, DecodeBirthYear(record.birth_date), place_);
  }

 private:
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
  const PafReader& reader_;
  SurnameTable& table_;
  std::vector<std::uint32_t> surname_ids_;  // by name link
  std::string place_;
};

std::string WorkPath(const WorkFiles& work, std::string_view name) {
  return JoinPath(work.directory, name);
}

// A work file that cannot be deleted or written is no concern of the run:
// nothing reads it, so its failure is dropped.
void RemoveWorkFile(const WorkFiles& work, std::string_view name) {
  if (work.kept) (void)RemoveFile(WorkPath(work, name));
}

void WriteWorkFile(const WorkFiles& work, std::string_view name, std::string_view bytes) {
  if (work.kept) (void)ReplaceFile(WorkPath(work, name), bytes);
}

// The common frame of the family walks: the old queue file goes first, the
// document changes only once the DataSet has been read.
template <typename Walk>
Status RunFamilyWalk(std::string_view data_set, Rin start, TafelDocument& doc,
                     const ProgressSink& progress, const WorkFiles& work,
                     std::string_view queue_name, Walk walk) {
  RemoveWorkFile(work, queue_name);
  RemoveWorkFile(work, kTableFileName);
  SurnameTable table;
  PersonQueue queue;
  {
    Result<PafReader> reader = PafReader::Open(data_set, PafFiles::kAll);
    if (!reader) return reader.error();
    walk(*reader, start, table, queue, progress);
  }
  WriteWorkFile(work, queue_name, queue.FileBytes());
  doc.ClearNotAdded();
  AssembleTafelLines(table, progress, doc, /*blank_surname_not_added=*/false);
  return {};
}

}  // namespace

std::string PersonQueue::FileBytes() const {
  std::string bytes(rins_.size() * 2, '\0');
  for (std::size_t k = 0; k < rins_.size(); ++k) {
    bytes[2 * k] = static_cast<char>(rins_[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>(rins_[k] >> 8);
  }
  return bytes;
}

void WalkComplete(const PafReader& reader, SurnameTable& table, const ProgressSink& progress) {
  const std::uint32_t count = reader.IndividualCount();
  Enterer enterer(reader, table);
  for (std::uint32_t p = 1; p <= count; ++p) {
    SendProgress(progress, "Reading Record", p);
    const IndividualRecord record = reader.ReadIndividualSlot(p - 1);
    if (record.surname == 0) continue;
    const std::string_view surname = reader.ReadNameText(record.surname);
    if (surname.empty()) continue;
    enterer.Enter(record);
  }
}

void WalkAncestors(const PafReader& reader, Rin start, SurnameTable& table, PersonQueue& queue,
                   const ProgressSink& progress) {
  // Each Rin is queued at most once, the start individual counting as queued,
  // so a link cycle or pedigree collapse costs no more than the distinct
  // individuals reached.
  auto queued = std::make_unique<std::bitset<kRinCount>>();
  queued->set(start);
  Enterer enterer(reader, table);
  Rin current = start;
  for (std::uint32_t q = 0; q <= queue.Length(); ++q) {
    SendProgress(progress, "Processing Record", q);
    if (q != 0) current = queue.At(q);
    const IndividualRecord record = reader.ReadIndividual(current);
    enterer.Enter(record);
    if (record.parents_marriage == 0) continue;
    const MarriageRecord parents = reader.ReadMarriage(record.parents_marriage);
    for (Rin parent : {parents.husband, parents.wife}) {
      if (parent != 0 && !queued->test(parent)) {
        queued->set(parent);
        queue.Append(parent);
      }
    }
  }
}

void WalkDescendants(const PafReader& reader, Rin start, SurnameTable& table, PersonQueue& queue,
                     const ProgressSink& progress) {
  auto queued = std::make_unique<std::bitset<kRinCount>>();
  // Children met in any sibling chain of this walk. The chain from a child on
  // is fixed by the file, so a chain that reaches a child met before can only
  // meet children already queued: it stops there. This also ends a chain that
  // comes back to itself.
  auto met_as_child = std::make_unique<std::bitset<kRinCount>>();
  // Marriages walked from the husband's side and from the wife's side. In a
  // sound database only that husband or wife walks a chain, so this only
  // stops chains that loop or that damaged links make several people share.
  auto walked_as_husband = std::make_unique<std::bitset<kRinCount>>();
  auto walked_as_wife = std::make_unique<std::bitset<kRinCount>>();
  queued->set(start);
  Enterer enterer(reader, table);
  Rin current = start;
  for (std::uint32_t q = 0; q <= queue.Length(); ++q) {
    SendProgress(progress, "Processing Record", q);
    if (q != 0) current = queue.At(q);
    const IndividualRecord record = reader.ReadIndividual(current);
    enterer.Enter(record);
    const std::uint8_t sex = record.sex;
    MarriageLink m = record.first_marriage;
    while (m != 0) {
      const MarriageRecord marriage = reader.ReadMarriage(m);
      if (sex == 'F') {
        if (walked_as_wife->test(m)) break;
        walked_as_wife->set(m);
        if (marriage.husband != 0) enterer.Enter(marriage.husband);
        m = marriage.wife_next;
      } else if (sex == 'M') {
        if (walked_as_husband->test(m)) break;
        walked_as_husband->set(m);
        if (marriage.wife != 0) enterer.Enter(marriage.wife);
        m = marriage.husband_next;
      } else {
        // Unknown sex: no spouse, and only the first marriage is used.
        m = 0;
      }
      for (Rin child = marriage.first_child; child != 0 && !met_as_child->test(child);) {
        met_as_child->set(child);
        if (!queued->test(child)) {
          queued->set(child);
          queue.Append(child);
        }
        child = reader.ReadIndividual(child).next_sibling;
      }
    }
  }
}

Status GenerateComplete(std::string_view data_set, TafelDocument& doc, const ProgressSink& progress,
                        const WorkFiles& work) {
  RemoveWorkFile(work, kTableFileName);
  SurnameTable table;
  {
    Result<PafReader> reader = PafReader::Open(data_set, PafFiles::kIndividualsAndNames);
    if (!reader) return reader.error();
    WalkComplete(*reader, table, progress);
  }
  doc.ClearNotAdded();
  AssembleTafelLines(table, progress, doc, /*blank_surname_not_added=*/true);
  return {};
}

Status GenerateAncestors(std::string_view data_set, Rin start, TafelDocument& doc,
                         const ProgressSink& progress, const WorkFiles& work) {
  return RunFamilyWalk(data_set, start, doc, progress, work, kAncestorQueueFileName, WalkAncestors);
}

Status GenerateDescendants(std::string_view data_set, Rin start, TafelDocument& doc,
                           const ProgressSink& progress, const WorkFiles& work) {
  return RunFamilyWalk(data_set, start, doc, progress, work, kDescendantQueueFileName,
                       WalkDescendants);
}

Status RemoveWorkFiles(const WorkFiles& work) {
  for (std::string_view name : {kTableFileName, kDescendantQueueFileName, kAncestorQueueFileName}) {
    if (Status s = RemoveFile(WorkPath(work, name)); !s) return s;
  }
  return {};
}

}  // namespace kinfold
