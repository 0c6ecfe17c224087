#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kinfold {

enum class LimitKind { kUpload, kFailedSecret, kMessage };

// How many of a kind one client address may have within a window.
struct LimitRule {
  int count = 0;
  std::chrono::seconds window{0};
};

struct ServiceLimits {
  LimitRule uploads{20, std::chrono::hours(1)};
  LimitRule failed_secrets{10, std::chrono::minutes(1)};
  LimitRule messages{50, std::chrono::hours(24)};
};

// Per-client counters in fixed windows, kept in this process only (each
// server behind a balancer counts its own). Safe from several threads.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateLimiter(ServiceLimits limits) : limits_(limits) {}

  // The seconds the client must wait before another of the kind, 0 when it
  // may go on.
  int RetryAfter(LimitKind kind, const std::string& client, Clock::time_point now);
  // Counts one of the kind for the client.
  void Count(LimitKind kind, const std::string& client, Clock::time_point now);

 private:
  struct Window {
    Clock::time_point start;
    int count = 0;
  };
  const LimitRule& Rule(LimitKind kind) const;
  void Forget(Clock::time_point now);

  ServiceLimits limits_;
  std::mutex mutex_;
  std::map<std::pair<int, std::string>, Window> windows_;
};

}  // namespace kinfold
