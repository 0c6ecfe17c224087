// Each tafel's summary of the researchers it matches, kept as tafels are
// stored, replaced, withdrawn and imported (also while others are being
// matched, and from two servers on one database), against a full match of
// every tafel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "document/soundex.h"
#include "service/postgres_server.h"
#include "service/secrets.h"
#include "service/tafel_admission.h"
#include "service/tafel_matching.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

NewTafel Tafel(const std::string& bytes, bool hidden) {
  return NewTafel{bytes, TafelName(bytes), hidden, StoredLines(bytes)};
}

// Small random tafels over few surnames, eras and places, so that most
// pairs match, often with equal best matches (the order then rests on the
// count and the id).
class TafelMaker {
 public:
  explicit TafelMaker(unsigned seed) : random_(seed) {}

  std::string Make() {
    static const char* const kSurnames[] = {"SMITH", "SMYTH",  "JONES",  "JANES", "BROWN",
                                            "BRAUN", "MILLER", "MULLER", "ABBOTT"};
    static const char* const kPlaces[] = {"BOSTON", "LONDON", "YORK", "KENT", "DEVON"};
    std::string out = "N Researcher " + std::to_string(++made_) + "\r\n";
    const int lines = Pick(1, 6);
    for (int i = 0; i < lines; ++i) {
      const std::string surname = kSurnames[Pick(0, 8)];
      std::string years;
      const int kind = Pick(0, 9);
      if (kind < 7) {
        const int from = Pick(1700, 1850);
        years = std::to_string(from) + " " + std::to_string(from + Pick(0, 60));
      } else if (kind < 8) {
        years = std::to_string(Pick(1700, 1900)) + "     ";
      } else {
        years = std::string(9, ' ');
      }
      std::string places;
      for (int p = Pick(0, 3); p > 0; --p) places += (places.empty() ? "" : "/") + Place(kPlaces);
      out += ComputeSoundex(surname) + " " + years + " " + surname;
      if (!places.empty()) out += "\\" + places;
      out += "\r\n";
      if (Pick(0, 5) == 0) out += "C a comment between the lines\r\n";
    }
    return out;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  template <std::size_t N>
  std::string Place(const char* const (&places)[N]) {
    return places[static_cast<std::size_t>(Pick(0, static_cast<int>(N) - 1))];
  }

  std::mt19937 random_;
  int made_ = 0;
};

class Summary : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      postgres_ = std::make_unique<testing::PostgresServer>();
      db_ = postgres_->Uri();
    } else {
      db_ = dir_ / "tafels.sqlite";
    }
    // Two stores on one database, as two servers would be.
    stores_.push_back(OpenTafelStore(db_, 2));
    stores_.push_back(OpenTafelStore(db_, 2));
  }

  TafelStore& store(std::size_t i = 0) { return *stores_[i % stores_.size()]; }

  // The researchers of the tafel as a full match ranks them.
  std::vector<std::string> FullRanking(const std::string& id, const std::string& bytes) {
    std::vector<ResearcherMatches> found = MatchStored(store(), bytes, id, 0);
    RankResearchers(found);
    std::vector<std::string> ids;
    for (const ResearcherMatches& r : found) ids.push_back(r.id);
    return ids;
  }

  static std::vector<std::string> Ids(const SummaryPage& page) {
    std::vector<std::string> ids;
    for (const SummaryPage::Researcher& r : page.page) ids.push_back(r.id);
    return ids;
  }

  // Every stored tafel with a summary ranks its researchers as the full
  // match does; those without one are the ones expected.
  void ExpectSummariesOfAll(const std::map<std::string, std::string>& stored,
                            const std::set<std::string>& summarized, const std::string& step) {
    for (const auto& [id, bytes] : stored) {
      const std::optional<SummaryPage> page = store().ReadSummary(id, 0, 1000);
      ASSERT_EQ(page.has_value(), summarized.count(id) == 1) << step << ": " << id;
      if (!page) continue;
      const std::vector<std::string> expected = FullRanking(id, bytes);
      ASSERT_EQ(Ids(*page), expected) << step << ": the page of " << id;
      ASSERT_EQ(page->researchers, static_cast<int>(expected.size())) << step;
      for (const SummaryPage::Researcher& r : page->page) {
        ASSERT_EQ(r.bytes, stored.at(r.id)) << step;
        ASSERT_EQ(r.name, TafelName(r.bytes)) << step;
      }
    }
  }

  testing::TempDir dir_;
  std::unique_ptr<testing::PostgresServer> postgres_;
  std::string db_;
  std::vector<std::unique_ptr<TafelStore>> stores_;
};

