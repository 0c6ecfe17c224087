#pragma once

#include <string>

#include "forms/forms.h"

namespace kinfold {

// The file dialog: a name box, the files of the current directory that match
// the pattern, the directories around it and the drives. Insert on the file
// list copies the highlighted file to a .RUN name, Delete deletes it. FILESET
// fills, shows and reads it.
class FileProcess : public Form {
 public:
  explicit FileProcess(Application& app);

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
};

}  // namespace kinfold
