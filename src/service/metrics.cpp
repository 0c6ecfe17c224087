/*
 * Tallies answered requests and their latency and writes the tallies out as Prometheus text.
 * Record adds one request to the tallies, and Render reads them back. Both hold the same mutex
 * throughout, so an output shows whole requests only: its +Inf bucket equals its count.
 */
#include "service/metrics.h"

#include <cstdio>

namespace kinfold {

void Metrics::Record(const std::string& route, int status, double seconds) {
  std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // The buckets are cumulative, as Prometheus expects of a histogram: 0.03 seconds raises the
    // seven from 0.05 up, while 12 seconds raises none and shows only in count_ and sum_.
    if (seconds <= kBuckets[i]) ++buckets_[i];
  }
  ++count_;
  sum_ += seconds;
}

std::string Metrics::Render(const std::optional<StoreCounts>& counts) const {
  std::string out;
  char number[64];
  std::lock_guard lock(mutex_);
  out += "# HELP tafeld_requests_total Requests answered, by route and status.\n";
  out += "# TYPE tafeld_requests_total counter\n";
  for (const auto& [key, value] : requests_) {
    out += "tafeld_requests_total{route=\"" + key.first + "\",status=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(value) + "\n";
  }
  out += "# HELP tafeld_request_duration_seconds Time from a request's last byte to its answer.\n";
  out += "# TYPE tafeld_request_duration_seconds histogram\n";
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    std::snprintf(number, sizeof number, "%g", kBuckets[i]);
    out += std::string("tafeld_request_duration_seconds_bucket{le=\"") + number + "\"} " +
           std::to_string(buckets_[i]) + "\n";
  }
  // kBuckets has no slot for +Inf; count_ stands in, as it includes requests slower than 10
  // seconds.
  out += "tafeld_request_duration_seconds_bucket{le=\"+Inf\"} " + std::to_string(count_) + "\n";
  std::snprintf(number, sizeof number, "%.6f", sum_);
  out += std::string("tafeld_request_duration_seconds_sum ") + number + "\n";
  out += "tafeld_request_duration_seconds_count " + std::to_string(count_) + "\n";
  // Without counts the gauges are left out rather than shown as 0.
  if (counts) {
    out += "# HELP tafeld_tafels Tafels stored.\n# TYPE tafeld_tafels gauge\n";
    out += "tafeld_tafels " + std::to_string(counts->tafels) + "\n";
    out += "# HELP tafeld_lines Surname lines stored.\n# TYPE tafeld_lines gauge\n";
    out += "tafeld_lines " + std::to_string(counts->lines) + "\n";
  }
  return out;
}

}  // namespace kinfold
