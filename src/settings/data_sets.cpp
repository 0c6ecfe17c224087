#include "settings/data_sets.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <set>
#include <utility>

#include "family/family_database.h"
#include "gedcom/gedcom_reader.h"
#include "host/directory.h"
#include "host/drives.h"
#include "host/files.h"
#include "host/lines.h"
#include "paf/paf_reader.h"

namespace kinfold {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The numeric value of a count text: digits after leading blanks, saturating.
std::uint64_t CountValue(std::string_view text) {
  return LeadingDigitsValue(TrimLeadingBlanks(text), UINT64_MAX / 10 - 11);
}

// The count of the DataSet in an open directory (see DataSetCount).
std::optional<std::uint32_t> DataSetCountAt(const OpenDirectory& dir) {
  const std::optional<std::string> file = dir.FindEntry(kIndividualFileName);
  const std::optional<std::uint64_t> size = file ? dir.FileSize(*file) : std::nullopt;
  if (!size) return std::nullopt;
  const std::uint64_t records = *size / kIndividualRecordLength;
  // Fewer than two whole records would give a count below 1.
  if (records < 2) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(records - 1, UINT32_MAX));
}

void AppendDataSetEntry(std::string& text, std::string_view path,
                        std::optional<std::uint32_t> count) {
  // A directory name may hold a line end here, which would split the entry
  // into lines of its own making.
  if (!count || path.find_first_of("\r\n") != std::string_view::npos) return;
  text += DataSetEntryLine(path, std::to_string(*count), false);
  text += kLineEnd;
}

// A GEDCOM file without individuals is no DataSet.
std::optional<std::uint32_t> WithIndividuals(std::optional<std::uint32_t> count) {
  return count && *count != 0 ? count : std::nullopt;
}

// The count of a GEDCOM file in an open directory: its individual lines.
// A large file is counted in pieces, and between them the display is shown
// what is counted and may stop the search (stopped is then set).
std::optional<std::uint32_t> GedcomCountAt(const OpenDirectory& dir, const std::string& name,
                                           const std::string& shown, const SearchProgress& progress,
                                           bool& stopped) {
  const int fd = dir.OpenFile(name);
  if (fd < 0) return std::nullopt;
  const std::optional<std::uint32_t> count = CountGedcomIndividualsIn(fd, [&] {
    stopped = progress && !progress(shown);
    return !stopped;
  });
  CloseFile(fd);
  return WithIndividuals(count);
}

struct Subdirectory {
  std::string name;
  FileId id;
  bool is_gedcom_file = false;  // a regular file named *.ged, not a directory
};

// The subdirectories of an open directory as ListSubdirectories lists them,
// and with gedcom_files also its regular files (not symbolic links) whose
// names end in ".ged" in any case, all in byte order of the names.
std::vector<Subdirectory> ReadSubdirectories(const OpenDirectory& dir,
                                             std::optional<std::uint64_t> device,
                                             bool gedcom_files = false) {
  std::vector<Subdirectory> subdirectories;
  for (DirectoryItem& entry : dir.Entries()) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    const bool gedcom_file =
        gedcom_files && entry.kind == EntryKind::kFile && IsGedcomDataSet(entry.name);
    if (entry.kind != EntryKind::kDirectory && !gedcom_file) continue;
    if (!gedcom_file && device && entry.id.device != *device) continue;
    subdirectories.push_back({std::move(entry.name), entry.id, gedcom_file});
  }
  return subdirectories;
}

}  // namespace

std::string DataSetEntryLine(std::string_view path, std::string_view count_text, bool is_default) {
  std::string line(kDataFileLocationKey);
  line += path;
  if (is_default) line += '*';
  line += ',';
  line += count_text;
  return line;
}

std::optional<std::uint32_t> DataSetCount(std::string_view directory) {
  const Result<OpenDirectory> dir = OpenDirectory::Open(ResolvePath(directory), directory);
  if (!dir) return std::nullopt;
  return DataSetCountAt(*dir);
}

