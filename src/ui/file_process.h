#pragma once

#include <optional>
#include <string>

#include "forms/controls.h"
#include "forms/dialog.h"
#include "forms/file_lists.h"

namespace kinfold {

// What the file is chosen for: opening refuses a name that does not exist,
// saving accepts any.
enum class FileAction { kOpen, kSave };

struct FileChoice {
  std::string name;       // as typed or picked, without a directory part
  std::string directory;  // the directory the file list showed
};

// The file dialog: a name box, the files of the current directory that match
// the pattern, the directories around it and the drives. Insert on the file
// list copies the highlighted file to a .RUN name, Delete deletes it. FILESET
// fills and shows it; it answers the chosen file.
class FileProcess : public Dialog<FileChoice> {
 public:
  explicit FileProcess(Application& app);

  void set_action(FileAction action) { action_ = action; }

  void OkFileDialog();
  void AcceptFileDialog();
  void CopyRunFile();
  void DeleteRunFile();

  Label Label1{*this, "Label1"};
  TextBox Text1{*this, "Text1"};
  Label Label2{*this, "Label2"};
  FileListBox File1{*this, "File1"};
  DirListBox Dir1{*this, "Dir1"};
  DriveListBox Drive1{*this, "Drive1"};
  CommandButton Command1{*this, "Command1"};
  CommandButton Command2{*this, "Command2"};

 private:
  // A file system error: shown in a box titled with the caption; the lists
  // go back to the directory of Dir1.
  void ShowListError(const Error& error, bool reset_file_path);
  void ShowError(const std::string& text);
  void WireLists();

  FileAction action_ = FileAction::kOpen;
  // While OK chooses the typed name: the name the answer carries.
  std::optional<std::string> typed_name_;
};

}  // namespace kinfold
