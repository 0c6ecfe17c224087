#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinfold {

inline constexpr std::string_view kSettingsFileName = "KINFOLD.INI";
inline constexpr std::size_t kDataSetPathWidth = 52;

// The default DataSet named by the settings file: the first line after the
// first one that holds "*", less its first 17 characters, up to its first "*",
// padded with blanks to 52 characters. Empty when the file is missing, empty or
// names no default.
std::string ReadDefaultDataSetPath(std::string_view settings_path = kSettingsFileName);

// The text with trailing blanks removed, as every reader of the path takes it.
std::string StripTrailingBlanks(std::string_view text);

struct CommandLineFile {
  std::string name;  // upper-cased, as the caption shows it
  std::string path;  // the file on disk it was resolved to
};

// The command-line text with leading blanks removed and a-z made capitals is
// one file name; it is found without regard to case. Nothing when the text is
// empty or names no existing file.
std::optional<CommandLineFile> ResolveCommandLineFile(std::string_view text);

}  // namespace kinfold
