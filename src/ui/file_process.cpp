/*
 * Runs the file dialog: the constructor lays out the controls and sets their handlers, which keep
 * the drive, directory and file lists on one path. OK hands the typed name to File1, whose
 * double-click handler may accept it and close the dialog within that call; typed_name_ carries
 * the user's spelling into it. Insert and Delete work on the highlighted file in Dir1's directory
 * and list the files again afterwards.
 */
#include "ui/file_process.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/message_box.h"
#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

// The copy's name: the answer in capitals, cut to 8 characters, then only
// digits and capital letters kept, so nothing typed can name another
// directory.
std::string RunFileName(const std::string& answer) {
  // The cut comes before the filter, so dropped characters count towards the 8: "my file.txt" is
  // cut to "MY FILE." and gives "MYFILE". An answer with nothing usable gives an empty name, which
  // CopyRunFile takes as a cancel.
  std::string cut = AsciiUpper(answer).substr(0, 8);
  std::string kept;
  for (char c : cut) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) kept += c;
  }
  return kept;
}

// The text less its directory part.
std::string NamePart(const std::string& text) {
  // "A/B.TXT" gives "B.TXT"; a text that ends in a slash gives an empty name.
  std::size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

FileProcess::FileProcess(Application& app) : Dialog(app, "FileProcess") {
  set_caption("Common Dialog");
  Move(2, 14, 19, 52);
  set_control_box(true);
  set_border(BorderStyle::kSingle);

  PlaceControls({
      {Label1, 2, 1, 1, 11},
      {Text1, 1, 12, 3, 23},
      {Label2, 4, 2, 1, 33},
      {File1, 5, 1, 11, 16},
      {Dir1, 7, 19, 9, 16},
      {Drive1, 6, 19, 1, 16},
      {Command1, 1, 37, 3, 12},
      {Command2, 4, 37, 3, 12},
  });
  Label1.set_caption("File &Name:");
  Text1.set_border(true);
  // The label shows a path, in which an "&" is to appear as itself.
  Label2.set_use_mnemonic(false);
  Label2.set_cut_left(true);
  Command1.set_caption("&OK");
  Command2.set_caption("Cancel");

  key_help = {{"Insert", "copy the file to a .RUN name"},
              {"Delete", "delete the file"},
              {"Alt+Down", "open the drive list"}};

  WireLists();
  Text1.on_got_focus = [this] { Text1.SelectAll(); };
  Command1.on_click = [this] { OkFileDialog(); };
  // Hides without calling Done, so no choice is answered.
  Command2.on_click = [this] {
    Text1.SetFocus();
    Hide();
  };

  on_load = [this] {
    const std::string cwd = this->app().file_system().CurrentDirectory();
    (void)Drive1.set_drive(cwd);
    (void)Dir1.set_path(cwd);
    (void)File1.set_path(cwd);
    Label2.set_caption(File1.path());
  };
}

// The file, directory and drive lists follow each other: a path chosen in
// one moves the others there, and an error puts them back.
void FileProcess::WireLists() {
  // A move runs from Drive1 to Dir1 to File1 through the change handlers; a path change that
  // starts in File1 goes back up to the other two.
  File1.on_click = [this] { Text1.set_text(File1.file_name()); };
  File1.on_dbl_click = [this] { AcceptFileDialog(); };
  File1.on_key_up = [this](int key_code, int) {
    if (key_code == keys::kInsert) CopyRunFile();
    if (key_code == keys::kDelete) DeleteRunFile();
  };
  File1.on_path_change = [this] {
    Status drive = Drive1.set_drive(File1.path());
    // Dir1 is moved only if the drive could be set; otherwise the drive's error is passed on, so
    // one failure shows one box.
    Status dir = drive ? Dir1.set_path(File1.path()) : drive;
    if (!dir) ShowListError(dir.error(), true);
  };
  File1.on_pattern_change = [this] { File1.set_pattern(AsciiUpper(File1.pattern())); };
  Dir1.on_change = [this] {
    Status moved = File1.set_path(Dir1.path());
    if (!moved) {
      ShowListError(moved.error(), false);
      return;
    }
    Label2.set_caption(File1.path());
    // Overwrites whatever was typed, which is why OkFileDialog puts the typed name back after a
    // move.
    Text1.set_text(File1.pattern());
  };
  Dir1.on_error = [this](const Error& e) { ShowListError(e, false); };
  Drive1.on_change = [this] {
    Status moved = Dir1.set_path(Drive1.drive());
    if (!moved) ShowListError(moved.error(), false);
  };
  Drive1.on_error = [this](const Error& e) { ShowListError(e, false); };
}

void FileProcess::ShowError(const std::string& text) { MsgBox(app(), text, kMbOkOnly, caption()); }

// Dir1 is the list the others return to. reset_file_path is true only when the trouble began with
// File1's own path change, since File1 has then already left Dir1's directory.
void FileProcess::ShowListError(const Error& error, bool reset_file_path) {
  ShowError(error.message);
  (void)Drive1.set_drive(Dir1.path());
  if (reset_file_path) (void)File1.set_path(Dir1.path());
}

// Answers typed_name_ while OkFileDialog is choosing a file, else the text of the name box, which
// a click on the list has filled.
void FileProcess::AcceptFileDialog() {
  Text1.SetFocus();
  Done(FileChoice{typed_name_ ? *typed_name_ : Text1.text(), File1.path()});
}

// Tries in turn: open the highlighted directory, accept the highlighted file, let File1 interpret
// the typed text, and last treat the text as a pattern, a new name or a mistake.
void FileProcess::OkFileDialog() {
  Command1.SetFocus();
  if (Dir1.dir_index() != -1) {
    Status opened = Dir1.set_path(Dir1.DirItem(Dir1.dir_index()));
    if (!opened) {
      ShowError(opened.error().message);
      Text1.SetFocus();
      return;
    }
  }
  // Read only after the directory was opened, because Dir1's change handler may have put the
  // pattern in the box.
  const std::string typed = Text1.text();
  if (!File1.file_name().empty() && File1.file_name() == typed) {
    AcceptFileDialog();
    return;
  }
  // Kept because the typed text can change the pattern; the "File not found" branch restores it.
  const std::string old_pattern = File1.pattern();
  // Choosing a listed file accepts it with the name as the user typed it,
  // not as spelled on disk, which the typed name finds as well.
  typed_name_ = NamePart(typed);
  // typed_name_ is set for this call alone. Left in place, it would override the name of a file
  // double-clicked later.
  Status chosen = File1.set_file_name(typed);
  typed_name_.reset();
  if (!chosen) {
    ShowError(chosen.error().message);
    Text1.SetFocus();
    return;
  }
  // The name as the user typed it stands in the box again: moving to a typed
  // directory put the old pattern there.
  Text1.set_text(NamePart(typed));
  // Hidden by now means that the choice was accepted inside set_file_name, so nothing more may be
  // shown or answered.
  if (!visible()) return;
  if (typed.find_first_of("*?") != std::string::npos) {
    Text1.set_text(File1.pattern());
    Text1.SetFocus();
  } else if (action_ == FileAction::kSave) {
    AcceptFileDialog();
  } else {
    ShowError("File not found");
    File1.set_pattern(old_pattern);
    File1.SetFocus();
  }
}

void FileProcess::CopyRunFile() {
  const std::string source_name = File1.file_name();
  if (source_name.empty()) return;
  std::string answer = InputBox(app(),
                                "Enter New File Name:\r\n\r\n*NOTE:  DON'T include path.\r\n"
                                "File will be copied to same directory.",
                                "COPY FILE: " + source_name);
  const std::string kept = RunFileName(answer);
  if (kept.empty()) return;
  const std::string target = JoinPath(Dir1.path(), kept + ".RUN");
  // The second button is the default, so Enter alone does not overwrite; any answer but OK leaves
  // the target as it is.
  if (FileExists(target) && MsgBox(app(), "Do you want to over write a existing file?",
                                   kMbOkCancel | kMbDefaultButton2) != kIdOk) {
    return;
  }
  // The source is read whole before the target is written, and a failed read writes nothing. The
  // copy ends in an added CR LF, so 100 bytes become 102.
  Result<std::string> bytes = ReadFile(JoinPath(Dir1.path(), source_name));
  Status copied = bytes ? ReplaceFile(target, *bytes + "\r\n") : Status(bytes.error());
  if (!copied) ShowError(copied.error().Describe());

  const int s = File1.list_index();
  // Passing through "*." makes the next line a real change of pattern even if "*.RUN" was already
  // set, so the new copy gets listed.
  File1.set_pattern("*.");
  File1.set_pattern("*.RUN");
  // Looks for the earlier file around its old place, as one new name can shift it by a row: from
  // index 4 it tries 3, 4 and 5. If it is not there, the loop selects nothing.
  for (int i = std::max(s - 1, 0); i <= s + 1; ++i) {
    if (i < File1.ListCount() && File1.List(i) == Text1.text()) {
      File1.set_list_index(i);
      break;
    }
  }
  File1.SetFocus();
}

void FileProcess::DeleteRunFile() {
  if (File1.list_index() < 0) return;
  const std::string name = File1.file_name();
  const std::string path = JoinPath(Dir1.path(), name);
  if (MsgBox(app(), "Are you sure that you want to delete\r\n" + path,
             kMbOkCancel | kMbDefaultButton2, "DELETE " + name) != kIdOk) {
    return;
  }
  Status deleted = RemoveFile(path);
  if (!deleted) ShowError(deleted.error().Describe());
  // Runs after a failed delete as well. The list then shows the .RUN files, whatever the pattern
  // was before.
  File1.set_pattern("*.");
  Text1.set_text("*.RUN");
  File1.set_pattern(Text1.text());
  Text1.SetFocus();
}

}  // namespace kinfold
