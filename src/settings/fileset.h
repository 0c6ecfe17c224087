#pragma once

#include <string>
#include <string_view>

#include "forms/application.h"

namespace kinfold {

struct FileChoice {
  bool cancelled = true;
  std::string name;       // as typed or picked, without a directory part
  std::string directory;  // the directory the file list showed
};

// Runs the file dialog modally. name: the name to show (in capitals), or
// empty to show the pattern; directory: where to start, empty for the
// current directory; pattern: the file pattern or a suggested name; action:
// "OPEN" refuses a name that does not exist, "SAVE" accepts any.
FileChoice FILESET(Application& app, std::string_view name, std::string_view directory,
                   std::string_view pattern, std::string_view title, std::string_view action,
                   int fore_color = 0, int back_color = 7);

}  // namespace kinfold