std::optional<DataSetListItem> DataSetItemFor(const std::string& directory,
                                              const std::string& name) {
  std::string path;
  std::optional<std::uint32_t> count;
  if (IsGedcomDataSet(name)) {
    path = JoinPath(directory, name);
    const Result<OpenDirectory> dir = OpenDirectory::Open(ResolvePath(directory), directory);
    bool stopped = false;
    if (dir) count = GedcomCountAt(*dir, name, path, {}, stopped);
  } else if (AsciiUpper(name) == kIndividualFileName) {
    path = WithClosingSeparator(directory);
    count = DataSetCount(directory);
  }
  if (!count) return std::nullopt;
  DataSetListItem item;
  item.path = path;
  item.count_text = std::to_string(*count);
  item.line = DataSetListLine(item.path, item.count_text);
  return item;
}

void WriteDataSetEntry(std::string& text, std::string_view path) {
  AppendDataSetEntry(
      text, path,
      IsGedcomDataSet(path) ? WithIndividuals(CountGedcomIndividuals(path)) : DataSetCount(path));
}

std::vector<std::string> ListSubdirectories(std::string_view directory,
                                            std::optional<std::uint64_t> device) {
  std::vector<std::string> names;
  const Result<OpenDirectory> dir = OpenDirectory::Open(WithClosingSeparator(directory), directory);
  if (!dir) return names;
  for (Subdirectory& sub : ReadSubdirectories(*dir, device)) names.push_back(std::move(sub.name));
  return names;
}

SearchResult FindDataSets(std::string_view root, const SearchProgress& progress) {
  SearchResult result;
  result.settings_text = std::string(kDataLocationsSection) + std::string(kLineEnd);
  const std::string start = WithClosingSeparator(root);
  const std::optional<FileStatus> top = StatusOf(start);
  if (!top) return result;
  const std::uint64_t device = top->id.device;
  // Directories already queued, so a bind mount of a directory into itself
  // cannot make the walk endless.
  std::set<FileId> seen{top->id};

  // Everything inside a directory is looked at relative to it, and a
  // directory waiting its turn is kept open while few are, so that it is
  // never found again by resolving its path from the root: in a deep tree the
  // cost grows with the number of directories, not with their depth. The
  // others are opened by the path built from the listings' own names.
  struct Waiting {
    std::string path;
    std::optional<OpenDirectory> dir;  // the directory held open
  };
  constexpr std::size_t kHeldOpen = 64;
  std::size_t held = 0;
  std::deque<Waiting> queue;
  queue.push_back({start, std::nullopt});
  bool first = true;
  while (!queue.empty()) {
    Waiting next = std::move(queue.front());
    queue.pop_front();
    if (next.dir) {
      --held;
    } else {
      Result<OpenDirectory> opened = OpenDirectory::Open(next.path, next.path);
      if (!opened) continue;
      next.dir.emplace(std::move(*opened));
    }
    const OpenDirectory& d = *next.dir;
    const std::string& dir = next.path;
    if (first) AppendDataSetEntry(result.settings_text, dir, DataSetCountAt(d));
    first = false;
    for (const Subdirectory& sub : ReadSubdirectories(d, device, /*gedcom_files=*/true)) {
      const std::string path = dir + sub.name;
      if (sub.is_gedcom_file) {
        const std::optional<std::uint32_t> count =
            GedcomCountAt(d, sub.name, path + " ...", progress, result.stopped);
        if (result.stopped) return result;
        AppendDataSetEntry(result.settings_text, path, count);
        continue;
      }
      if (progress && !progress(path + " ...")) {
        result.stopped = true;
        return result;
      }
      if (!seen.insert(sub.id).second) continue;
      std::string data_set = path + "/";
      std::optional<OpenDirectory> child;
      if (Result<OpenDirectory> opened = d.OpenChild(sub.name, data_set)) {
        AppendDataSetEntry(result.settings_text, data_set, DataSetCountAt(*opened));
        if (held < kHeldOpen) {
          ++held;
          child.emplace(std::move(*opened));
        }
      }
      queue.push_back({std::move(data_set), std::move(child)});
    }
  }
  return result;
}

namespace {

// The settings file as settings are read: a regular file only.
Result<std::string> ReadSettingsFile(std::string_view settings_path) {
  Result<std::string> text = ReadRegularFileWhole(settings_path);
  if (!text && text.error().message == "Not a regular file") {
    return Error{"", "", std::string(settings_path) + " is not a regular file"};
  }
  return text;
}

// A stopped search has not looked everywhere: the default entry of the old
// settings file stays the default, marked on the entry found for it or kept
// as it was after the entries found.
void KeepDefaultEntry(std::string_view settings_path, std::string& settings_text) {
  Result<std::string> old_text = ReadSettingsFile(settings_path);
  if (!old_text) return;
  const std::vector<DataSetListItem> old_items = ParseDataSetList(*old_text);
  auto old_default = std::find_if(old_items.begin(), old_items.end(),
                                  [](const DataSetListItem& item) { return item.is_default; });
  if (old_default == old_items.end()) return;
  const std::vector<DataSetListItem> found = ParseDataSetList(settings_text);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i].path == old_default->path) {
      settings_text = FormatDataSetChoice(found, i);
      return;
    }
  }
  settings_text += DataSetEntryLine(old_default->path, old_default->count_text, true);
  settings_text += kLineEnd;
}

}  // namespace

