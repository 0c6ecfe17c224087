#include "settings/data_sets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <set>
#include <utility>

#include "family/family_database.h"
#include "gedcom/gedcom_reader.h"
#include "host/drives.h"
#include "host/files.h"
#include "host/lines.h"
#include "paf/paf_reader.h"

namespace kinfold {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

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

// The count of the DataSet in an open directory (see DataSetCount).
std::optional<std::uint32_t> DataSetCountAt(int dir_fd) {
  const std::optional<std::string> file = FindEntryAt(dir_fd, kIndividualFileName);
  struct stat st;
  if (!file || fstatat(dir_fd, file->c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  const std::uint64_t records = static_cast<std::uint64_t>(st.st_size) / kIndividualRecordLength;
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
std::optional<std::uint32_t> GedcomCountAt(int dir_fd, const std::string& name) {
  const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::optional<std::uint32_t> count = CountGedcomIndividualsIn(fd);
  close(fd);
  return WithIndividuals(count);
}

struct Subdirectory {
  std::string name;
  std::uint64_t device;
  std::uint64_t inode;
  bool is_gedcom_file = false;  // a regular file named *.ged, not a directory
};

// The subdirectories of an open directory stream as ListSubdirectories
// lists them, and with gedcom_files also its regular files (not symbolic
// links) whose names end in ".ged" in any case, all in byte order of the
// names. Each is looked at relative to the stream, so the cost does not grow
// with the depth of the directory.
std::vector<Subdirectory> ReadSubdirectories(DIR* d, std::optional<std::uint64_t> device,
                                             bool gedcom_files = false) {
  std::vector<Subdirectory> subdirectories;
  while (dirent* entry = readdir(d)) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name.front() == '.') continue;
    struct stat st;
    if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool gedcom_file = gedcom_files && S_ISREG(st.st_mode) && IsGedcomDataSet(name);
    if (!S_ISDIR(st.st_mode) && !gedcom_file) continue;
    if (!gedcom_file && device && static_cast<std::uint64_t>(st.st_dev) != *device) continue;
    subdirectories.push_back({std::string(name), static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino), gedcom_file});
  }
  std::sort(subdirectories.begin(), subdirectories.end(),
            [](const Subdirectory& a, const Subdirectory& b) { return a.name < b.name; });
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
  const int fd = open(ResolvePath(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::uint32_t> count = DataSetCountAt(fd);
  close(fd);
  return count;
}

void WriteDataSetEntry(std::string& text, std::string_view path) {
  AppendDataSetEntry(
      text, path,
      IsGedcomDataSet(path) ? WithIndividuals(CountGedcomIndividuals(path)) : DataSetCount(path));
}

std::vector<std::string> ListSubdirectories(std::string_view directory,
                                            std::optional<std::uint64_t> device) {
  std::vector<std::string> names;
  DIR* d = opendir(WithClosingSeparator(directory).c_str());
  if (d == nullptr) return names;
  for (Subdirectory& sub : ReadSubdirectories(d, device)) names.push_back(std::move(sub.name));
  closedir(d);
  return names;
}

SearchResult FindDataSets(std::string_view root, const SearchProgress& progress) {
  SearchResult result;
  result.settings_text = std::string(kDataLocationsSection) + std::string(kLineEnd);
  const std::string start = WithClosingSeparator(root);
  struct stat st;
  if (stat(start.c_str(), &st) != 0) return result;
  const std::uint64_t device = static_cast<std::uint64_t>(st.st_dev);
  // Directories already queued, so a bind mount of a directory into itself
  // cannot make the walk endless.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen{{device, st.st_ino}};

  // Everything inside a directory is looked at relative to it, and a
  // directory waiting its turn is kept open while few are, so that it is
  // never found again by resolving its path from the root: in a deep tree the
  // cost grows with the number of directories, not with their depth. The
  // others are opened by the path built from the listings' own names.
  struct Waiting {
    std::string path;
    int fd;  // the directory held open, or -1
  };
  constexpr std::size_t kHeldOpen = 64;
  std::size_t held = 0;
  std::deque<Waiting> queue{{start, -1}};
  auto close_waiting = [&] {
    for (const Waiting& w : queue) {
      if (w.fd >= 0) close(w.fd);
    }
  };
  bool first = true;
  while (!queue.empty()) {
    Waiting next = std::move(queue.front());
    queue.pop_front();
    if (next.fd >= 0) --held;
    const int fd =
        next.fd >= 0 ? next.fd : open(next.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
      close(fd);
      continue;
    }
    const std::string& dir = next.path;
    if (first) AppendDataSetEntry(result.settings_text, dir, DataSetCountAt(fd));
    first = false;
    for (const Subdirectory& sub : ReadSubdirectories(d, device, /*gedcom_files=*/true)) {
      const std::string path = dir + sub.name;
      if (sub.is_gedcom_file) {
        AppendDataSetEntry(result.settings_text, path, GedcomCountAt(fd, sub.name));
        continue;
      }
      if (progress && !progress(path + " ...")) {
        closedir(d);
        close_waiting();
        result.stopped = true;
        return result;
      }
      if (!seen.emplace(sub.device, sub.inode).second) continue;
      std::string data_set = path + "/";
      int sub_fd = openat(fd, sub.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub_fd >= 0) {
        AppendDataSetEntry(result.settings_text, data_set, DataSetCountAt(sub_fd));
        if (held < kHeldOpen) {
          ++held;
        } else {
          close(sub_fd);
          sub_fd = -1;
        }
      }
      queue.push_back({std::move(data_set), sub_fd});
    }
    closedir(d);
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
    // Files written by the program read the same by the last "," as by the
    // first; only by the last does a directory name holding "," or "*" read
    // back whole.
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

std::optional<std::string> DefaultDataSet(const std::vector<DataSetListItem>& items) {
  for (const DataSetListItem& item : items) {
    if (!item.is_default) continue;
    std::string path = StripTrailingBlanks(item.path);
    if (path.empty()) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> ReadDefaultDataSet(std::string_view settings_path) {
  Result<std::vector<DataSetListItem>> items = LoadDataSetList(settings_path);
  if (!items) return std::nullopt;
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
  if (Status s = ReplaceFile(settings_path, FormatDataSetChoice(items, selected)); !s) {
    return s.error();
  }
  if (selected && *selected < items.size())
    return std::optional<std::string>(items[*selected].path);
  return std::optional<std::string>();
}

}  // namespace kinfold
