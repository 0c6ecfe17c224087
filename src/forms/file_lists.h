#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"
#include "host/drives.h"
#include "host/error.h"

namespace kinfold {

// The drives and directories the file lists show (see host/drives.h for what
// a drive is). The host's own is the default; tests give the lists a fake one
// through Application::set_file_system.
class FileSystemView {
 public:
  virtual ~FileSystemView() = default;
  virtual std::vector<std::string> Drives() = 0;
  // The drive that holds `path`: the longest mount point above it.
  virtual std::string DriveOf(std::string_view path) = 0;
  // The entries of a directory, "." and ".." left out; hidden ones (names
  // beginning with ".") included, for the lists to leave out.
  virtual Result<std::vector<DirectoryEntry>> List(std::string_view directory) = 0;
  virtual std::string CurrentDirectory() = 0;
};

// The host's own file system.
FileSystemView& DefaultFileSystem();

// DOS wildcards: "*" any run of characters, "?" one character, "*.*" every
// name, a closing "." names without an extension; several patterns joined
// by ";". Letters match without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The directory above `path` ("/" stays "/").
std::string ParentDir(std::string_view path);

// The drives, one row per drive in a list, or a drop-down list: the current
// drive alone in a box one row high, where Up and Down move through the
// drives, and Alt+Down, F4 or a click drop the list down below the box (over
// the controls there). In the open list the arrows highlight, Enter, F4 or a
// click chooses, Esc closes it unchanged. Change is raised when the user or
// the program changes the drive.
class DriveListBox : public ListBox {
 public:
  // Rows of an open drop-down list; more drives scroll.
  static constexpr int kDropDownRows = 8;

  DriveListBox(Container& container, std::string name, int index = -1);

  const std::string& drive() const { return drive_; }
  // Fails, changing nothing, when the drive cannot be read.
  Status set_drive(std::string drive);
  void Refresh();
  bool dropped_down() const { return open_; }

  std::function<void()> on_change;
  // A change the user asked for failed; the drive stays as it was.
  std::function<void(const Error&)> on_error;

  void Draw(Canvas& canvas, bool focused) override;
  // A drop-down box draws its one row, and its open list over others.
  bool PaintsEveryCell() const override { return !IsDropDown(); }
  bool HandleChar(int ch) override;
  bool HandleKey(const Key& key) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;
  bool TakesEnterAndEsc() const override { return open_; }

 private:
  bool IsDropDown() const { return open_ || bounds().height <= 1; }
  void UserChoose(int index);
  void DropDown();
  // Closes the open list, choosing the highlighted drive when `choose`.
  void CloseUp(bool choose);
  void MoveHighlight(int to);
  std::string drive_;
  bool open_ = false;
  int highlight_ = 0;
  int open_top_ = 0;  // the first drive the open list shows
};

// The directories around the current one: the path from the root down to
// it, then its subdirectories. Items are indexed as the path's levels from
// -1 (the current directory), -2 (its parent) up to the root, and 0 on for
// the subdirectories. Highlighting an item with the arrows only selects it;
// Enter or a double-click opens it.
class DirListBox : public ListBox {
 public:
  DirListBox(Container& container, std::string name, int index = -1);

  const std::string& path() const { return path_; }
  // Fails, changing nothing, when the directory cannot be read. Raises
  // Change when the path changes.
  Status set_path(std::string path);
  // The full path of an item by the index above; "" outside.
  std::string DirItem(int index) const;
  // The highlighted item by the same index; -1 is the current directory.
  int dir_index() const;
  void set_dir_index(int index);
  int SubdirectoryCount() const { return static_cast<int>(subdirs_.size()); }
  void Refresh();

  std::function<void()> on_change;
  std::function<void(const Error&)> on_error;

  bool HandleChar(int ch) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;
  void Draw(Canvas& canvas, bool focused) override;

 protected:
  std::string_view DisplayText(int index, std::string& scratch) const override;

 private:
  void Rebuild();
  void Open(int row);
  std::string path_;
  std::vector<std::string> levels_;  // root first, the current directory last
  std::vector<std::string> subdirs_;
  StringListModel rows_;
};

// The files of a directory that match a pattern, hidden files left out,
// sorted without regard to case.
class FileListBox : public ListBox {
 public:
  FileListBox(Container& container, std::string name, int index = -1);

  const std::string& path() const { return path_; }
  // Reads the directory afresh; raises PathChange when the path changes.
  Status set_path(std::string path);
  const std::string& pattern() const { return pattern_; }
  // Reads the list afresh; raises PatternChange when the pattern changes.
  void set_pattern(std::string pattern);
  // The selected file's name, "" when none.
  std::string file_name() const { return text(); }
  // A name typed by the user: a directory part moves the list there first;
  // the rest becomes the pattern; a plain name (no "*", "?", ";") that the
  // list then shows raises DblClick, as choosing it would.
  Status set_file_name(std::string name);
  void Refresh();

  std::function<void()> on_path_change;
  std::function<void()> on_pattern_change;

  void Draw(Canvas& canvas, bool focused) override;

 private:
  std::string path_;
  std::string pattern_ = "*.*";
  StringListModel files_;
};

}  // namespace kinfold
