#include "settings/data_sets.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <set>
#include <utility>

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kIndividualFile = "Indiv2.Dat";
constexpr std::uint64_t kIndividualRecordBytes = 92;

std::string WithSeparator(std::string_view dir) {
  std::string d(dir);
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

// The numeric value of a count text: digits after leading blanks, saturating.
std::uint64_t CountValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < UINT64_MAX / 10 - 10)
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return value;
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

std::optional<std::uint16_t> DataSetCount(std::string_view directory) {
  const std::string file = ResolvePath(JoinPath(directory, kIndividualFile));
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::uint64_t records = static_cast<std::uint64_t>(st.st_size) / kIndividualRecordBytes;
  // Fewer than two whole records would give a count below 1, which as an
  // unsigned number would wrap to 65535.
  if (records < 2) return std::nullopt;
  return static_cast<std::uint16_t>(records - 1);
}

void WriteDataSetEntry(std::string& text, std::string_view path) {
  // A directory name may hold a line end here, which would split the entry
  // into lines of its own making.
  if (path.find_first_of("\r\n") != std::string_view::npos) return;
  const std::optional<std::uint16_t> count = DataSetCount(path);
  if (!count || *count == 0) return;
  text += DataSetEntryLine(path, std::to_string(*count), false);
  text += kLineEnd;
}

std::vector<std::string> ListSubdirectories(std::string_view directory,
                                            std::optional<std::uint64_t> device) {
  std::vector<std::string> names;
  const std::string dir = WithSeparator(directory);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* entry = readdir(d)) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name.front() == '.') continue;
    struct stat st;
    if (lstat((dir + std::string(name)).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) continue;
    if (device && static_cast<std::uint64_t>(st.st_dev) != *device) continue;
    names.emplace_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string DriveRoot(std::string_view directory) {
  std::string dir = WithSeparator(directory);
  char resolved[PATH_MAX];
  if (realpath(dir.c_str(), resolved) == nullptr) return "/";
  std::string path = resolved;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "/";
  const dev_t device = st.st_dev;
  while (path != "/") {
    std::string parent = path.substr(0, path.find_last_of('/'));
    if (parent.empty()) parent = "/";
    struct stat pst;
    if (stat(parent.c_str(), &pst) != 0 || pst.st_dev != device) break;
    path = parent;
  }
  return WithSeparator(path);
}

std::string CurrentDriveRoot() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return "/";
  return DriveRoot(cwd);
}

SearchResult FindDataSets(std::string_view root, const SearchProgress& progress) {
  SearchResult result;
  result.settings_text = std::string(kDataLocationsSection) + std::string(kLineEnd);
  const std::string start = WithSeparator(root);
  struct stat st;
  if (stat(start.c_str(), &st) != 0) return result;
  const std::uint64_t device = static_cast<std::uint64_t>(st.st_dev);
  // Directories already queued, so a bind mount of a directory into itself
  // cannot make the walk endless.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen{{device, st.st_ino}};

  if (FileExists(JoinPath(start, kIndividualFile))) WriteDataSetEntry(result.settings_text, start);
  std::deque<std::string> queue{start};
  while (!queue.empty()) {
    const std::string dir = std::move(queue.front());
    queue.pop_front();
    for (const std::string& name : ListSubdirectories(dir, device)) {
      const std::string path = dir + name;
      if (progress && !progress(path + " ...")) {
        result.stopped = true;
        return result;
      }
      struct stat sub;
      if (stat(path.c_str(), &sub) != 0) continue;
      if (!seen.emplace(static_cast<std::uint64_t>(sub.st_dev), sub.st_ino).second) continue;
      const std::string data_set = path + "/";
      if (FileExists(JoinPath(data_set, kIndividualFile))) {
        WriteDataSetEntry(result.settings_text, data_set);
      }
      queue.push_back(data_set);
    }
  }
  return result;
}

namespace {

// A stopped search has not looked everywhere: the default entry of the old
// settings file stays the default, marked on the entry found for it or kept
// as it was after the entries found.
void KeepDefaultEntry(std::string_view settings_path, std::string& settings_text) {
  Result<std::string> old_text = ReadFile(settings_path);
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

Result<SearchResult> SearchDataSets(std::string_view settings_path, const SearchProgress& progress,
                                    std::optional<std::string> root) {
  SearchResult result = FindDataSets(root ? *root : CurrentDriveRoot(), progress);
  if (result.stopped) KeepDefaultEntry(settings_path, result.settings_text);
  if (Status s = ReplaceFile(settings_path, result.settings_text); !s) return s.error();
  return result;
}

std::string DataSetListLine(std::string_view path, std::string_view count_text) {
  // The count ends in column 48; the path needs a blank after it so that it
  // can be read back up to its first blank.
  if (path.size() + 1 + count_text.size() <= kDataSetCountEndColumn) {
    std::string line(kDataSetListLineWidth, ' ');
    line.replace(0, path.size(), path);
    line.replace(kDataSetCountEndColumn - count_text.size(), count_text.size(), count_text);
    return line;
  }
  return std::string(path) + " " + std::string(count_text) +
         std::string(kDataSetListLineWidth - kDataSetCountEndColumn, ' ');
}

std::vector<DataSetListItem> ParseDataSetList(std::string_view settings_text) {
  std::vector<DataSetListItem> items;
  const std::vector<std::string_view> lines = SplitLines(settings_text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.size() <= kDataFileLocationKey.size()) continue;
    const std::string_view rest = line.substr(kDataFileLocationKey.size());
    // The count follows the last ",", and a "*" just before it marks the
    // default. Files written by the program read the same as by the first ","
    // and the first "*"; this way a directory name holding either still
    // reads back whole.
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos) continue;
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
  }
  return items;
}

Result<std::vector<DataSetListItem>> LoadDataSetList(std::string_view settings_path) {
  Result<std::string> text = ReadFile(settings_path);
  if (!text) return text.error();
  return ParseDataSetList(*text);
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
  if (Status s = ReplaceFile(settings_path, FormatDataSetChoice(items, selected)); !s) {
    return s.error();
  }
  if (selected && *selected < items.size())
    return std::optional<std::string>(items[*selected].path);
  return std::optional<std::string>();
}

}  // namespace kinfold
