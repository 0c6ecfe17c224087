#include "generate/generation.h"

#include <algorithm>
#include <array>
#include <utility>

#include "family/person_lookup.h"
#include "generate/family_source.h"
#include "host/files.h"

namespace kinfold {
namespace {

// Enters rows for the individuals of one walk: the surname, the birth year and
// place levels 2-4. Looks up the table number of each surname key once; a
// place is the individual's own when the database reads places by
// individual, else its text's number in the table.
class Enterer {
 public:
  Enterer(const FamilyDatabase& db, SurnameTable& table)
      : db_(db),
        table_(table),
        surname_ids_(db.SurnameKeyLimit(), kUnknown),
        by_ref_(db.BirthPlaceRef(0) != kPlaceText) {
    table.ReserveSurnames(db.SurnameKeyLimit());
    if (by_ref_) {
      table.ReadPlacesWith(
          [&db](std::uint32_t place, std::string& out) { db.AppendPlaceOfRef(place, out); });
    }
  }

  // The row of an individual whose facts these are comes soon.
  void Soon(const WalkFacts& facts) const {
    if (facts.surname_key < surname_ids_.size() && surname_ids_[facts.surname_key] != kUnknown) {
      table_.RowSoon(surname_ids_[facts.surname_key]);
    }
  }

  // In a family walk the row goes in even when the surname is empty.
  void Enter(PersonId person) { Enter(person, db_.ReadFacts(person)); }

  void Enter(PersonId person, const WalkFacts& facts) {
    std::uint32_t& id = Slot(surname_ids_, facts.surname_key);
    if (id == kUnknown) id = table_.SurnameId(db_.SurnameText(facts.surname_key));
    std::uint32_t place_id;
    if (by_ref_) {
      place_id = db_.BirthPlaceRef(person);
    } else {
      place_.clear();
      db_.AppendBirthPlace(person, 2, place_);
      place_id = table_.PlaceId(place_);
    }
    table_.AddTableRow(id, facts.birth_year, place_id);
  }

 private:
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

  // The table's number for a database key, kUnknown until it is looked up.
  std::uint32_t& Slot(std::vector<std::uint32_t>& ids, std::uint32_t key) {
    if (key < ids.size()) return ids[key];
    // A key the database did not announce (or none) is looked up each time.
    spare_id_ = kUnknown;
    return spare_id_;
  }

  const FamilyDatabase& db_;
  SurnameTable& table_;
  std::vector<std::uint32_t> surname_ids_;  // by surname key
  bool by_ref_;                             // the rows keep the database's place numbers
  std::uint32_t spare_id_ = kUnknown;
  std::string place_;
};

// Marks of the ids or positions a walk has met, sized by the database.
class Marks {
 public:
  explicit Marks(std::uint32_t limit) : marks_(limit) {}
  // Marks the value; false when it was marked before. Values the database
  // did not announce count as marked, so nothing past the limit is walked.
  bool Mark(std::uint32_t value) {
    if (value >= marks_.size() || marks_[value]) return false;
    marks_[value] = true;
    return true;
  }

