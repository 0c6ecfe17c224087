// Matching a tafel against the store, on both databases: what the stream
// hands on is what the matcher says of each stored tafel's bytes, in byte
// order of ids, whether the store narrowed the candidates or every tafel
// was read, across batches and ranges of ids, with hidden and withdrawn
// tafels and a tafel of more matches than a worker holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/lines.h"
#include "match/match_report.h"
#include "service/forwarding_store.h"
#include "service/postgres_server.h"
#include "service/tafel_admission.h"
#include "service/tafel_matching.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

// The store as it is; `before_read` runs once, before the first tafel is
// read.
class Watched : public testing::ForwardingStore {
 public:
  using ForwardingStore::ForwardingStore;
  std::function<void()> before_read;

  std::vector<StoredTafel> ReadTafels(std::span<const std::string> ids) override {
    Once();
    return ForwardingStore::ReadTafels(ids);
  }
  std::vector<StoredTafel> ReadTafelRange(const std::string& from, bool inclusive,
                                          const std::string& below, std::size_t most) override {
    Once();
    return ForwardingStore::ReadTafelRange(from, inclusive, below, most);
  }

 private:
  void Once() {
    std::lock_guard lock(mutex_);
    if (before_read) std::exchange(before_read, nullptr)();
  }
  std::mutex mutex_;
};

std::string Tafel(const std::vector<std::string>& lines) {
  std::string t = "N Researcher\r\n";
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

class StoredMatching : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      pg_ = std::make_unique<testing::PostgresServer>();
      real_ = OpenTafelStore(pg_->Uri(), 6);
    } else {
      real_ = OpenTafelStore(dir_ / "t.sqlite", 6);
    }
    store_ = std::make_unique<Watched>(*real_);
    // 150 tafels, every one with a SMITH line; one in four with a rare
    // name, one in ten hidden. A third of the ids share a prefix, so that
    // one range of ids holds more than a batch; one tafel holds so many
    // lines like mine that its matches pass what a worker keeps.
    for (int i = 0; i < 150; ++i) {
      std::vector<std::string> lines = {"S530 1780 1900 SMITH\\York", "B650 1700 1720 BROWN"};
      if (i % 4 == 0) lines.push_back("Z521 1703 1726 ZENSFYEL");
      if (i % 5 == 1) lines.push_back("W452           WILLIAMS\\Leeds");
      if (i == 77) lines.assign(300, "S530 1790 1880 SMITH\\York");
      const std::string id =
          (i % 3 == 0 ? "zz" : std::string(1, "AMgq5-_"[i % 7])) + std::to_string(1000 + i * 7);
      Put(id, Tafel(lines), i % 10 == 3);
    }
  }

  void Put(const std::string& id, const std::string& bytes, bool hidden) {
    NewTafel t = AdmitTafel(bytes, hidden).tafel;
    t.bytes = bytes;
    const TafelStore::Insertion one[] = {{id, "hash", t}};
    store_->InsertMany(one, [](std::string_view mine) { return PairingOf(mine); });
    bytes_[id] = {bytes, hidden};
  }

  // What `tafel match` would write of the stored tafels, in id order.
  std::string Expected(const std::string& mine, const std::string& my_id, int slack,
                       bool include_hidden) const {
    const Matcher matcher(SplitLines(mine), slack);
    std::string out;
    for (const auto& [id, tafel] : bytes_) {
      if (id == my_id || (tafel.second && !include_hidden) || withdrawn_.count(id)) continue;
      out += FormatMatchesTsv(matcher.MatchText(tafel.first, id));
    }
    return out;
  }

  static std::string Streamed(TafelStore& store, const std::string& mine, const std::string& my_id,
                              StoredMatchOptions options) {
    std::string out;
    StoredMatchStream stream(store, mine, my_id, options);
    while (stream.Next([&](std::string_view text) { out += text; },
                       [&](const TafelMatches& tafel, std::span<const FoundMatch> part, bool) {
                         for (const FoundMatch& m : part) AppendMatchTsv(tafel.path, tafel, m, out);
                       })) {
    }
    return out;
  }

  testing::TempDir dir_;
  std::unique_ptr<testing::PostgresServer> pg_;
  std::unique_ptr<TafelStore> real_;
  std::unique_ptr<Watched> store_;
  std::map<std::string, std::pair<std::string, bool>> bytes_;
  std::set<std::string> withdrawn_;
};

// Mine against everyone (every tafel is read) and against the rare name
// (the store narrows to a quarter of them).
const std::string kEveryone = Tafel(std::vector<std::string>(300, "S530 1800 1850 SMITH\\York"));
const std::string kRare = Tafel({"Z521 1730 1740 ZENSFYEL"});
const std::string kNoYears = Tafel({"W452 1700 1900 WILLIAMS", "W452           WILLIAMS\\Leeds"});

