#include "gedcom/gedcom_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "gedcom/gedcom_date.h"
#include "gedcom/gedcom_place.h"
#include "host/files.h"

namespace kinfold {
namespace {

constexpr std::uint32_t kFamilyBit = 0x80000000u;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The xref inside "@...@", or nothing when the value is no pointer.
std::optional<std::string_view> PointerXref(std::string_view value) {
  value = Trim(value);
  if (value.size() < 3 || value.front() != '@' || value.back() != '@') return std::nullopt;
  return value.substr(1, value.size() - 2);
}

// The number of an xref made of letters then digits; 0 when it has none.
std::uint32_t XrefNumber(std::string_view xref) {
  std::size_t i = 0;
  while (i < xref.size() &&
         ((xref[i] >= 'A' && xref[i] <= 'Z') || (xref[i] >= 'a' && xref[i] <= 'z')))
    ++i;
  if (i == xref.size()) return 0;
  std::uint64_t value = 0;
  for (; i < xref.size(); ++i) {
    if (xref[i] < '0' || xref[i] > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(xref[i] - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// The lines of a text ending at CR LF, LF or CR. The next CR and LF are
// remembered, so a file of one kind of line end is scanned once.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text), lf_(Find('\n')), cr_(Find('\r')) {}

  bool Next(std::string_view& line, std::size_t& offset) {
    if (pos_ >= text_.size()) return false;
    if (lf_ < pos_) lf_ = Find('\n');
    if (cr_ < pos_) cr_ = Find('\r');
    const std::size_t end = std::min(lf_, cr_);
    line = text_.substr(pos_, end - pos_);
    offset = pos_;
    pos_ = end + 1;
    if (end < text_.size() && text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
      ++pos_;
    return true;
  }

 private:
  std::size_t Find(char c) const {
    const void* hit = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data())
               : text_.size();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t lf_;  // the next LF at or after pos_, or past the end
  std::size_t cr_;
};

struct ParsedLine {
  int level = 0;
  std::string_view xref;  // without its "@"s
  std::string_view tag;
  std::string_view value;
  std::size_t value_offset = 0;  // within the line
};

// "level [@xref@] tag [value]" after any leading blanks; the value is
// everything after the one space that follows the tag.
std::optional<ParsedLine> ParseLine(std::string_view line) {
  ParsedLine p;
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    if (p.level < 1000) p.level = p.level * 10 + (line[i] - '0');
    ++i;
  }
  if (i == digits || i >= line.size() || line[i] != ' ') return std::nullopt;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '@') {
    const std::size_t close = line.find('@', i + 1);
    if (close == std::string_view::npos || close == i + 1) return std::nullopt;
    p.xref = line.substr(i + 1, close - i - 1);
    i = close + 1;
    if (i >= line.size() || line[i] != ' ') return std::nullopt;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  const std::size_t tag_start = i;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i == tag_start) return std::nullopt;
  p.tag = line.substr(tag_start, i - tag_start);
  if (i < line.size()) {
    p.value_offset = i + 1;
    p.value = line.substr(i + 1);
  } else {
    p.value_offset = line.size();
  }
  return p;
}

}  // namespace

// Reads the records into a reader in one pass over the lines; pointers wait
// as xref texts until every record is known.
class GedcomParser {
 public:
  explicit GedcomParser(GedcomReader& reader) : r_(reader), text_(reader.text_.bytes) {}

  void Run() {
    LineCursor lines(text_);
    std::string_view line;
    std::size_t offset;
    while (lines.Next(line, offset)) {
      const std::optional<ParsedLine> p = ParseLine(line);
      if (!p) continue;
      const std::uint32_t value_at = static_cast<std::uint32_t>(offset + p->value_offset);
      if (p->level == 0) {
        EndRecord();
        StartRecord(*p);
      } else if (kind_ == Kind::kIndividual) {
        IndividualLine(*p, value_at);
      } else if (kind_ == Kind::kFamily) {
        FamilyLine(*p);
      }
    }
    EndRecord();
    Resolve();
    Number();
  }

 private:
  enum class Kind { kOther, kIndividual, kFamily };
  enum class Event { kNone, kBirth, kChristening, kOther };
  enum class Field { kParents, kHusband, kWife };
  struct Pending {
    Field field;
    std::uint32_t index;  // of the person or family
    std::string_view xref;
  };
  struct PendingList {
    std::vector<std::uint32_t>* list;
    std::size_t index;
    std::string_view xref;
    bool family;
  };

  GedcomReader::Person& person() { return r_.people_.back(); }
  std::uint32_t PersonIndex() const { return static_cast<std::uint32_t>(r_.people_.size() - 1); }
  std::uint32_t FamilyIndex() const { return static_cast<std::uint32_t>(r_.families_.size() - 1); }
  GedcomReader::Family& family() { return r_.families_.back(); }

  void StartRecord(const ParsedLine& p) {
    kind_ = Kind::kOther;
    if (p.xref.empty() || (p.tag != "INDI" && p.tag != "FAM")) return;
    const bool is_family = p.tag == "FAM";
    const std::uint32_t id =
        static_cast<std::uint32_t>(is_family ? r_.families_.size() : r_.people_.size());
    if (id >= kFamilyBit) return;
    if (!xrefs_.emplace(p.xref, is_family ? (id | kFamilyBit) : id).second) return;
    if (is_family) {
      kind_ = Kind::kFamily;
      r_.families_.emplace_back();
      seen_husband_ = seen_wife_ = false;
      child_start_ = r_.child_lists_.size();
    } else {
      kind_ = Kind::kIndividual;
      r_.people_.emplace_back();
      person_xrefs_.push_back(p.xref);
      seen_name_ = seen_sex_ = seen_birth_ = seen_famc_ = false;
      birth_year_ = christening_year_ = 0;
      birth_date_ = christening_date_ = birth_place_ = christening_place_ = GedcomReader::kNone;
      families_start_ = r_.family_lists_.size();
    }
    event_ = Event::kNone;
  }

  void EndRecord() {
    if (kind_ == Kind::kIndividual) {
      GedcomReader::Person& who = person();
      who.birth_year = static_cast<std::int16_t>(birth_year_ ? birth_year_ : christening_year_);
      who.date = birth_year_ || !christening_year_ ? birth_date_ : christening_date_;
      who.place = birth_place_ != GedcomReader::kNone ? birth_place_ : christening_place_;
      if (r_.family_lists_.size() > families_start_) {
        who.families = static_cast<std::uint32_t>(families_start_);
        r_.family_lists_.push_back(GedcomReader::kNone);
      }
    } else if (kind_ == Kind::kFamily && r_.child_lists_.size() > child_start_) {
      family().children = static_cast<std::uint32_t>(child_start_);
      r_.child_lists_.push_back(GedcomReader::kNone);
    }
    kind_ = Kind::kOther;
  }

  void IndividualLine(const ParsedLine& p, std::uint32_t value_at) {
    GedcomReader::Person& who = person();
    if (p.level == 1) {
      event_ = Event::kOther;
      event_date_seen_ = event_place_seen_ = false;
      if (p.tag == "NAME" && !seen_name_) {
        seen_name_ = true;
        who.name = value_at;
        who.surname_key = SurnameKey(p.value);
      } else if (p.tag == "SEX" && !seen_sex_) {
        seen_sex_ = true;
        const char c = p.value.empty() ? ' ' : p.value.front();
        who.sex = c == 'M' || c == 'm'   ? Sex::kMale
                  : c == 'F' || c == 'f' ? Sex::kFemale
                                         : Sex::kUnknown;
      } else if (p.tag == "BIRT" && !seen_birth_) {
        seen_birth_ = true;
        event_ = Event::kBirth;
      } else if (p.tag == "CHR" || p.tag == "BAPM") {
        event_ = Event::kChristening;
      } else if (p.tag == "FAMC" && !seen_famc_) {
        seen_famc_ = true;
        if (auto xref = PointerXref(p.value))
          pending_.push_back({Field::kParents, PersonIndex(), *xref});
      } else if (p.tag == "FAMS") {
        if (auto xref = PointerXref(p.value)) {
          pending_lists_.push_back({&r_.family_lists_, r_.family_lists_.size(), *xref, true});
          r_.family_lists_.push_back(0);
        }
      }
      return;
    }
    if (p.level != 2 || (event_ != Event::kBirth && event_ != Event::kChristening)) return;
    if (p.tag == "DATE" && !event_date_seen_) {
      event_date_seen_ = true;
      const int year = GedcomBirthYear(p.value);
      if (event_ == Event::kBirth) {
        birth_year_ = year;
        birth_date_ = value_at;
      } else if (christening_year_ == 0 && year != 0) {
        christening_year_ = year;
        christening_date_ = value_at;
      }
    } else if (p.tag == "PLAC" && !event_place_seen_) {
      event_place_seen_ = true;
      if (Trim(p.value).empty()) return;
      if (event_ == Event::kBirth) {
        birth_place_ = value_at;
      } else if (christening_place_ == GedcomReader::kNone) {
        christening_place_ = value_at;
      }
    }
  }

  void FamilyLine(const ParsedLine& p) {
    if (p.level != 1) return;
    if (p.tag == "HUSB" && !seen_husband_) {
      seen_husband_ = true;
      if (auto xref = PointerXref(p.value))
        pending_.push_back({Field::kHusband, FamilyIndex(), *xref});
    } else if (p.tag == "WIFE" && !seen_wife_) {
      seen_wife_ = true;
      if (auto xref = PointerXref(p.value))
        pending_.push_back({Field::kWife, FamilyIndex(), *xref});
    } else if (p.tag == "CHIL") {
      if (auto xref = PointerXref(p.value)) {
        pending_lists_.push_back({&r_.child_lists_, r_.child_lists_.size(), *xref, false});
        r_.child_lists_.push_back(0);
      }
    }
  }

  std::uint32_t SurnameKey(std::string_view name_value) {
    std::string& name = scratch_;
    name.clear();
    AppendTafelText(name_value, r_.text_.charset, name);
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) return 0;
    const std::size_t end = name.find('/', slash + 1);
    std::string surname(Trim(std::string_view(name).substr(slash + 1, end - slash - 1)));
    if (surname.size() > kGedcomSurnameWidth) surname.resize(kGedcomSurnameWidth);
    if (surname.empty()) return 0;
    auto [it, added] =
        surname_keys_.emplace(surname, static_cast<std::uint32_t>(r_.surnames_.size()));
    if (added) r_.surnames_.push_back(std::move(surname));
    return it->second;
  }

  std::uint32_t Lookup(std::string_view xref, bool family) const {
    const auto it = xrefs_.find(xref);
    if (it == xrefs_.end() || ((it->second & kFamilyBit) != 0) != family) return 0;
    return it->second & ~kFamilyBit;
  }

  // The people and families are all known now: pointers become ids.
  void Resolve() {
    for (const Pending& p : pending_) {
      switch (p.field) {
        case Field::kParents:
          r_.people_[p.index].parents = Lookup(p.xref, true);
          break;
        case Field::kHusband:
          r_.families_[p.index].husband = Lookup(p.xref, false);
          break;
        case Field::kWife:
          r_.families_[p.index].wife = Lookup(p.xref, false);
          break;
      }
    }
    for (const PendingList& p : pending_lists_) (*p.list)[p.index] = Lookup(p.xref, p.family);
    pending_ = {};
    pending_lists_ = {};
  }

  void Number() {
    bool by_xref = true;
    bool all_equal_ids = true;
    for (std::size_t id = 1; id < r_.people_.size() && by_xref; ++id) {
      const std::uint32_t number = XrefNumber(person_xrefs_[id - 1]);
      if (number == 0 || !r_.ids_by_number_.emplace(number, id).second) by_xref = false;
      r_.people_[id].number = number;
      if (number != id) all_equal_ids = false;
    }
    if (!by_xref || all_equal_ids) {
      for (std::size_t id = 1; id < r_.people_.size(); ++id) {
        r_.people_[id].number = static_cast<std::uint32_t>(id);
      }
      r_.ids_by_number_ = {};
    }
    r_.numbered_by_xref_ = by_xref && !all_equal_ids;
  }

  GedcomReader& r_;
  std::string_view text_;
  std::unordered_map<std::string_view, std::uint32_t> xrefs_;
  std::unordered_map<std::string, std::uint32_t> surname_keys_;
  std::vector<std::string_view> person_xrefs_;
  std::vector<Pending> pending_;
  std::vector<PendingList> pending_lists_;
  std::string scratch_;

  Kind kind_ = Kind::kOther;
  Event event_ = Event::kNone;
  bool event_date_seen_ = false, event_place_seen_ = false;
  bool seen_name_ = false, seen_sex_ = false, seen_birth_ = false, seen_famc_ = false;
  bool seen_husband_ = false, seen_wife_ = false;
  int birth_year_ = 0, christening_year_ = 0;
  std::uint32_t birth_date_ = 0, christening_date_ = 0, birth_place_ = 0, christening_place_ = 0;
  std::size_t families_start_ = 0, child_start_ = 0;
};

std::optional<GedcomReader> GedcomReader::FromContents(std::string bytes) {
  GedcomReader reader;
  reader.text_ = PrepareGedcomText(std::move(bytes));
  // Offsets into the text are 32-bit.
  if (reader.text_.bytes.size() >= kNone) return std::nullopt;
  GedcomParser(reader).Run();
  if (reader.people_.size() < 2) return std::nullopt;
  return reader;
}

Result<GedcomReader> GedcomReader::Open(std::string_view path) {
  Result<std::string> bytes = ReadFile(path);
  if (!bytes) return bytes.error();
  if (bytes->empty()) return Error{"read", std::string(path), "the file is empty"};
  std::optional<GedcomReader> reader = FromContents(std::move(bytes).value());
  if (!reader) {
    return Error{"read", std::string(path), "not a GEDCOM file with individual records"};
  }
  return std::move(*reader);
}

std::string_view GedcomReader::ValueAt(std::uint32_t offset) const {
  if (offset == kNone) return {};
  const std::string_view text(text_.bytes);
  const std::size_t end = text.find_first_of("\r\n", offset);
  return text.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
}

std::uint32_t GedcomReader::PersonNumber(PersonId person) const {
  return person < people_.size() ? people_[person].number : 0;
}

PersonId GedcomReader::FindPerson(std::uint32_t number) const {
  if (numbered_by_xref_) {
    const auto it = ids_by_number_.find(number);
    return it == ids_by_number_.end() ? 0 : it->second;
  }
  return number < people_.size() ? number : 0;
}

WalkFacts GedcomReader::ReadFacts(PersonId person) const {
  if (person >= people_.size()) return {};
  const Person& p = people_[person];
  WalkFacts facts;
  facts.surname_key = p.surname_key;
  facts.birth_year = p.birth_year;
  facts.sex = p.sex;
  facts.parents = p.parents;
  // Someone of unknown sex has only the first family, which the walks and
  // the lookup read alike.
  facts.first_family = p.families;
  return facts;
}

std::string_view GedcomReader::SurnameText(std::uint32_t surname_key) const {
  return surname_key < surnames_.size() ? std::string_view(surnames_[surname_key])
                                        : std::string_view();
}

void GedcomReader::AppendBirthPlace(PersonId person, int first_level, std::string& out) const {
  if (person >= people_.size() || people_[person].place == kNone) return;
  std::string text;
  AppendTafelText(ValueAt(people_[person].place), text_.charset, text);
  const std::size_t start = out.size();
  AppendPlaceLevels(SplitPlace(text), first_level, out);
  if (out.size() - start > kGedcomPlaceWidth) out.resize(start + kGedcomPlaceWidth);
}

std::string GedcomReader::GivenNames(PersonId person) const {
  if (person >= people_.size()) return {};
  std::string name;
  AppendTafelText(ValueAt(people_[person].name), text_.charset, name);
  const std::string_view given = Trim(std::string_view(name).substr(0, name.find('/')));
  std::string out;
  for (char c : given) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string GedcomReader::BirthDateText(PersonId person) const {
  if (person >= people_.size()) return {};
  std::string date;
  AppendTafelText(ValueAt(people_[person].date), text_.charset, date);
  std::string out(Trim(date));
  if (out.size() > kGedcomDateWidth) out.resize(kGedcomDateWidth);
  return out;
}

ListPosition GedcomReader::NextFamily(ListPosition position, Sex sex) const {
  if (sex == Sex::kUnknown || position + 1 >= family_lists_.size()) return 0;
  return family_lists_[position + 1] == kNone ? 0 : position + 1;
}

FamilyId GedcomReader::FamilyAt(ListPosition position) const {
  if (position >= family_lists_.size() || family_lists_[position] == kNone) return 0;
  return family_lists_[position];
}

PersonId GedcomReader::Husband(FamilyId family) const {
  return family < families_.size() ? families_[family].husband : 0;
}

PersonId GedcomReader::Wife(FamilyId family) const {
  return family < families_.size() ? families_[family].wife : 0;
}

ListPosition GedcomReader::FirstChild(FamilyId family) const {
  return family < families_.size() ? families_[family].children : 0;
}

ListPosition GedcomReader::NextChild(ListPosition position) const {
  if (position == 0 || position + 1 >= child_lists_.size()) return 0;
  return child_lists_[position + 1] == kNone ? 0 : position + 1;
}

PersonId GedcomReader::ChildAt(ListPosition position) const {
  if (position >= child_lists_.size() || child_lists_[position] == kNone) return 0;
  return child_lists_[position];
}

std::optional<std::uint32_t> CountGedcomIndividuals(std::string_view path) {
  const int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string buffer(1 << 16, '\0');
  std::string line;
  std::uint32_t count = 0;
  bool first_piece = true;
  int step = 1;  // 2 for UTF-16: only every other byte carries the ASCII text
  std::size_t phase = 0;
  bool gedcom = false;
  const auto end_line = [&] {
    std::string_view l = Trim(line);
    if (std::optional<ParsedLine> p = ParseLine(l)) {
      if (p->level == 0 && !p->xref.empty() && p->tag == "INDI") ++count;
      if (!gedcom && p->level == 0 && p->tag == "HEAD") gedcom = true;
    }
    line.clear();
  };
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
    if (first_piece) {
      first_piece = false;
      if (piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
      if (piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF")) {
        step = 2;
        phase = piece.starts_with("\xFF\xFE") ? 0 : 1;
        piece.remove_prefix(2);
      } else if (piece.size() >= 2 && (piece[0] == '\0') != (piece[1] == '\0')) {
        step = 2;
        phase = piece[0] == '\0' ? 1 : 0;
      }
    }
    for (std::size_t i = 0; i < piece.size();
         ++i, phase = (phase + 1) % static_cast<std::size_t>(step)) {
      if (phase != 0) continue;
      const char c = piece[i];
      if (c == '\r' || c == '\n') {
        end_line();
      } else if (line.size() < 256) {
        line += c;
      }
    }
  }
  close(fd);
  end_line();
  if (!gedcom) return std::nullopt;
  return count;
}

}  // namespace kinfold
