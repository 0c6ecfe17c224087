/*
 * Answers with a calendar date that an environment variable can pin, and with a cheap monotonic
 * time point.
 */
#include "host/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kinfold {

CalendarDate Today() {
  std::tm parts{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  bool from_epoch = false;
  if (epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    // Trailing characters, an out-of-range number or a failed gmtime_r lead to the local clock
    // instead.
    if (errno == 0 && end != nullptr && *end == '\0') {
      std::time_t t = static_cast<std::time_t>(seconds);
      from_epoch = gmtime_r(&t, &parts) != nullptr;
    }
  }
  if (!from_epoch) {
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &parts);
  }
  // tm counts years from 1900 and months from 0.
  return CalendarDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::chrono::steady_clock::time_point CoarseNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(ts.tv_sec) +
                                               std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace kinfold