std::string KeptSections(std::string_view settings_path) {
  // Only a regular file is read back: a FIFO or a device would be read
  // empty, or would wait.
  Result<std::string> old_text = ReadSettingsFile(settings_path);
  return old_text ? OtherSettingsSections(*old_text) : std::string();
}

SearchResult FindDataSetsIn(const std::vector<std::string>& roots, const SearchProgress& progress) {
  SearchResult all;
  all.settings_text = std::string(kDataLocationsSection) + std::string(kLineEnd);
  std::set<std::string> listed;
  for (const std::string& root : roots) {
    SearchResult found = FindDataSets(root, progress);
    std::string_view entries(found.settings_text);
    entries.remove_prefix(std::min(entries.size(), entries.find(kLineEnd) + kLineEnd.size()));
    while (!entries.empty()) {
      const std::size_t end = entries.find(kLineEnd);
      const std::string_view line = entries.substr(0, end);
      if (listed.insert(std::string(line)).second) {
        all.settings_text.append(line).append(kLineEnd);
      }
      if (end == std::string_view::npos) break;
      entries.remove_prefix(end + kLineEnd.size());
    }
    if (found.stopped) {
      all.stopped = true;
      break;
    }
  }
  return all;
}

std::vector<std::string> DefaultSearchRoots() {
  std::vector<std::string> roots;
  auto inside = [](const std::string& path, const std::string& root) {
    const std::string r = WithClosingSeparator(root);
    return WithClosingSeparator(path).starts_with(r);
  };
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/' && DirectoryExists(home)) roots.emplace_back(home);
  const std::string cwd = CurrentDirectory();
  const std::string drive = CurrentDriveRoot();
  const std::string next = WithClosingSeparator(drive) == "/" ? cwd : drive;
  if (roots.empty() || !inside(next, roots.front())) roots.push_back(next);
  return roots;
}

Result<SearchResult> SearchDataSets(std::string_view settings_path, const SearchProgress& progress,
                                    std::optional<std::string> root) {
  SearchResult result =
      root ? FindDataSets(*root, progress) : FindDataSetsIn(DefaultSearchRoots(), progress);
  if (result.stopped) KeepDefaultEntry(settings_path, result.settings_text);
  if (Status s = ReplaceFile(settings_path, result.settings_text + KeptSections(settings_path));
      !s) {
    return s.error();
  }
  return result;
}

std::string DataSetListLine(std::string_view path, std::string_view count_text) {
  // The count ends in column 48; the path needs a blank after it so that it
  // can be read back up to its first blank.
  // A path too long for its place keeps its end behind "...", as the other
  // labels cut paths: the end names the data set. The item keeps the path
  // whole beside its line.
  const std::size_t room =
      kDataSetCountEndColumn - std::min<std::size_t>(count_text.size() + 1, kDataSetCountEndColumn);
  std::string shown(path);
  if (shown.size() > room && room > 3) shown = "..." + shown.substr(shown.size() - (room - 3));
  if (shown.size() + 1 + count_text.size() <= kDataSetCountEndColumn) {
    std::string line(kDataSetListLineWidth, ' ');
    line.replace(0, shown.size(), shown);
    line.replace(kDataSetCountEndColumn - count_text.size(), count_text.size(), count_text);
    return line;
  }
  return shown + " " + std::string(count_text) +
         std::string(kDataSetListLineWidth - kDataSetCountEndColumn, ' ');
}

