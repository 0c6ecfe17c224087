#pragma once

namespace kinfold {

struct CalendarDate {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// Today's local date, or the UTC date of SOURCE_DATE_EPOCH when that is set
// to a number, so that a saved file can be reproduced.
CalendarDate Today();

}  // namespace kinfold