TEST_P(StoredMatching, HandsOnWhatTheMatcherSaysOfEachStoredTafelInIdOrder) {
  struct Case {
    const char* what;
    const std::string& mine;
    int slack;
    bool include_hidden;
    bool render;
    unsigned workers;
  };
  const Case cases[] = {
      {"everyone, rendered on four workers", kEveryone, 0, false, true, 4},
      {"everyone in parts, hidden ones too", kEveryone, 0, true, false, 3},
      {"everyone on one worker", kEveryone, 0, false, true, 1},
      {"the rare name, narrowed, within the slack", kRare, 5, false, true, 4},
      {"the rare name at no slack: nothing", kRare, 0, false, false, 2},
      {"the rare name, hidden ones too", kRare, 5, true, false, 4},
      {"lines without years", kNoYears, 0, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredMatchOptions options;
    options.slack = c.slack;
    options.include_hidden = c.include_hidden;
    options.workers = c.workers;
    if (c.render) options.render = [](const TafelMatches& t) { return FormatMatchesTsv(t); };
    const std::string expected = Expected(c.mine, "zz1000", c.slack, c.include_hidden);
    EXPECT_EQ(Streamed(*store_, c.mine, "zz1000", options), expected);
    if (c.slack == 0 && &c.mine == &kRare) {
      EXPECT_EQ(expected, "");
    } else {
      EXPECT_NE(expected, "");
    }
  }
  // The whole of each tafel, as the pages take them.
  const std::vector<ResearcherMatches> whole = MatchStored(*store_, kEveryone, "", 0);
  std::string out;
  for (const ResearcherMatches& r : whole) out += FormatMatchesTsv(r.found);
  EXPECT_EQ(out, Expected(kEveryone, "", 0, false));
  EXPECT_EQ(whole.size(), 135u);  // 150 but the 15 hidden
}

TEST_P(StoredMatching, ATafelWithdrawnBeforeItsBatchIsReadIsLeftOut) {
  for (const std::string* mine : {&kEveryone, &kRare}) {
    // The last tafel that matches, in a batch past the first.
    const std::string victim = mine == &kRare ? "zz2008" : "zz2029";
    ASSERT_TRUE(bytes_.count(victim));
    store_->before_read = [this, victim] { store_->Remove(victim); };
    withdrawn_.insert(victim);
    StoredMatchOptions options;
    options.slack = 5;
    options.workers = 1;
    const std::string got = Streamed(*store_, *mine, "", options);
    EXPECT_EQ(got, Expected(*mine, "", 5, false));
    EXPECT_EQ(got.find(victim), std::string::npos);
  }
}

TEST_P(StoredMatching, AStoreThatFailsMidStreamIsAnErrorNotAShortAnswer) {
  store_->before_read = [&] { throw StoreUnavailable("gone"); };
  StoredMatchStream stream(*store_, kEveryone, "", StoredMatchOptions{});
  EXPECT_THROW(while (stream.Next([](std::string_view) {},
                                  [](const TafelMatches&, std::span<const FoundMatch>, bool) {})){},
               StoreUnavailable);
}

TEST_P(StoredMatching, AnImportedBatchIsStoredWholeOrNotAtAll) {
  NewTafel good = AdmitTafel(kRare, false).tafel;
  NewTafel twice =
      AdmitTafel(Tafel({"Z521 1730 1740 ZENSFYEL", "B650 1700 1720 BROWN"}), false).tafel;
  twice.lines[1].number = twice.lines[0].number;
  struct Case {
    const char* what;
    std::string last_id;
    const NewTafel& last;
  };
  const Case cases[] = {
      {"the last tafel's id is taken", "zz1000", good},
      {"the last tafel has two lines of one number", "new3", twice},
  };
  const std::string before = Expected(kRare, "", 5, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TafelStore::Insertion batch[] = {
        {"new1", "hash", good}, {"new2", "hash", good}, {c.last_id, "hash", c.last}};
    EXPECT_THROW(store_->InsertMany(batch, PairingOf), StoreUnavailable);
    const std::string ids[] = {"new1", "new2", "new3"};
    EXPECT_TRUE(store_->ReadTafels(ids).empty());
    StoredMatchOptions options;
    options.slack = 5;
    options.include_hidden = true;
    EXPECT_EQ(Streamed(*store_, kRare, "", options), before);
  }
  // And the store takes the next batch, with the bytes it was given.
  NewTafel odd = good;
  odd.name = "Back\\slash\ttab\r\nline \\N M\xC3\xBCller";
  odd.bytes = "N " + odd.name + "\r\n" + std::string("\0\x7F\\\t", 5) + kRare;
  const TafelStore::Insertion next[] = {{"new1", "hash", odd}};
  store_->InsertMany(next, PairingOf);
  const std::optional<TafelRecord> found = store_->Find("new1", true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, odd.name);
  EXPECT_EQ(found->bytes, odd.bytes);
  EXPECT_EQ(found->line_count, static_cast<int>(odd.lines.size()));
}

TEST_P(StoredMatching, ASummaryHoldsTheRanksOfEachWholeMatchHiddenOnesToo) {
  // A1539 (tafel 77) matches mine 90,000 times, past what a worker holds:
  // it is folded as its matches stream.
  const SummaryBuild build = BuildSummary(*store_, kEveryone, "zz1000");
  const Matcher matcher(SplitLines(kEveryone), 0);
  std::vector<std::pair<std::string, PairRanks>> expected;
  for (const auto& [id, tafel] : bytes_) {
    const TafelMatches found = matcher.MatchText(tafel.first, id);
    if (id != "zz1000" && !found.matches.empty()) expected.emplace_back(id, RankPair(found));
  }
  ASSERT_EQ(build.pairs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(build.pairs[i].other, expected[i].first);
    EXPECT_EQ(build.pairs[i].ranks.seen_by_me, expected[i].second.seen_by_me);
    EXPECT_EQ(build.pairs[i].ranks.seen_by_other, expected[i].second.seen_by_other);
  }
  const auto dense = std::find_if(build.pairs.begin(), build.pairs.end(),
                                  [](const SummaryBuild::Pair& p) { return p.other == "A1539"; });
  ASSERT_NE(dense, build.pairs.end());
  EXPECT_EQ(dense->ranks.seen_by_me.count, 90000);
}

INSTANTIATE_TEST_SUITE_P(Databases, StoredMatching, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace kinfold
