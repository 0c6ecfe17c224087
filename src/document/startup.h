#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

struct CommandLineFile {
  std::string name;  // upper-cased, as the caption shows it
  std::string path;  // the file on disk it was resolved to
};

// The command-line text with leading blanks removed and a-z made capitals is
// one file name; it is found without regard to case. Nothing when the text is
// empty or names no existing file.
std::optional<CommandLineFile> ResolveCommandLineFile(std::string_view text);

}  // namespace kinfold
