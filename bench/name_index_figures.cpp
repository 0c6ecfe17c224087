// The name index of the person selection: the time to build it for a data
// set, and what one keystroke costs (the search and the eleven rows a list
// shows). Data sets are given on the command line; one more, the worst
// shape for a search (every individual of one surname, the given names all
// different), is made here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/soundex.h"
#include "family/name_index.h"
#include "gedcom/gedcom_reader.h"
#include "generate/family_source.h"

namespace kinfold {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The keystrokes of typing a name: each prefix of a surname, then of a
// given name after it.
std::vector<std::pair<std::string, std::string>> Keystrokes(const std::string& surname,
                                                            const std::string& given) {
  std::vector<std::pair<std::string, std::string>> keys;
  for (std::size_t n = 1; n <= surname.size(); ++n) keys.emplace_back(surname.substr(0, n), "");
  for (std::size_t n = 1; n <= given.size(); ++n) keys.emplace_back(surname, given.substr(0, n));
  for (std::size_t n = 1; n <= given.size(); ++n) keys.emplace_back("", given.substr(0, n));
  return keys;
}

void Measure(const char* what, const FamilyDatabase& db) {
  Clock::time_point start = Clock::now();
  const NameIndex index = NameIndex::Build(db, SoundexUpper);
  const double build_ms = Ms(start);
  // Names to type: those of individuals spread over the index.
  std::vector<std::pair<std::string, std::string>> keys;
  const NameIndex::Found all = index.Find("", "");
  for (std::uint32_t step = 0; step < 8 && index.size() > 0; ++step) {
    const PersonId p = index.Person(static_cast<std::uint32_t>(index.size() * step / 8));
    std::string surname(db.SurnameText(db.ReadFacts(p).surname_key));
    std::string given = db.GivenNames(p);
    given = given.substr(0, given.find(' '));
    for (auto& k : Keystrokes(surname, given)) keys.push_back(std::move(k));
  }
  (void)all;
  std::vector<double> times;
  std::size_t most_found = 0;
  for (const auto& [surname, given] : keys) {
    start = Clock::now();
    const NameIndex::Found found = index.Find(surname, given);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < found.size() && i < 11; ++i) {
      shown += index.RowText(db, found[i]).size();
    }
    times.push_back(Ms(start));
    most_found = std::max(most_found, found.size());
    if (shown == 0 && !found.empty()) std::puts("");
  }
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  const double worst = times.empty() ? 0 : times.back();
  std::printf(
      "%-44s %8zu indexed, %7zu surnames: build %8.1f ms; keystroke median %6.3f ms, worst "
      "%6.3f ms (%zu keystrokes, up to %zu found)\n",
      what, index.size(), index.surname_count(), build_ms, median, worst, times.size(), most_found);
}

// count individuals of one surname whose given names are all different.
std::string OneSurnameGedcom(std::uint32_t count) {
  std::string text = "0 HEAD\n1 CHAR ASCII\n";
  text.reserve(static_cast<std::size_t>(count) * 60);
  for (std::uint32_t i = 1; i <= count; ++i) {
    std::string given;
    for (std::uint32_t v = i; v > 0; v /= 26) given += static_cast<char>('A' + v % 26);
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME " + given + " /MILLER/\n1 BIRT\n2 DATE " +
            std::to_string(1500 + i % 400) + "\n";
  }
  return text + "0 TRLR\n";
}

}  // namespace
}  // namespace kinfold

int main(int argc, char** argv) {
  using namespace kinfold;
  for (int i = 1; i < argc; ++i) {
    Result<std::unique_ptr<FamilyDatabase>> db = OpenPersonReader(argv[i]);
    if (!db || !*db) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    Measure(argv[i], **db);
  }
  std::optional<GedcomReader> worst = GedcomReader::FromContents(OneSurnameGedcom(1000000));
  if (worst) Measure("1,000,000 of one surname (made here)", *worst);
  return 0;
}
