#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "service/http_message.h"
#include "service/metrics.h"
#include "service/rate_limits.h"
#include "service/tafel_store.h"

namespace kinfold {

// What every handler shares: the store, the per-client limits and the
// counters of /metrics. One per server process.
struct Service {
  Service(TafelStore& s, ServiceLimits limits) : store(s), limiter(limits) {}
  TafelStore& store;
  RateLimiter limiter;
  Metrics metrics;
  // Threads that match one request's tafel against the store, at most.
  unsigned match_workers = 4;
  std::function<RateLimiter::Clock::time_point()> now = [] { return RateLimiter::Clock::now(); };
};

// The largest body a route takes: a tafel for /api/tafels and /api/match,
// a small JSON object for a message, and for a page route the form fields
// of a pasted tafel. The server loop refuses a longer body with 413 while
// it arrives.
std::size_t BodyLimit(std::string_view method, std::string_view path);

// Whether a request may change the store (upload, replace, withdraw, a
// message and the page's forms for them): the server answers those on
// workers of their own, so that they never wait behind long reads.
bool ChangesStore(std::string_view method, std::string_view path);

// Answers one request: /api/..., /healthz and /metrics here, every other
// path through HandlePage. Never throws: a database that cannot answer is
// a 503 with a JSON error.
HttpResponse HandleRequest(const HttpRequest& request, Service& service);

// The route of a path as /metrics counts it ("/api/tafels/{id}/matches").
std::string RouteName(std::string_view method, std::string_view path);

// {"error": message} with the status.
HttpResponse JsonError(int status, std::string_view message);

}  // namespace kinfold
