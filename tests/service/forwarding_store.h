/*
 * Passes each TafelStore call on to a wrapped store and returns its answer unchanged, so a test
 * can derive from it and override just the calls it cares about. It keeps no data of its own and
 * catches nothing, so exceptions from the wrapped store reach the caller. An override can still do
 * the real work by calling the ForwardingStore version of the same method.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "service/tafel_store.h"

namespace kinfold::testing {

// Hands every call to another store, so that a test's store overrides only
// the calls it watches or changes.
class ForwardingStore : public TafelStore {
 public:
  // Keeps a reference and takes no ownership, so the wrapped store must outlive this object.
  explicit ForwardingStore(TafelStore& store) : store_(store) {}

  std::string Describe() const override { return store_.Describe(); }
  std::int64_t SummaryClock() override { return store_.SummaryClock(); }
  void Insert(const std::string& id, const std::string& secret_hash, const NewTafel& tafel,
              const SummaryBuild& summary) override {
    store_.Insert(id, secret_hash, tafel, summary);
  }
  // The batch goes on as one call. It does not pass through this object's Insert, so a test that
  // overrides Insert does not see these rows and must override InsertMany too.
  void InsertMany(std::span<const Insertion> tafels, const PairingFor& pairing_for) override {
    store_.InsertMany(tafels, pairing_for);
  }
  bool Replace(const std::string& id, const NewTafel& tafel, const SummaryBuild& summary) override {
    return store_.Replace(id, tafel, summary);
  }
  bool Remove(const std::string& id) override { return store_.Remove(id); }
  bool SaveSummary(const std::string& id, const SummaryBuild& summary) override {
    return store_.SaveSummary(id, summary);
  }
  // An empty optional comes back as it is, here as in Find and CandidateTafels, so callers see the
  // wrapped store's own answer.
  std::optional<SummaryPage> ReadSummary(const std::string& id, int first, int count) override {
    return store_.ReadSummary(id, first, count);
  }
  std::optional<TafelRecord> Find(const std::string& id, bool with_bytes) override {
    return store_.Find(id, with_bytes);
  }
  std::optional<std::vector<std::string>> CandidateTafels(std::span<const StoredLine> mine,
                                                          int slack, std::size_t most_rows,
                                                          std::size_t most_tafels) override {
    return store_.CandidateTafels(mine, slack, most_rows, most_tafels);
  }
  std::int64_t TafelCount() override { return store_.TafelCount(); }
  std::vector<StoredTafel> ReadTafels(std::span<const std::string> ids) override {
    return store_.ReadTafels(ids);
  }
  std::vector<StoredTafel> ReadTafelRange(const std::string& from, bool from_inclusive,
                                          const std::string& below, std::size_t most) override {
    return store_.ReadTafelRange(from, from_inclusive, below, most);
  }
  std::map<std::string, std::string> Names(std::span<const std::string> ids) override {
    return store_.Names(ids);
  }
  void AddMessage(const std::string& to, const MessageRecord& message) override {
    store_.AddMessage(to, message);
  }
  std::vector<MessageRecord> Messages(const std::string& to) override {
    return store_.Messages(to);
  }
  bool RemoveMessage(const std::string& to, const std::string& message_id) override {
    return store_.RemoveMessage(to, message_id);
  }
  bool HasWritten(const std::string& from, const std::string& to) override {
    return store_.HasWritten(from, to);
  }
  std::vector<SurnameCount> Surnames(int code) override { return store_.Surnames(code); }
  StoreCounts Counts() override { return store_.Counts(); }
  bool Ping() override { return store_.Ping(); }
  // When TafelStore gains a virtual method with a default body, add a forward here as well;
  // otherwise the default would run in place of the wrapped store's version, with no compile
  // error.
  unsigned ReadersPerMatcher() const override { return store_.ReadersPerMatcher(); }

 private:
  // Private, so derived stores reach the wrapped one through the forwarding methods above.
  TafelStore& store_;
};

}  // namespace kinfold::testing
