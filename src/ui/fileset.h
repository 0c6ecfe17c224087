#pragma once

#include <optional>
#include <string_view>

#include "forms/application.h"
#include "ui/file_process.h"

namespace kinfold {

// Runs the file dialog modally and answers the chosen file, or nothing when
// it was cancelled. name: the name to show (in capitals), or empty to show
// the pattern; directory: where to start, empty for the current directory;
// pattern: the file pattern or a suggested name.
std::optional<FileChoice> FILESET(Application& app, std::string_view name,
                                  std::string_view directory, std::string_view pattern,
                                  std::string_view title, FileAction action, int fore_color = 0,
                                  int back_color = 7);

}  // namespace kinfold
