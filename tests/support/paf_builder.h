#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"
#include "paf/paf_date.h"
#include "paf/paf_reader.h"

namespace kinfold::testing {

// A packed birth date as the individual record holds it.
PafDate MakePafDate(int year, int month = 0, int day = 0,
                    DateQualifier qualifier = DateQualifier::kExact,
                    int second_year_difference = 0);

// One individual as a test describes it. An empty text gives a zero link.
struct PersonDescription {
  std::string surname{};
  std::array<std::string, 3> given{};
  char sex = 'M';
  PafDate birth{};
  std::array<std::string, 4> place{};  // levels 1-4
};

// Writes the three PAF files of a DataSet from individuals, names and
// marriages described in a test. The links between the records are kept
// consistent by AddMarriage and AddChild; tests that need damaged links
// (cycles, links past the end) change the records through Individual() and
// Marriage() before writing.
class PafBuilder {
 public:
  // Adds the individual at the next Rin after the highest used so far
  // (the first is Rin 1; slot 0 stays empty as in a real database).
  Rin Add(const PersonDescription& person);
  // Adds (or replaces) the individual at a chosen Rin; the file grows to it.
  Rin AddAt(Rin rin, const PersonDescription& person);

  // A new marriage, appended to the marriage chain of the husband and of the
  // wife (either may be 0), with its children in sibling-chain order.
  MarriageLink AddMarriage(Rin husband, Rin wife, const std::vector<Rin>& children = {});
  // Appends a child to the end of the marriage's sibling chain.
  void AddChild(MarriageLink marriage, Rin child);

  // The name record for a text, shared by every use of the same text.
  NameLink Name(std::string_view text);
  // A name record holding exactly these 17 bytes of text field.
  NameLink RawName(std::string_view field17);

  IndividualRecord& Individual(Rin rin);
  MarriageRecord& Marriage(MarriageLink link);
  Rin LastRin() const { return static_cast<Rin>(individuals_.size() - 1); }
  std::size_t MarriageCount() const { return marriages_.size() - 1; }

  std::string IndividualBytes() const;
  std::string NameBytes() const;
  std::string MarriageBytes() const;
  PafReader Reader() const;

  // Writes INDIV2.DAT, NAME2.DAT and MARR2.DAT into dir.
  Status WriteTo(std::string_view dir) const;

 private:
  struct ChainEnd {
    MarriageLink last = 0;
    bool as_husband = false;
  };
  void AppendToChain(Rin spouse, MarriageLink link, bool as_husband);

  std::vector<IndividualRecord> individuals_{1};
  std::vector<MarriageRecord> marriages_{1};
  std::vector<std::string> name_fields_{std::string(kNameTextLength, '\0')};
  std::map<std::string, NameLink, std::less<>> name_links_;
  std::map<Rin, ChainEnd> chain_ends_;
  std::map<MarriageLink, Rin> last_child_;
};

// A realistic database made from a seed: generations of couples chosen from
// the generation before, newcomers marrying in with their own surnames,
// remarriages, cousins who marry, thousands of surnames (many sharing a Soundex
// code) and places at one to four levels, dates with qualifiers and double
// years, unknown sexes, individuals without surname or without birth data.
struct SyntheticOptions {
  std::uint32_t seed = 1;
  int individuals = 1000;  // 1 to 65535
};

PafBuilder MakeSyntheticDataSet(const SyntheticOptions& options);

}  // namespace kinfold::testing
