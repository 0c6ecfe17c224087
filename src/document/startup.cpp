/*
 * Turns the text of a command line into the name to show and the path to open, but only when that
 * file exists.
 */
#include "document/startup.h"

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {

std::optional<CommandLineFile> ResolveCommandLineFile(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string name = AsciiUpper(text.substr(start));
  if (!FileExists(name)) return std::nullopt;
  return CommandLineFile{name, ResolvePath(name)};
}

}  // namespace kinfold
