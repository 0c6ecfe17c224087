/*
 * Fills list boxes with drives, directories and files read through a FileSystemView, which by
 * default asks the host. Each list keeps the drive or path it stands at. A move first tries the
 * new place, so that a failure changes nothing, then stores it, rebuilds the rows and only then
 * raises the change handler. Choices of the user run through the same setters. A list that has no
 * content yet fills itself when it is drawn. The lists do not know each other here, so a handler
 * has to carry a new drive or path from one to the next.
 */
#include "forms/file_lists.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "forms/application.h"
#include "forms/form.h"
#include "host/cp437.h"
#include "host/files.h"

namespace kinfold {
namespace {

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Names that differ only in case count as equal here, so a sort leaves their order among
// themselves open.
bool LessNoCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

// Matches the whole name without regard to case; "?" stands for one character and "*" for any run,
// also an empty one.
bool Glob(std::string_view name, std::string_view pat) {
  // Iterative matching with one backtrack point for the last "*".
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || Lower(pat[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one character more and matching resumes after it. With
      // "a*bd" and "abcbd", the "*" first takes nothing, fails at "c", then grows to "bc" and the
      // rest fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool MatchOne(std::string_view name, std::string_view pat) {
  while (!pat.empty() && pat.front() == ' ') pat.remove_prefix(1);
  while (!pat.empty() && pat.back() == ' ') pat.remove_suffix(1);
  if (pat.empty()) return false;
  // Unlike a plain match, "*.*" also takes names without a dot.
  if (pat == "*.*" || pat == "*") return true;
  // Holds only when the sole dot is the last character, so "a.b." is matched as it is spelled.
  if (pat.back() == '.' && pat.find('.') == pat.size() - 1) {
    // "NAME." and "*." are names without an extension.
    return name.find('.') == std::string_view::npos && Glob(name, pat.substr(0, pat.size() - 1));
  }
  return Glob(name, pat);
}

class HostFileSystem : public FileSystemView {
 public:
  std::vector<std::string> Drives() override { return MountedDrives(); }
  std::string DriveOf(std::string_view path) override {
    return DriveHolding(MountedDrives(), path);
  }
  Result<std::vector<DirectoryEntry>> List(std::string_view directory) override {
    return ListDirectory(directory);
  }
  // The qualified name reaches the free function; without it the method would call itself.
  std::string CurrentDirectory() override { return kinfold::CurrentDirectory(); }
};

}  // namespace

FileSystemView& DefaultFileSystem() {
  // Made at the first call and kept until the program ends; callers get a reference and own
  // nothing.
  static HostFileSystem fs;
  return fs;
}

// Tries the parts between semicolons in turn until one fits. An empty pattern, or an empty part as
// in "*.c;", matches nothing.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t start = 0;
  while (start <= pattern.size()) {
    size_t end = pattern.find(';', start);
    if (end == std::string_view::npos) end = pattern.size();
    if (MatchOne(name, pattern.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// "/a/b" gives "/a", and "/a" gives "/". The root is its own parent, so a walk upwards must stop
// there itself.
std::string ParentDir(std::string_view path) {
  if (path.size() <= 1) return "/";
  size_t slash = path.find_last_of('/');
  if (slash == 0 || slash == std::string_view::npos) return "/";
  return std::string(path.substr(0, slash));
}

namespace {
std::string Normalize(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return std::string(1, '/');
  return path;
}
}  // namespace

// DriveListBox.

DriveListBox::DriveListBox(Container& container, std::string name, int index)
    : ListBox(container, std::move(name), index) {}

void DriveListBox::Refresh() {
  FileSystemView& fs = app().file_system();
  // Only a list that has no drive yet takes that of the current directory; a drive set before
  // survives a refresh.
  if (drive_.empty()) drive_ = fs.DriveOf(fs.CurrentDirectory());
  Clear();
  for (const std::string& d : fs.Drives()) AddItem(d);
  for (int i = 0; i < ListCount(); ++i) {
    if (List(i) == drive_) set_list_index(i);
  }
}

Status DriveListBox::set_drive(std::string drive) {
  drive = Normalize(std::move(drive));
  FileSystemView& fs = app().file_system();
  // Any path will do, since it is turned into the drive that holds it before anything is compared
  // or stored.
  drive = fs.DriveOf(drive);
  auto listing = fs.List(drive);
  if (!listing.ok()) return listing.error();
  bool changed = drive != drive_;
  drive_ = drive;
  Refresh();
  if (changed && on_change) on_change();
  return Status();
}

void DriveListBox::UserChoose(int index) {
  // Arrow keys and the wheel pass the neighbouring index unchecked; a step beyond either end stops
  // here.
  if (index < 0 || index >= ListCount()) return;
  Status s = set_drive(List(index));
  if (!s.ok()) {
    // The drive did not change, so the refill selects the old one again before the handler hears
    // of the error.
    Refresh();
    if (on_error) on_error(s.error());
  }
}

void DriveListBox::DropDown() {
  if (ListCount() == 0) Refresh();
  if (open_ || ListCount() == 0) return;
  open_ = true;
  highlight_ = std::max(0, list_index());
  // Starts from the top, then lets MoveHighlight scroll just far enough to show the current drive.
  open_top_ = 0;
  MoveHighlight(highlight_);
  Rect b = bounds();
  // The box row, then the list in a box of its own.
  Move(b.top, b.left, 3 + std::min(ListCount(), kDropDownRows), b.width);
}

void DriveListBox::CloseUp(bool choose) {
  if (!open_) return;
  // The list is closed and back to one row before UserChoose runs, so handlers find the box in its
  // closed state.
  open_ = false;
  Rect b = bounds();
  Move(b.top, b.left, 1, b.width);
  // Choosing the drive that is already selected does nothing, so the drive is not read again.
  if (choose && highlight_ != list_index()) UserChoose(highlight_);
}

void DriveListBox::MoveHighlight(int to) {
  // The inner max keeps the upper bound from falling below 0 for an empty list, which clamp does
  // not allow.
  highlight_ = std::clamp(to, 0, std::max(0, ListCount() - 1));
  if (highlight_ < open_top_) open_top_ = highlight_;
  // Scrolls by as little as needed: from the top, moving to row kDropDownRows makes row 1 the
  // first one shown.
  if (highlight_ >= open_top_ + kDropDownRows) open_top_ = highlight_ - kDropDownRows + 1;
}

bool DriveListBox::HandleChar(int ch) {
  if (!open_) return ListBox::HandleChar(ch);
  if (ch == 13 || ch == 27) {
    CloseUp(ch == 13);
    return true;
  }
  return false;
}

bool DriveListBox::HandleKey(const Key& key) {
  if (ListCount() == 0) Refresh();
  bool toggle = key.code == keys::F(4) && key.shift == 0;
  toggle = toggle || ((key.code == keys::kDown || key.code == keys::kUp) && key.shift == kAltMask);
  if (IsDropDown() && toggle) {
    if (open_) {
      CloseUp(true);
    } else {
      DropDown();
    }
    return true;
  }
  if (open_) {
    // One row less than a full page, so that paging down from the last row in view leaves that row
    // in sight at the top.
    int page = kDropDownRows - 1;
    // A key with any shift state becomes 0 and so takes the default branch, which closes the list.
    switch (key.shift == 0 ? key.code : 0) {
      case keys::kUp:
        MoveHighlight(highlight_ - 1);
        return true;
      case keys::kDown:
        MoveHighlight(highlight_ + 1);
        return true;
      case keys::kPageUp:
        MoveHighlight(highlight_ - page);
        return true;
      case keys::kPageDown:
        MoveHighlight(highlight_ + page);
        return true;
      case keys::kHome:
        MoveHighlight(0);
        return true;
      case keys::kEnd:
        MoveHighlight(ListCount() - 1);
        return true;
      default:
        // Tab and the rest close the list and go on as usual.
        CloseUp(false);
        return false;
    }
  }
  int at = list_index();
  if (key.code == keys::kUp && key.shift == 0) {
    UserChoose(at - 1);
    return true;
  }
  if (key.code == keys::kDown && key.shift == 0) {
    UserChoose(at + 1);
    return true;
  }
  return ListBox::HandleKey(key);
}

void DriveListBox::HandleMouse(const MouseEvent& mouse, int row, int col) {
  if (ListCount() == 0) Refresh();
  bool wheel = mouse.action == MouseAction::kWheelUp || mouse.action == MouseAction::kWheelDown;
  int step = mouse.action == MouseAction::kWheelUp ? -1 : 1;
  if (open_) {
    if (wheel) {
      MoveHighlight(highlight_ + step);
    } else if (row == 0) {
      CloseUp(false);
    } else if (row >= 2 && row < bounds().height - 1 && open_top_ + row - 2 < ListCount()) {
      highlight_ = open_top_ + row - 2;
      CloseUp(true);
    }
    return;
  }
  if (IsDropDown()) {
    // The box shows the current drive; a click drops the list down, the
    // wheel moves on.
    if (wheel) {
      UserChoose(list_index() + step);
    } else {
      DropDown();
    }
    return;
  }
  // A click on a row goes through UserChoose instead of the plain selection, so that the drive is
  // tried first and a failure puts the selection back.
  if (mouse.action == MouseAction::kClick && top_index() + row < ListCount()) {
    UserChoose(top_index() + row);
    return;
  }
  ListBox::HandleMouse(mouse, row, col);
}

void DriveListBox::Draw(Canvas& cv, bool focused) {
  if (ListCount() == 0) Refresh();
  // A list left open when the focus moved on closes unchanged.
  if (open_ && !focused) CloseUp(false);
  if (!IsDropDown()) {
    ListBox::Draw(cv, focused);
    return;
  }
  // Read only now, because CloseUp above changes the height.
  Rect b = bounds();
  int fg = focused ? back_color() : fore_color();
  int bg = focused ? fore_color() : back_color();
  cv.Fill(Rect{0, 0, 1, b.width}, ' ', fg, bg);
  std::vector<std::string> drives;
  for (int i = 0; i < ListCount(); ++i) drives.push_back(List(i));
  // The drive is cut as the list shows it among the others, so that it reads
  // as its own.
  const auto current = std::find(drives.begin(), drives.end(), drive_);
  if (current == drives.end()) drives.push_back(drive_);
  const std::string shown = CutMiddleDistinct(drives, b.width - 1)[static_cast<std::size_t>(
      current == drives.end() ? drives.size() - 1 : current - drives.begin())];
  cv.Text(0, 0, shown, fg, bg);
  cv.Put(0, b.width - 1, cp437::kArrowDown, fg, bg);
  if (!open_) return;
  // The box row and two border rows hold no items: an open height of 5 leaves 2.
  int rows = b.height - 3;
  drives.resize(static_cast<std::size_t>(ListCount()));
  const std::vector<std::string> shown_items = CutMiddleDistinct(drives, b.width - 2);
  cv.Fill(Rect{1, 0, rows + 2, b.width}, ' ', fore_color(), back_color());
  cv.Box(Rect{1, 0, rows + 2, b.width}, fore_color(), back_color());
  for (int r = 0; r < rows; ++r) {
    int at = open_top_ + r;
    bool lit = at == highlight_;
    int rfg = lit ? back_color() : fore_color();
    int rbg = lit ? fore_color() : back_color();
    cv.Fill(Rect{2 + r, 1, 1, b.width - 2}, ' ', rfg, rbg);
    if (at >= 0 && at < static_cast<int>(shown_items.size())) {
      cv.Text(2 + r, 1, shown_items[static_cast<std::size_t>(at)], rfg, rbg);
    }
  }
}

// DirListBox.

DirListBox::DirListBox(Container& container, std::string name, int index)
    : ListBox(container, std::move(name), index) {
  // The model holds absolute paths while DisplayText shows short, indented names, so List(row)
  // gives a path that can be opened directly.
  set_model(&rows_);
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, since equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// The directory an absolute path names, as it stands on disk: "." and ".."
// are taken as they read, so the result holds neither, and a part that is
// not there as spelled is found without regard to case (the first match in
// byte order), as names were found on DOS. Fails when a part matches nothing
// or the directory cannot be read.
Result<std::string> ResolveDirectory(FileSystemView& fs, std::string_view path) {
  std::vector<std::string_view> parts;
  // The parts are views into the path, so its text must outlive them. For "/a/../b" the ".."
  // removes "a" and "b" alone remains; at the root a ".." has nothing to remove and is ignored.
  for (size_t pos = 0; pos <= path.size();) {
    size_t end = std::min(path.find('/', pos), path.size());
    std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string spelled = "/";
  for (std::string_view part : parts) spelled = JoinPath(spelled, part);
  // The path as spelled is tried first, so the search through each level below is needed only when
  // that fails.
  auto listing = fs.List(spelled);
  if (listing.ok()) return spelled;

  std::string resolved = "/";
  for (std::string_view part : parts) {
    std::string exact = JoinPath(resolved, part);
    auto entries = fs.List(resolved);
    std::string found;
    if (entries.ok()) {
      for (const DirectoryEntry& e : *entries) {
        if (!e.is_directory) continue;
        if (e.name == part) {
          found = e.name;
          break;
        }
        // Keeps the smallest name in byte order, whatever order the listing has: for "src", "SRC"
        // wins over "Src". An exact match ends the search above.
        if (EqualNoCase(e.name, part) && (found.empty() || e.name < found)) found = e.name;
      }
    }
    // A level that cannot be listed, or has no match, keeps the given spelling; the last listing
    // then decides whether the path works.
    resolved = found.empty() ? exact : JoinPath(resolved, found);
  }
  // The last listing says whether the directory found can be read.
  auto last = fs.List(resolved);
  if (!last.ok()) return last.error();
  return resolved;
}

// The absolute path a list moves to: empty means the current directory, a
// relative one is taken from where the list stands. Fails when it cannot be
// read, so the list stays where it was.
Result<std::string> ReadablePath(FileSystemView& fs, const std::string& current, std::string path) {
  // The order counts: the empty path is replaced before front() looks at its first character.
  if (path.empty()) path = fs.CurrentDirectory();
  if (path.front() != '/') path = JoinPath(current.empty() ? fs.CurrentDirectory() : current, path);
  return ResolveDirectory(fs, path);
}

}  // namespace

Status DirListBox::set_path(std::string path) {
  Result<std::string> target = ReadablePath(app().file_system(), path_, std::move(path));
  if (!target.ok()) return target.error();
  // Compared before the move below empties the target. The rows are rebuilt even when the path is
  // the same, so setting it again rereads the directory.
  bool changed = *target != path_;
  path_ = std::move(*target);
  Rebuild();
  if (changed && on_change) on_change();
  return Status();
}

void DirListBox::Refresh() {
  // The first fill goes through set_path and so raises the change handler. If it fails, the path
  // stays empty and the next Draw tries again.
  if (path_.empty()) {
    (void)set_path(app().file_system().CurrentDirectory());
    return;
  }
  Rebuild();
}

// Lays out the rows as the path from the root down, then the subdirectories. The other methods
// count on this order: row numbers below levels_.size() are levels, the rest index subdirs_.
void DirListBox::Rebuild() {
  levels_.clear();
  for (std::string p = path_;; p = ParentDir(p)) {
    // The walk goes upwards, so each parent is put in front: "/a/b" yields "/", "/a", "/a/b".
    levels_.insert(levels_.begin(), p);
    if (p == "/") break;
  }
  subdirs_.clear();
  auto listing = app().file_system().List(path_);
  // A directory that cannot be read shows its levels without subdirectories.
  if (listing.ok()) {
    for (const DirectoryEntry& e : *listing) {
      if (e.is_directory && !e.name.empty() && e.name[0] != '.') subdirs_.push_back(e.name);
    }
  }
  std::sort(subdirs_.begin(), subdirs_.end(), LessNoCase);
  rows_.Clear();
  for (const std::string& l : levels_) rows_.Insert(rows_.Count(), l);
  for (const std::string& s : subdirs_) rows_.Insert(rows_.Count(), JoinPath(path_, s));
  // The rows were changed directly in the model, so the list has to be told before a row is
  // selected.
  ItemsChanged();
  // The last level is the open directory itself.
  ListBox::set_list_index(static_cast<int>(levels_.size()) - 1);
}

std::string_view DirListBox::DisplayText(int row, std::string& scratch) const {
  int depth = static_cast<int>(levels_.size());
  if (row < depth) {
    const std::string& p = levels_[row];
    std::string name = p == "/" ? "/" : p.substr(p.find_last_of('/') + 1);
    // Each level is indented by its depth. For "/a/b" with a subdirectory "c", the rows have 0, 1,
    // 2 and 3 blanks before "/", "a", "b" and "c".
    scratch = std::string(row, ' ') + name;
  } else {
    scratch = std::string(depth, ' ') + subdirs_[row - depth];
  }
  return scratch;
}

// Counts subdirectories from 0 and levels backwards from -1, the open directory. In "/a/b", -2 is
// "/a" and -3 is "/"; beyond either end the result is empty.
std::string DirListBox::DirItem(int index) const {
  int depth = static_cast<int>(levels_.size());
  if (index < 0) {
    int level = depth + index;
    return level >= 0 ? levels_[level] : std::string();
  }
  if (index >= static_cast<int>(subdirs_.size())) return {};
  return JoinPath(path_, subdirs_[index]);
}

int DirListBox::dir_index() const {
  int depth = static_cast<int>(levels_.size());
  int row = list_index();
  if (row < 0) return -1;
  return row < depth ? row - depth : row - depth;
}

void DirListBox::set_dir_index(int index) {
  int depth = static_cast<int>(levels_.size());
  // Adding the depth turns such an index into a row: with 3 levels, -1 is row 2 and 0 is row 3.
  ListBox::set_list_index(index + depth);
}

void DirListBox::Open(int row) {
  // A copy of the path, so it stays valid while set_path clears and refills the rows.
  std::string target = List(row);
  if (target.empty()) return;
  Status s = set_path(target);
  if (!s.ok() && on_error) on_error(s.error());
}

bool DirListBox::HandleChar(int ch) {
  if (ch == 13 && list_index() >= 0) {
    Open(list_index());
    return true;
  }
  return false;
}

void DirListBox::HandleMouse(const MouseEvent& mouse, int row, int col) {
  // The list handles the press first; a single click gets no further than that, and a double-click
  // then also opens the row.
  ListBox::HandleMouse(mouse, row, col);
  if (mouse.action == MouseAction::kDoubleClick && top_index() + row < ListCount()) {
    Open(top_index() + row);
  }
}

void DirListBox::Draw(Canvas& cv, bool focused) {
  if (path_.empty()) Refresh();
  ListBox::Draw(cv, focused);
}

// FileListBox.

void FileListBox::Draw(Canvas& cv, bool focused) {
  // Refresh sets the path even when the directory cannot be read, so this happens only once.
  if (path_.empty()) Refresh();
  ListBox::Draw(cv, focused);
}

FileListBox::FileListBox(Container& container, std::string name, int index)
    : ListBox(container, std::move(name), index) {
  set_model(&files_);
}

Status FileListBox::set_path(std::string path) {
  Result<std::string> target = ReadablePath(app().file_system(), path_, std::move(path));
  if (!target.ok()) return target.error();
  bool changed = *target != path_;
  path_ = std::move(*target);
  Refresh();
  if (changed && on_path_change) on_path_change();
  return Status();
}

void FileListBox::set_pattern(std::string pattern) {
  bool changed = pattern != pattern_;
  pattern_ = std::move(pattern);
  // Reads the directory again even for the same pattern; only the event depends on a change.
  Refresh();
  if (changed && on_pattern_change) on_pattern_change();
}

void FileListBox::Refresh() {
  FileSystemView& fs = app().file_system();
  // Taking the current directory here raises no path event, unlike a call of set_path.
  if (path_.empty()) path_ = Normalize(fs.CurrentDirectory());
  std::vector<std::string> names;
  auto listing = fs.List(path_);
  if (listing.ok()) {
    for (const DirectoryEntry& e : *listing) {
      // Directories and names that start with a dot are left out whatever the pattern says.
      if (e.is_directory || e.name.empty() || e.name[0] == '.') continue;
      if (MatchesPattern(e.name, pattern_)) names.push_back(e.name);
    }
  }
  std::sort(names.begin(), names.end(), LessNoCase);
  files_.Clear();
  for (std::string& n : names) files_.Insert(files_.Count(), std::move(n));
  set_model(&files_);
}

Status FileListBox::set_file_name(std::string name) {
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    std::string dir = slash == 0 ? "/" : name.substr(0, slash);
    Status s = set_path(dir);
    // Returns before the pattern is touched, so a bad directory leaves the list as it was.
    if (!s.ok()) return s;
    name = name.substr(slash + 1);
  }
  set_pattern(name);
  bool plain = name.find_first_of("*?;") == std::string::npos;
  // A name without wildcards that matches a file counts as picking it: the file is selected and
  // the double-click handler runs. Without a match the list is left empty, no event is raised and
  // the result is still a success.
  if (plain && ListCount() > 0) {
    set_list_index(0);
    Raise(on_dbl_click);
  }
  return Status();
}

}  // namespace kinfold
