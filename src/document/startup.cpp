#include "document/startup.h"

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {

std::string StripTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string ReadDefaultDataSetPath(std::string_view settings_path) {
  Result<std::string> text = ReadFile(settings_path);
  if (!text) return {};
  std::vector<std::string_view> lines = SplitLines(*text);
  // The first line is the section name.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.find('*') == std::string_view::npos) continue;
    constexpr std::size_t kKeyLength = 17;  // "DataFileLocation="
    std::string_view rest = line.size() > kKeyLength ? line.substr(kKeyLength) : "";
    std::string path(rest.substr(0, rest.find('*')));
    // Padded to the list's width; a longer path is kept whole, since a cut one
    // would name another directory.
    if (path.size() < kDataSetPathWidth) path.resize(kDataSetPathWidth, ' ');
    return path;
  }
  return {};
}

std::optional<CommandLineFile> ResolveCommandLineFile(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string name = AsciiUpper(text.substr(start));
  if (!FileExists(name)) return std::nullopt;
  return CommandLineFile{name, ResolvePath(name)};
}

}  // namespace kinfold