 private:
  std::vector<bool> marks_;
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

// The work files of a run: a GEDCOM run keeps none.
WorkFiles KeptFor(std::string_view data_set, const WorkFiles& work) {
  WorkFiles kept = work;
  if (IsGedcomDataSet(data_set)) kept.kept = false;
  return kept;
}

// Makes the lines of a walk's table and puts them into the document, with
// the database still open for the places it reads late; a database that
// changed meanwhile changes nothing.
Status AddLines(const FamilyDatabase& db, std::string_view data_set, const SurnameTable& table,
                const ProgressSink& progress, TafelDocument& doc, bool blank_surname_not_added,
                GenerationCounts* counts) {
  AssembledLines out = AssembleGroups(table, progress, blank_surname_not_added);
  if (db.Changed()) {
    return Error{"", std::string(data_set), std::string(data_set) + " changed while it was read"};
  }
  doc.ClearNotAdded();
  GenerationCounts done{.lines = out.lines.size(), .not_added = out.not_added.size()};
  done.added = doc.AddLinesNotPresent(std::move(out.lines));
  doc.AddNotAddedEntries(std::move(out.not_added));
  if (counts) *counts = done;
  return {};
}

// The common frame of the family walks: the old queue file goes first, the
// document changes only once the DataSet has been read.
template <typename Walk>
Status RunFamilyWalk(std::string_view data_set, std::uint32_t start, TafelDocument& doc,
                     const ProgressSink& progress, const WorkFiles& work,
                     std::string_view queue_name, Walk walk, GenerationCounts* counts) {
  const WorkFiles kept = KeptFor(data_set, work);
  RemoveWorkFile(kept, queue_name);
  RemoveWorkFile(kept, kTableFileName);
  SurnameTable table;
  PersonQueue queue;
  {
    Result<std::unique_ptr<FamilyDatabase>> db =
        OpenFamilyDatabase(data_set, PafFiles::kAll, /*for_display=*/false, work.map_data_set);
    if (!db) return db.error();
    const PersonId person = (*db)->FindPerson(start);
    // A number that names no one generates nothing: said so rather than
    // taken for an empty family.
    if (person == 0) return Error{"", "", NoPersonMessage(std::to_string(start))};
    walk(**db, person, table, queue, progress);
    WriteWorkFile(kept, queue_name, queue.FileBytes());
    return AddLines(**db, data_set, table, progress, doc, /*blank_surname_not_added=*/false,
                    counts);
  }
}

}  // namespace

std::string PersonQueue::FileBytes() const {
  std::string bytes(people_.size() * 2, '\0');
  for (std::size_t k = 0; k < people_.size(); ++k) {
    bytes[2 * k] = static_cast<char>(people_[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>((people_[k] >> 8) & 0xFF);
  }
  return bytes;
}

void WalkComplete(const FamilyDatabase& db, SurnameTable& table, const ProgressSink& progress) {
  const std::uint32_t count = db.CompleteCount();
  Enterer enterer(db, table);
  // The facts are read some individuals ahead, and what their rows change
  // asked for from memory meanwhile: the surnames of a large database are
  // more than the nearest caches hold.
  constexpr std::uint32_t kAhead = 8;
  std::array<std::pair<PersonId, WalkFacts>, kAhead> ahead;
  const auto read = [&](std::uint32_t index) {
    auto& [person, facts] = ahead[index % kAhead];
    person = db.CompletePerson(index);
    facts = db.ReadFacts(person);
    enterer.Soon(facts);
  };
  for (std::uint32_t index = 0; index < std::min(kAhead, count); ++index) read(index);
  for (std::uint32_t p = 1; p <= count; ++p) {
    SendProgress(progress, "Reading Record", p);
    const auto [person, facts] = ahead[(p - 1) % kAhead];
    if (p - 1 + kAhead < count) read(p - 1 + kAhead);
    if (!db.HasSurname(facts.surname_key)) continue;
    enterer.Enter(person, facts);
  }
}

void WalkAncestors(const FamilyDatabase& db, PersonId start, SurnameTable& table,
                   PersonQueue& queue, const ProgressSink& progress) {
  // Each individual is queued at most once, the start individual counting as
  // queued, so a link cycle or pedigree collapse costs no more than the
  // distinct individuals reached.
  Marks queued(db.PersonLimit());
  queued.Mark(start);
  Enterer enterer(db, table);
  PersonId current = start;
  for (std::uint32_t q = 0; q <= queue.Length(); ++q) {
    SendProgress(progress, "Processing Record", q);
    if (q != 0) current = queue.At(q);
    const WalkFacts facts = db.ReadFacts(current);
    enterer.Enter(current, facts);
    if (facts.parents == 0) continue;
    for (PersonId parent : {db.Husband(facts.parents), db.Wife(facts.parents)}) {
      if (parent != 0 && queued.Mark(parent)) queue.Append(parent);
    }
  }
}

void WalkDescendants(const FamilyDatabase& db, PersonId start, SurnameTable& table,
                     PersonQueue& queue, const ProgressSink& progress) {
  Marks queued(db.PersonLimit());
  // Child positions met in any list of this walk. The list from a position on
  // is fixed by the database, so a list that reaches a position met before can
  // only meet children already queued: it stops there. This also ends a list
  // that comes back to itself.
  Marks met_child(db.ChildPositionLimit());
  // Family positions walked as a husband and as a wife. In a sound database
  // each list is walked by one individual, so this only stops lists that loop
  // or that damaged links make several people share.
  Marks walked_as_husband(db.FamilyPositionLimit());
  Marks walked_as_wife(db.FamilyPositionLimit());
  queued.Mark(start);
  Enterer enterer(db, table);
  PersonId current = start;
  for (std::uint32_t q = 0; q <= queue.Length(); ++q) {
    SendProgress(progress, "Processing Record", q);
    if (q != 0) current = queue.At(q);
    const WalkFacts facts = db.ReadFacts(current);
    enterer.Enter(current, facts);
    ListPosition p = facts.first_family;
    while (p != 0) {
      const FamilyId family = db.FamilyAt(p);
      if (facts.sex == Sex::kFemale) {
        if (!walked_as_wife.Mark(p)) break;
        if (const PersonId husband = db.Husband(family); husband != 0) enterer.Enter(husband);
        p = db.NextFamily(p, Sex::kFemale);
      } else if (facts.sex == Sex::kMale) {
        if (!walked_as_husband.Mark(p)) break;
        if (const PersonId wife = db.Wife(family); wife != 0) enterer.Enter(wife);
        p = db.NextFamily(p, Sex::kMale);
      } else {
        // Unknown sex: no spouse, and only the first family is used.
        p = 0;
      }
      for (ListPosition c = db.FirstChild(family); c != 0 && met_child.Mark(c);
           c = db.NextChild(c)) {
        const PersonId child = db.ChildAt(c);
        if (child != 0 && queued.Mark(child)) queue.Append(child);
      }
    }
  }
}

Status GenerateComplete(std::string_view data_set, TafelDocument& doc, const ProgressSink& progress,
                        const WorkFiles& work, GenerationCounts* counts) {
  RemoveWorkFile(KeptFor(data_set, work), kTableFileName);
  SurnameTable table;
  Result<std::unique_ptr<FamilyDatabase>> db = OpenFamilyDatabase(
      data_set, PafFiles::kIndividualsAndNames, /*for_display=*/false, work.map_data_set);
  if (!db) return db.error();
  WalkComplete(**db, table, progress);
  return AddLines(**db, data_set, table, progress, doc, /*blank_surname_not_added=*/true, counts);
}

Status GenerateAncestors(std::string_view data_set, std::uint32_t start, TafelDocument& doc,
                         const ProgressSink& progress, const WorkFiles& work,
                         GenerationCounts* counts) {
  return RunFamilyWalk(data_set, start, doc, progress, work, kAncestorQueueFileName, WalkAncestors,
                       counts);
}

Status GenerateDescendants(std::string_view data_set, std::uint32_t start, TafelDocument& doc,
                           const ProgressSink& progress, const WorkFiles& work,
                           GenerationCounts* counts) {
  return RunFamilyWalk(data_set, start, doc, progress, work, kDescendantQueueFileName,
                       WalkDescendants, counts);
}

Status RemoveWorkFiles(const WorkFiles& work) {
  for (std::string_view name : {kTableFileName, kDescendantQueueFileName, kAncestorQueueFileName}) {
    if (Status s = RemoveFile(WorkPath(work, name)); !s) return s;
  }
  return {};
}

Status Generate(GenerationKind kind, std::string_view data_set, std::uint32_t start,
                TafelDocument& doc, const ProgressSink& progress, const WorkFiles& work,
                GenerationCounts* counts) {
  switch (kind) {
    case GenerationKind::kAncestors:
      return GenerateAncestors(data_set, start, doc, progress, work, counts);
    case GenerationKind::kDescendants:
      return GenerateDescendants(data_set, start, doc, progress, work, counts);
    case GenerationKind::kComplete:
      break;
  }
  return GenerateComplete(data_set, doc, progress, work, counts);
}

}  // namespace kinfold
