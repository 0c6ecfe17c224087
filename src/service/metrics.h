#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "service/tafel_store.h"

namespace kinfold {

// Counts of requests by route and status and a histogram of their latency,
// as Prometheus reads them.
class Metrics {
 public:
  void Record(const std::string& route, int status, double seconds);
  // The text of /metrics; counts of the store when it answered.
  std::string Render(const std::optional<StoreCounts>& counts) const;

 private:
  static constexpr std::array<double, 11> kBuckets = {0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                      0.25,  0.5,   1,    2.5,   10};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;
  std::array<std::uint64_t, kBuckets.size()> buckets_{};
  std::uint64_t count_ = 0;
  double sum_ = 0;
};

}  // namespace kinfold
