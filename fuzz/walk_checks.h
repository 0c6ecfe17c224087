#pragma once

#include <cstdlib>
#include <string>

#include "generate/surname_table.h"

namespace kinfold::fuzzing {

// The lines a walk's table assembles: no more groups than rows, and every
// line with its blanks where a Tiny Tafel line has them.
inline void CheckLines(const SurnameTable& table, bool blank_surname_not_added) {
  const AssembledLines out = AssembleGroups(table, {}, blank_surname_not_added);
  if (out.lines.size() + out.not_added.size() > table.RowCount()) std::abort();
  for (const std::string& line : out.lines) {
    if (line.size() < 16 || line[4] != ' ' || line[9] != ' ' || line[14] != ' ') std::abort();
  }
}

}  // namespace kinfold::fuzzing