TEST_P(Summary, EqualsAFullMatchAfterEveryChange) {
  TafelMaker maker(20261226);
  std::map<std::string, std::string> stored;  // id: bytes
  std::set<std::string> summarized;
  // Work begun but not yet written: the build was made from the store as
  // it stood then, and others change the store before it is written.
  struct Pending {
    enum Kind { kUpload, kReplace, kFirstPage } kind;
    std::string id, bytes;
    bool hidden = false;
    SummaryBuild build;
  };
  std::vector<Pending> pending;
  auto apply = [&](Pending& p, TafelStore& s) {
    if (p.kind == Pending::kUpload) {
      s.Insert(p.id, HashSecret("s"), Tafel(p.bytes, p.hidden), p.build);
      stored[p.id] = p.bytes;
      summarized.insert(p.id);
    } else if (p.kind == Pending::kReplace) {
      if (s.Replace(p.id, Tafel(p.bytes, p.hidden), p.build)) {
        stored[p.id] = p.bytes;
        summarized.insert(p.id);
      } else {
        EXPECT_EQ(stored.count(p.id), 0u) << "a stored tafel was not replaced";
      }
    } else if (s.SaveSummary(p.id, p.build)) {
      EXPECT_EQ(summarized.count(p.id), 0u);
      summarized.insert(p.id);
    }
  };
  auto any_stored = [&]() -> std::string {
    if (stored.empty()) return "";
    auto it = stored.begin();
    std::advance(it, maker.Pick(0, static_cast<int>(stored.size()) - 1));
    return it->first;
  };
  for (int step = 0; step < 160; ++step) {
    TafelStore& s = store(static_cast<std::size_t>(maker.Pick(0, 1)));
    const int what = maker.Pick(0, 99);
    std::string done;
    if (what < 30) {
      Pending p{Pending::kUpload, NewTafelId(), maker.Make(), maker.Pick(0, 4) == 0, {}};
      p.build = BuildSummary(s, p.bytes, p.id);
      pending.push_back(std::move(p));
      done = "upload begun";
    } else if (what < 45 && !stored.empty()) {
      Pending p{Pending::kReplace, any_stored(), maker.Make(), maker.Pick(0, 3) == 0, {}};
      p.build = BuildSummary(s, p.bytes, p.id);
      pending.push_back(std::move(p));
      done = "replace begun";
    } else if (what < 55 && !stored.empty()) {
      const std::string id = any_stored();
      if (!summarized.count(id)) {
        Pending p{Pending::kFirstPage, id, stored[id], false, {}};
        p.build = BuildSummary(s, p.bytes, p.id);
        pending.push_back(std::move(p));
      }
      done = "first page begun";
    } else if (what < 65 && !stored.empty()) {
      const std::string id = any_stored();
      EXPECT_TRUE(s.Remove(id));
      stored.erase(id);
      summarized.erase(id);
      done = "withdrawn";
    } else if (what < 75) {
      std::vector<TafelStore::Insertion> batch;
      for (int n = maker.Pick(1, 3); n > 0; --n) {
        const std::string bytes = maker.Make();
        batch.push_back({NewTafelId(), HashSecret("s"), Tafel(bytes, false)});
        stored[batch.back().id] = bytes;
      }
      s.InsertMany(batch, PairingOf);
      done = "imported";
    } else if (!pending.empty()) {
      // The oldest work most often, but any.
      const std::size_t at = maker.Pick(0, 2) ? 0 : pending.size() - 1;
      apply(pending[at], s);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
      done = "written";
    }
    if (done.empty()) continue;
    ExpectSummariesOfAll(stored, summarized, "step " + std::to_string(step) + ", " + done);
    if (HasFatalFailure()) return;
  }
  for (Pending& p : pending) apply(p, store());
  ExpectSummariesOfAll(stored, summarized, "at the end");
  // The pages cut the same ranking.
  for (const auto& [id, bytes] : stored) {
    if (!summarized.count(id)) continue;
    const std::vector<std::string> all = FullRanking(id, bytes);
    if (all.size() < 4) continue;
    const std::optional<SummaryPage> middle = store(1).ReadSummary(id, 2, 3);
    ASSERT_TRUE(middle);
    EXPECT_EQ(Ids(*middle),
              std::vector<std::string>(all.begin() + 2,
                                       all.begin() + std::min<std::size_t>(5, all.size())));
    EXPECT_EQ(middle->researchers, static_cast<int>(all.size()));
    EXPECT_TRUE(store().ReadSummary(id, static_cast<int>(all.size()), 20)->page.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Databases, Summary, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kinfold
