/*
 * Counts events by kind and client in windows that open with a client's first event, and tells a
 * client at its limit how long to wait. RetryAfter only reads; Count records the event, restarts
 * an expired window and, when the map is large, drops expired entries.
 */
#include "service/rate_limits.h"

namespace kinfold {
namespace {

constexpr std::size_t kForgetAbove = 100000;  // windows kept before expired ones are dropped

}  // namespace

const LimitRule& RateLimiter::Rule(LimitKind kind) const {
  switch (kind) {
    case LimitKind::kUpload:
      return limits_.uploads;
    case LimitKind::kFailedSecret:
      return limits_.failed_secrets;
    case LimitKind::kMessage:
      break;
  }
  return limits_.messages;
}

int RateLimiter::RetryAfter(LimitKind kind, const std::string& client, Clock::time_point now) {
  const LimitRule& rule = Rule(kind);
  std::lock_guard lock(mutex_);
  auto it = windows_.find({static_cast<int>(kind), client});
  if (it == windows_.end()) return 0;
  const Clock::time_point end = it->second.start + rule.window;
  if (now >= end || it->second.count < rule.count) return 0;
  // The cast drops the fraction and the added second keeps the client from returning early: 2999.5
  // seconds left give 3000.
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - now).count() + 1;
  return static_cast<int>(left);
}

void RateLimiter::Count(LimitKind kind, const std::string& client, Clock::time_point now) {
  const LimitRule& rule = Rule(kind);
  std::lock_guard lock(mutex_);
  if (windows_.size() > kForgetAbove) Forget(now);
  // A missing entry is created with count 0, which the test below takes as a new window.
  Window& w = windows_[{static_cast<int>(kind), client}];
  if (w.count == 0 || now >= w.start + rule.window) {
    w.start = now;
    w.count = 0;
  }
  ++w.count;
}

// The caller must hold mutex_, as Count does.
void RateLimiter::Forget(Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    const LimitRule& rule = Rule(static_cast<LimitKind>(it->first.first));
    it = now >= it->second.start + rule.window ? windows_.erase(it) : std::next(it);
  }
}

}  // namespace kinfold
