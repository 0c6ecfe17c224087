// Each tafel's summary of the researchers it matches, kept as tafels are
// stored, replaced, withdrawn and imported (also while others are being
// matched, and from two servers on one database), against a full match of
// every tafel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/soundex.h"
#include "host/files.h"
#include "host/lines.h"
#include "service/forwarding_store.h"
#include "service/postgres_server.h"
#include "service/secrets.h"
#include "service/service.h"
#include "service/tafel_admission.h"
#include "service/tafel_import.h"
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
    static const char* const kPlaces[] = {"BOSTON", "LONDON",     "YORK",
                                          "KENT",   "M\x81NCHEN", "\"LYNN\""};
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

// One match of two tafels gives how each ranks the other: what X's match
// says of X among Y's researchers is what Y's own match says, and the
// ranks folded part by part are those of the whole.
TEST(PairRanks, EitherSideGivesBothAndPartsFoldToTheWhole) {
  TafelMaker maker(1226);
  int matched = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string x = maker.Make(), y = maker.Make();
    const std::optional<PairRanks> from_x = PairingOf(x)(y), from_y = PairingOf(y)(x);
    ASSERT_EQ(from_x.has_value(), from_y.has_value()) << x << y;
    if (!from_x) continue;
    ++matched;
    EXPECT_EQ(from_x->seen_by_me, from_y->seen_by_other) << x << y;
    EXPECT_EQ(from_x->seen_by_other, from_y->seen_by_me) << x << y;
    const TafelMatches found = Matcher(SplitLines(x), 0).MatchText(y, "");
    for (std::size_t part : {1, 2, 5}) {
      PairRanker ranker;
      const std::span<const FoundMatch> all = found.matches;
      for (std::size_t at = 0; at < all.size(); at += part) {
        ranker.Add(found, all.subspan(at, std::min(part, all.size() - at)));
      }
      EXPECT_EQ(ranker.ranks().seen_by_me, from_x->seen_by_me);
      EXPECT_EQ(ranker.ranks().seen_by_other, from_x->seen_by_other);
    }
  }
  EXPECT_GT(matched, 100);
}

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
      ASSERT_EQ(page->bytes, bytes) << step;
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

// The store as it is, but for the summaries: it has none and keeps none,
// so that every page is made from a full match.
class WithoutSummaries : public testing::ForwardingStore {
 public:
  using ForwardingStore::ForwardingStore;
  bool SaveSummary(const std::string&, const SummaryBuild&) override { return false; }
  std::optional<SummaryPage> ReadSummary(const std::string&, int, int) override {
    return std::nullopt;
  }
};

std::string SourceDir() {
  const char* dir = std::getenv("KINFOLD_SOURCE_DIR");
  return dir ? dir : ".";
}

HttpRequest Request(std::string method, std::string target, std::string body = "",
                    const std::string& secret = "") {
  HttpRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.body = std::move(body);
  r.client = "192.0.2.1";
  if (!secret.empty()) r.headers.emplace_back("authorization", "Bearer " + secret);
  return r;
}

TEST_P(Summary, APageIsThePageOfAFullMatch) {
  using nlohmann::json;
  struct Owner {
    std::string id, secret, what;
  };
  std::vector<Owner> owners;
  // The sample library imported (no summaries of their own yet), then
  // random tafels and the sample's own uploaded, some hidden, enough for
  // several pages.
  ImportCallbacks callbacks;
  callbacks.stored = [&](const std::string& id, const std::string& secret,
                         const std::string& path) {
    owners.push_back({id, secret, path});
  };
  ASSERT_EQ(ImportTafels(store(), {SourceDir() + "/samples/LIBRARY"}, callbacks).stored, 5);
  ServiceLimits limits;
  limits.uploads.count = 1000;
  Service fast(store(), limits);
  WithoutSummaries plain_store(store(1));
  Service plain(plain_store, limits);
  TafelMaker maker(7);
  Result<std::string> mine = ReadFile(SourceDir() + "/samples/MYTAFEL.TT", 1 << 16);
  ASSERT_TRUE(mine);
  std::vector<std::string> uploads = {*mine};
  for (int i = 0; i < 50; ++i) uploads.push_back(maker.Make());
  for (std::size_t i = 0; i < uploads.size(); ++i) {
    const bool hidden = i % 7 == 3;
    const HttpResponse r = HandleRequest(
        Request("POST", hidden ? "/api/tafels?hidden=1" : "/api/tafels", uploads[i]), fast);
    ASSERT_EQ(r.status, 201) << r.body << uploads[i];
    const json j = json::parse(r.body);
    owners.push_back({j["id"], j["secret"], "upload " + std::to_string(i)});
  }
  // One replaced, one withdrawn through the API.
  ASSERT_EQ(HandleRequest(
                Request("PUT", "/api/tafels/" + owners[8].id, maker.Make(), owners[8].secret), fast)
                .status,
            200);
  ASSERT_EQ(
      HandleRequest(Request("DELETE", "/api/tafels/" + owners[9].id, "", owners[9].secret), fast)
          .status,
      204);
  owners.erase(owners.begin() + 9);
  int several_pages = 0;
  for (const Owner& o : owners) {
    for (int page = 1;; ++page) {
      const std::string target = "/api/tafels/" + o.id + "/matches?page=" + std::to_string(page);
      const HttpResponse expected = HandleRequest(Request("GET", target, "", o.secret), plain);
      const HttpResponse got = HandleRequest(Request("GET", target, "", o.secret), fast);
      ASSERT_EQ(expected.status, 200) << expected.body;
      ASSERT_EQ(got.status, 200) << got.body;
      ASSERT_EQ(got.body, expected.body) << o.what << ", page " << page;
      const json j = json::parse(got.body);
      // Written as the JSON library itself writes it.
      ASSERT_EQ(j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n", got.body);
      if (page > j["pages"].get<int>()) break;
      if (page == 2) ++several_pages;
    }
  }
  EXPECT_GT(several_pages, 5);
}

// Uploads and replaces at the same time from four threads on two stores
// (two servers): each builds, then writes, while the others write; no pair
// may be missed or kept twice.
TEST_P(Summary, WritesAtTheSameTimeMissNoPair) {
  std::mutex mutex;
  std::map<std::string, std::string> stored;  // id: bytes
  std::set<std::string> summarized;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      TafelMaker maker(100 + t);
      TafelStore& s = store(t);
      std::vector<std::string> mine;
      try {
        for (int i = 0; i < 12; ++i) {
          const std::string bytes = maker.Make();
          const bool replace = !mine.empty() && maker.Pick(0, 3) == 0;
          const std::string id =
              replace
                  ? mine[static_cast<std::size_t>(maker.Pick(0, static_cast<int>(mine.size()) - 1))]
                  : NewTafelId();
          const SummaryBuild build = BuildSummary(s, bytes, id);
          if (replace) {
            if (!s.Replace(id, Tafel(bytes, false), build)) ++failures;
          } else {
            s.Insert(id, HashSecret("s"), Tafel(bytes, i % 5 == 4), build);
            mine.push_back(id);
          }
          const std::lock_guard lock(mutex);
          stored[id] = bytes;
          summarized.insert(id);
        }
      } catch (const std::exception& e) {
        ++failures;
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  ExpectSummariesOfAll(stored, summarized, "after the writes");
}

INSTANTIATE_TEST_SUITE_P(Databases, Summary, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace kinfold
