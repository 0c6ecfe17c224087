#pragma once

#include <chrono>

namespace kinfold {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// Today's local date, or the UTC date of SOURCE_DATE_EPOCH when that is set
// to a number, so that a saved file can be reproduced.
CalendarDate Today();

// The monotonic clock at its coarse resolution (a few milliseconds), which
// answers in a few nanoseconds: for work that asks for the time tens of
// thousands of times a run, such as the redraw throttle.
std::chrono::steady_clock::time_point CoarseNow();

}  // namespace kinfold
