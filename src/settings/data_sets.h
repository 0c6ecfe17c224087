#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace kinfold {

inline constexpr std::string_view kSettingsFileName = "KINFOLD.INI";
inline constexpr std::string_view kDataLocationsSection = "[DataLocations]";
inline constexpr std::string_view kDataFileLocationKey = "DataFileLocation=";
inline constexpr std::string_view kSharingSection = "[Sharing]";
inline constexpr std::string_view kServerKey = "Server=";
inline constexpr std::size_t kDataSetListLineWidth = 52;
inline constexpr std::size_t kDataSetCountEndColumn = 48;

// "DataFileLocation=" + path + "," + count, with "*" before the "," for the
// default DataSet. No line end.
std::string DataSetEntryLine(std::string_view path, std::string_view count_text, bool is_default);

// The number of individuals of a DataSet directory as its entry states it: the
// whole 92-byte records of its INDIV2.DAT less one, in 32 bits, so a file of
// 65,537 records counts 65,536 rather than wrapping to 0. Nothing when there
// is no INDIV2.DAT or it holds fewer than two whole records.
std::optional<std::uint32_t> DataSetCount(std::string_view directory);

// Appends the entry of one DataSet and CR LF to text when its count is not 0
// and the path holds no CR or LF. The DataSet is a directory (path ends in
// "/") or a GEDCOM file (the file's path, counted by its individual lines).
void WriteDataSetEntry(std::string& text, std::string_view path);

// The names of the subdirectories of a directory, in byte order: not those
// beginning with ".", not symbolic links, and only those on the file system
// `device` when it is given. A directory that cannot be read has none.
std::vector<std::string> ListSubdirectories(std::string_view directory,
                                            std::optional<std::uint64_t> device = std::nullopt);

// Receives the text the search display shows for each directory it looks at
// (directory + name + " ..."); returning false stops the search.
using SearchProgress = std::function<bool(std::string_view)>;

struct SearchResult {
  std::string settings_text;  // the whole KINFOLD.INI: section line and entries
  bool stopped = false;       // the progress callback asked to stop
};

// Walks the file system from root (a directory; its own file system only,
// no symbolic links followed, unreadable directories skipped) breadth first,
// names in byte order, and makes the entries of every DataSet found: the PAF
// directories and the GEDCOM files (not those past the read limit, which no
// run reads). A GEDCOM file is counted a piece at a time, the display shown
// its name between pieces. Writes nothing.
SearchResult FindDataSets(std::string_view root, const SearchProgress& progress = {});

// FindDataSets over several roots in turn, each data set listed once.
SearchResult FindDataSetsIn(const std::vector<std::string>& roots,
                            const SearchProgress& progress = {});

// Where a search starts unless it is told: the user's home directory ($HOME),
// then the drive of the current directory, or the current directory itself
// when its drive is the whole machine ("/"); a root inside one searched
// before is left out.
std::vector<std::string> DefaultSearchRoots();

// FindDataSets from the root of the current drive, then replaces the data
// set section of the settings file with the result (its other sections are
// kept). After a stop it holds what was found, and the default
// entry of the file it replaces stays the default.
Result<SearchResult> SearchDataSets(std::string_view settings_path = kSettingsFileName,
                                    const SearchProgress& progress = {},
                                    std::optional<std::string> root = std::nullopt);

// One item of the data set list. The path is kept beside the shown line, so a
// path the line cannot hold whole (or one holding blanks) is never cut.
struct DataSetListItem {
  std::string path;
  std::string count_text;
  bool is_default = false;
  std::string line;  // the 52-column list line, wider when the path needs it
};

// The list line: 52 blanks, the path from column 1, the count text ending in
// column 48. A path that would reach the count keeps its end behind "...".
std::string DataSetListLine(std::string_view path, std::string_view count_text);

// The item of a data set the user picked in the file dialog: a GEDCOM file,
// or the INDIV2.DAT of a PAF directory (the directory is the data set).
// Nothing for another file, or one that holds no data set.
std::optional<DataSetListItem> DataSetItemFor(const std::string& directory,
                                              const std::string& name);

// The one reader of the settings file text, behind the list, start-up and
// tafel alike: every line of the data set section, after the first line,
// whose rest (after its first 17 characters) holds a ",". The count follows
// the last ",", a "*" just before it marks the default, and the path is what
// precedes them, so a path holding "," or "*" reads back whole. Other lines
// are skipped. The first line opens the data set section whatever it says;
// a later line beginning with "[" opens the section it names, and only
// "[DataLocations]" (in any case) goes back to the data sets.
std::vector<DataSetListItem> ParseDataSetList(std::string_view settings_text);

// The lines of the sections other than the data sets' (such as "[Sharing]"),
// each section line with the lines under it, CR LF-ended: what a rewrite of
// the data set list keeps below it.
std::string OtherSettingsSections(std::string_view settings_text);

// OtherSettingsSections of the settings file as it stands; nothing when it
// is missing or not a regular file.
std::string KeptSections(std::string_view settings_path);

// The value after key in section ("[Sharing]", "Server="), both without
// regard to ASCII case, blanks around it removed; the first such line
// counts. Nothing when there is none or it is empty.
std::optional<std::string> SettingValue(std::string_view settings_text, std::string_view section,
                                        std::string_view key);

// The server of shared tafels that the settings file names: Server= in its
// [Sharing] section. Nothing when the file or the setting is missing.
std::optional<std::string> ReadSharingServer(std::string_view settings_path = kSettingsFileName);

// Reads the settings file into the list; no file gives an error, and so does
// anything but a regular file of that name: "KINFOLD.INI is not a regular
// file", never a wait on a FIFO.
Result<std::vector<DataSetListItem>> LoadDataSetList(
    std::string_view settings_path = kSettingsFileName);

// The default DataSet of a list: the path of its first item marked as the
// default, trailing blanks removed. Nothing when no item is marked or the
// marked path is blank (a blank path would name the current directory).
std::optional<std::string> DefaultDataSet(const std::vector<DataSetListItem>& items);

// DefaultDataSet of the settings file; nothing when the file is missing or
// cannot be read. What the user is to be told goes to `problem` when given:
// a settings file that is not a regular file.
std::optional<std::string> ReadDefaultDataSet(std::string_view settings_path = kSettingsFileName,
                                              std::string* problem = nullptr);

// The settings text that "Ok" writes: every item, the selected one (index, or
// none) marked as the default, counts as plain digits.
std::string FormatDataSetChoice(const std::vector<DataSetListItem>& items,
                                std::optional<std::size_t> selected);

// Writes that text to the settings file, with the other sections the file
// held kept below it. Returns the new default path when an
// item was selected.
Result<std::optional<std::string>> SaveDataSetChoice(
    const std::vector<DataSetListItem>& items, std::optional<std::size_t> selected,
    std::string_view settings_path = kSettingsFileName);

}  // namespace kinfold