namespace {

// Whether the line opens a section, and whether that is the data sets' own.
bool IsSectionLine(std::string_view line) { return !line.empty() && line[0] == '['; }
bool IsDataSetSection(std::string_view line) {
  return AsciiUpper(TrimTrailingBlanks(line)) == AsciiUpper(kDataLocationsSection);
}

// Calls visit(line, in_data_sets) for every line after the first.
template <typename Visit>
void ForEachSettingsLine(std::string_view settings_text, Visit visit) {
  const std::vector<std::string_view> lines = SplitLines(settings_text);
  bool in_data_sets = true;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (IsSectionLine(lines[i])) in_data_sets = IsDataSetSection(lines[i]);
    visit(lines[i], in_data_sets);
  }
}

}  // namespace

std::vector<DataSetListItem> ParseDataSetList(std::string_view settings_text) {
  std::vector<DataSetListItem> items;
  ForEachSettingsLine(settings_text, [&](std::string_view line, bool in_data_sets) {
    if (!in_data_sets || line.size() <= kDataFileLocationKey.size()) return;
    const std::string_view rest = line.substr(kDataFileLocationKey.size());
    // Files written by the program read the same by the last "," as by the
    // first; only by the last does a directory name holding "," or "*" read
    // back whole.
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos) return;
    DataSetListItem item;
    item.count_text = std::string(rest.substr(comma + 1));
    std::string_view path = rest.substr(0, comma);
    if (!path.empty() && path.back() == '*') {
      item.is_default = true;
      path.remove_suffix(1);
    }
    item.path = std::string(path);
    item.line = DataSetListLine(item.path, item.count_text);
    items.push_back(std::move(item));
  });
  return items;
}

std::string OtherSettingsSections(std::string_view settings_text) {
  std::string kept;
  ForEachSettingsLine(settings_text, [&](std::string_view line, bool in_data_sets) {
    if (in_data_sets) return;
    kept += line;
    kept += kLineEnd;
  });
  return kept;
}

std::optional<std::string> SettingValue(std::string_view settings_text, std::string_view section,
                                        std::string_view key) {
  const std::vector<std::string_view> lines = SplitLines(settings_text);
  const std::string wanted_section = AsciiUpper(section);
  const std::string wanted_key = AsciiUpper(key);
  bool in_section = false;
  for (std::string_view line : lines) {
    if (IsSectionLine(line)) {
      in_section = AsciiUpper(TrimTrailingBlanks(line)) == wanted_section;
      continue;
    }
    line = TrimLeadingBlanks(line);
    if (!in_section || AsciiUpper(line.substr(0, wanted_key.size())) != wanted_key) continue;
    std::string value = StripTrailingBlanks(TrimLeadingBlanks(line.substr(wanted_key.size())));
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> ReadSharingServer(std::string_view settings_path) {
  Result<std::string> text = ReadSettingsFile(settings_path);
  if (!text) return std::nullopt;
  return SettingValue(*text, kSharingSection, kServerKey);
}

Result<std::vector<DataSetListItem>> LoadDataSetList(std::string_view settings_path) {
  Result<std::string> text = ReadSettingsFile(settings_path);
  if (!text) return text.error();
  return ParseDataSetList(*text);
}

std::optional<std::string> DefaultDataSet(const std::vector<DataSetListItem>& items) {
  for (const DataSetListItem& item : items) {
    if (!item.is_default) continue;
    std::string path = StripTrailingBlanks(item.path);
    if (path.empty()) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> ReadDefaultDataSet(std::string_view settings_path,
                                              std::string* problem) {
  Result<std::vector<DataSetListItem>> items = LoadDataSetList(settings_path);
  if (!items) {
    if (problem && items.error().operation.empty()) *problem = items.error().message;
    return std::nullopt;
  }
  return DefaultDataSet(*items);
}

std::string FormatDataSetChoice(const std::vector<DataSetListItem>& items,
                                std::optional<std::size_t> selected) {
  std::string text = std::string(kDataLocationsSection) + std::string(kLineEnd);
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += DataSetEntryLine(items[i].path, std::to_string(CountValue(items[i].count_text)),
                             selected && *selected == i);
    text += kLineEnd;
  }
  return text;
}

Result<std::optional<std::string>> SaveDataSetChoice(const std::vector<DataSetListItem>& items,
                                                     std::optional<std::size_t> selected,
                                                     std::string_view settings_path) {
  if (Status s = ReplaceFile(settings_path,
                             FormatDataSetChoice(items, selected) + KeptSections(settings_path));
      !s) {
    return s.error();
  }
  if (selected && *selected < items.size())
    return std::optional<std::string>(items[*selected].path);
  return std::optional<std::string>();
}

}  // namespace kinfold
