#include "ui/ttmain.h"

#include <sys/stat.h>

#include <new>
#include <optional>
#include <utility>

#include "dialogs/entry_dialog.h"
#include "document/header_file.h"
#include "document/startup.h"
#include "document/tafel_file.h"
#include "forms/enter_keys.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "generate/generation.h"
#include "host/files.h"
#include "host/lines.h"
#include "settings/data_sets.h"
#include "ui/fileset.h"

namespace kinfold {
namespace {

// The default DataSet read at start-up is shown padded to the list's width.
constexpr std::size_t kDataSetPathWidth = 52;

// Whether two paths name one existing file, however they are spelled.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string LineCountText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

Ttmain::Ttmain(Application& app, std::string command_line)
    : Form(app, "Ttmain"), command_line_(std::move(command_line)) {
  set_caption("Kinfold");
  // A long file name keeps its end in the title: the file and its folder.
  set_caption_cut_left(true, std::string_view("Kinfold - ").size());
  set_maximized(true);
  set_control_box(true);
  set_fore_color(colors::kBlack);
  set_back_color(colors::kGrey);

  PlaceControls({
      {List1, 1, 0, 10, 78},
      {Label1, 21, 1, 1, 44},
      {List2, 11, 0, 10, 78},
      {Picture1, 5, 13, 12, 45},
      {List3, 1, 1, 9, 23},
      {Label2, 0, 2, 1, 21},
      {Command1, 1, 27, 3, 14},
      {Command2, 6, 27, 3, 14},
      {Label3, 0, 1, 1, 18},
      {Label4, 21, 1, 1, 76},
  });
  LayOut();
  List1.set_model(&slot_model_);
  Label1.set_caption("Press the <INSERT> key to insert a surname.");
  Label1.set_visible(false);
  List2.set_model(&line_model_);
  Picture1.set_border(true);
  Picture1.set_visible(false);
  List3.set_model(&not_added_model_);
  Label2.set_caption("Surname's Not added:");
  Command1.set_caption("E&xit");
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);
  Label3.set_use_mnemonic(false);
  Label3.set_auto_size(true);
  Label3.set_cut_left(true, kDataSetPrefix.size());
  Label3.set_caption(std::string(kDataSetPrefix));

  key_help = {{"Enter", "edit the selected line"},
              {"Insert", "a new surname line"},
              {"Delete", "delete the surname line"},
              {"Space", "mark a left-out surname"},
              {"Ctrl+Z, Ctrl+Y", "undo, redo"}};

  WireLists();
  WireMenus();
  WireFormEvents();
  WireHistory();
}

void Ttmain::LayOut() {
  // The surname list takes the added rows; both lists take the added
  // columns, so that from 82 columns on a whole line shows beside the scroll
  // bar. The not-added panel keeps its size in the middle.
  const int rows = added_rows();
  const int cols = added_cols();
  PlaceControls({
      {List1, 1, 0, 10, 78 + cols},
      {Label1, 21 + rows, 1, 1, 44},
      {List2, 11, 0, 10 + rows, 78 + cols},
      {Label4, 21 + rows, 1, 1, 76 + cols},
      {Picture1, 5 + rows / 2, 13 + cols / 2, 12, 45},
  });
}

void Ttmain::WireFormEvents() {
  on_resize = [this] { LayOut(); };
  on_paint = [this] {
    this->app().settings().desktop_color = colors::kBlue;
    this->app().settings().active_title_color = colors::kMagenta;
    if (!settings_message_.empty()) {
      MsgBox(this->app(), std::exchange(settings_message_, {}), kMbOkOnly, "DEFAULT DATA SET");
    }
    if (!start_up_message_.empty()) {
      MsgBox(this->app(), std::exchange(start_up_message_, {}), kMbOkOnly, "OPEN FILE");
    }
  };
  on_load = [this] { StartUp(); };
  // The control box is the Exit command, question included.
  on_control_box = [this] { Exit(); };
  on_unload = [this] {
    (void)RemoveWorkFiles();
    this->app().Quit();
  };
}

void Ttmain::WireLists() {
  EnterRuns(List1, [this] { OpenSlotEditor(); });
  List1.on_dbl_click = [this] { OpenSlotEditor(); };
  List1.on_got_focus = [this] { Label1.set_visible(false); };

  List2.on_key_press = [this](int& key) {
    if (key == chars::kEnter) {
      key = 0;
      if (List2.list_index() >= 0) ShowSurnameDialog(false);
    } else if (key == chars::kDelete) {
      key = 0;
      if (List2.list_index() >= 0) DeleteDataLine();
    }
  };
  List2.on_key_up = [this](int key_code, int) {
    if (key_code == keys::kInsert) {
      List2.set_list_index(-1);
      ShowSurnameDialog(true);
    }
  };
  List2.on_dbl_click = [this] {
    if (List2.list_index() >= 0) ShowSurnameDialog(false);
  };
  List2.on_got_focus = [this] { Label1.set_visible(true); };
  Label1.on_click = [this] {
    List2.set_list_index(-1);
    ShowSurnameDialog(true);
  };

  List3.on_got_focus = [this] { Label1.set_visible(false); };
  List3.on_key_press = [this](int& key) {
    if (key == chars::kEnter) {
      key = 0;
      AdoptSelectedEntry();
    } else if (key == ' ') {
      key = 0;
      ToggleNotAddedMark();
    }
  };
  List3.on_dbl_click = [this] { AdoptSelectedEntry(); };
  Command1.on_click = [this] { CloseNotAddedPanel(true); };
  Command2.on_click = [this] { CloseNotAddedPanel(false); };
}

void Ttmain::WireMenus() {
  mnuNew.on_click = [this] { NewTafel(); };
  mnuOpen.on_click = [this] { OpenTafel(); };
  mnuSave.on_click = [this] { SaveTafel(); };
  mnuHeader.on_click = [this] { mnuHeaderOpen.set_visible(FileExists(kHeaderFileName)); };
  mnuHeaderOpen.on_click = [this] { OpenHeaderFile(); };
  mnuHeaderSave.on_click = [this] { SaveHeaderFile(); };
  mnuPrint.on_click = [this] { PrintTafel(); };
  mnuComplete.on_click = [this] { GenerateCompleteCommand(); };
  mnuAncest.on_click = [this] { GenerateAncestorsCommand(); };
  mnuDescent.on_click = [this] { GenerateDescendantsCommand(); };
  mnuRecordSet.on_click = [this] { ShowDataSetSettings(); };
  mnuMatch.on_click = [this] { MatchTafel(); };
  mnuShare.on_click = [this] { ShareDocument(); };
  mnuMessages.on_click = [this] { ShowMessages(); };
  mnuExit.on_click = [this] { Exit(); };
  mnuNotAdded.on_click = [this] { OpenNotAddedPanel(); };
  mnuCheck.on_click = [this] { CheckTafel(); };
  mnuTimeline.on_click = [this] { ShowTimeline(); };
}

void Ttmain::StartUp() {
  if (std::optional<std::string> path = ReadDefaultDataSet(kSettingsFileName, &settings_message_)) {
    // A longer path is kept whole, since a cut one would name another
    // directory.
    if (path->size() < kDataSetPathWidth) path->resize(kDataSetPathWidth, ' ');
    SetDefaultDataSet(*path);
  }
  List1.set_list_index(0);
  if (auto file = ResolveCommandLineFile(command_line_)) {
    start_up_message_ = ReadTafel(file->name, file->path);
  }
}

void Ttmain::SlotsChanged() { List1.ItemsChanged(); }

void Ttmain::LinesChanged() {
  List2.ItemsChanged();
  List1.ItemsChanged();
}

void Ttmain::SetDefaultDataSet(std::string_view path) {
  default_data_set_ = StripTrailingBlanks(path);
  Label3.set_caption(std::string(kDataSetPrefix) + std::string(path));
}

void Ttmain::UpdateCaption() {
  // The mark after the name: the document differs from its file.
  set_caption((doc_.FileName().empty() ? "Kinfold" : "Kinfold - " + doc_.FileName()) +
              (doc_.modified() ? "*" : ""));
}

std::string Ttmain::ReadTafel(const std::string& name, const std::string& path) {
  ShowPleaseWait(app(), "OPENING TAFEL", "Please wait Reading " + name + "...", 40);
  doc_.SetFileName(name);
  LinesWithoutSlot without_slot;
  // Reading is no step to undo: the file starts a new history.
  doc_.set_history_enabled(false);
  Status read = LoadTafelFile(doc_, path, &without_slot);
  if (!read) doc_.SetFileName("");
  doc_.set_modified(false);
  doc_.ResetHistory();
  doc_.set_history_enabled(true);
  UpdateCaption();
  LinesChanged();
  HidePleaseWait(app());
  if (!read) return read.error().Describe();
  // The next save would lose the lines the header had no slot for: the user
  // is told which, so they can be kept in a remark.
  std::string text;
  for (const std::string& line : DescribeLinesWithoutSlot(without_slot)) {
    text += (text.empty() ? "" : "\r\n") + line;
  }
  if (std::optional<std::string> copy = LeftoverCopyOf(path)) {
    const std::size_t slash = copy->find_last_of('/');
    text += (text.empty() ? "" : "\r\n") + std::string("A save of ") + name +
            " was interrupted: it may be incomplete.\r\nIts old contents are kept beside it in " +
            copy->substr(slash == std::string::npos ? 0 : slash + 1) + ".";
  }
  return text;
}

void Ttmain::NewTafel() {
  // An open dialog would store into the new document what it read from the
  // old one.
  if (!CloseEntryDialogs(app())) return;
  if (!SaveChangesFirst()) return;
  int answer = MsgBox(app(), "Are you sure that you would like to start a new Tafel?",
                      kMbYesNoCancel | kMbDefaultButton2, "NEW TAFEL");
  if (answer != kIdYes) return;
  ClearDocument();
  file_directory_.clear();
  UpdateCaption();
  LinesChanged();
}

void Ttmain::OpenTafel() {
  if (!CloseEntryDialogs(app())) return;
  if (!SaveChangesFirst()) return;
  std::optional<FileChoice> choice = FILESET(app(), "", "", "*.TT", "OPEN FILE", FileAction::kOpen);
  if (!choice) return;
  ClearDocument();
  const std::string message = ReadTafel(choice->name, JoinPath(choice->directory, choice->name));
  file_directory_ = doc_.FileName().empty() ? std::string() : choice->directory;
  if (!doc_.FileName().empty()) {
    SetStatus("Read " + doc_.FileName() + ": " + LineCountText(doc_.LineCount()));
  }
  if (!message.empty()) MsgBox(app(), message, kMbOkOnly, "OPEN FILE");
}

void Ttmain::SaveTafel() {
  const std::string suggested = doc_.FileName().empty() ? "*.TT" : doc_.FileName();
  ReportGoneFolder(file_directory_);
  // The dialog starts in the directory the document came from, so saving a
  // file opened elsewhere replaces it rather than writing a copy here.
  std::optional<FileChoice> choice = AskSaveName(suggested, file_directory_);
  if (choice) WriteTafel(choice->name, choice->directory);
}

std::optional<FileChoice> Ttmain::AskSaveName(const std::string& suggested,
                                              const std::string& directory) {
  std::optional<FileChoice> choice =
      FILESET(app(), "", directory, suggested, "SAVE FILE", FileAction::kSave);
  if (!choice) return std::nullopt;
  // A tafel is a .TT file: a name given without an extension gets one.
  if (choice->name.find('.') == std::string::npos) choice->name += ".TT";
  const std::string path = ResolvePath(JoinPath(choice->directory, choice->name));
  const bool own = !doc_.FileName().empty() &&
                   SameFile(path, ResolvePath(JoinPath(file_directory_, doc_.FileName())));
  if (!own && FileExists(path) &&
      MsgBox(app(), "Replace " + choice->name + "?", kMbYesNo | kMbDefaultButton2, "SAVE FILE") !=
          kIdYes) {
    return std::nullopt;
  }
  return choice;
}

bool Ttmain::WriteTafel(const std::string& name, const std::string& directory) {
  if (ReportGoneFolder(directory)) {
    std::optional<FileChoice> choice = AskSaveName(name, "");
    return choice && WriteTafel(choice->name, choice->directory);
  }
  // A tafel without its submitter's name cannot be answered: saved only
  // when the user says so.
  if (doc_.Header(0).size() <= 2 &&
      MsgBox(app(),
             "This Tiny Tafel has no N line: the submitter's name is missing.\r\nSave it "
             "without one?",
             kMbYesNo | kMbDefaultButton2, "SAVE FILE") != kIdYes) {
    return false;
  }
  return WithPleaseWait(app(), {"SAVING TAFEL", "Please wait Saving " + name + "...", 40},
                        "SAVE FILE", [&] {
                          Status written = SaveTafelFile(doc_, JoinPath(directory, name));
                          if (written) {
                            doc_.SetFileName(name);
                            doc_.set_modified(false);
                            file_directory_ = directory;
                            UpdateCaption();
                            SetStatus("Saved " + name + ": " + LineCountText(doc_.LineCount()));
                          }
                          return written;
                        });
}

bool Ttmain::ReportGoneFolder(const std::string& directory) {
  if (directory.empty() ? !start_dir_.removed() : !DirectoryGone(directory)) return false;
  const std::string& folder = directory.empty() ? start_dir_.name() : directory;
  MsgBox(app(), "The folder " + folder + " no longer exists.", kMbOkOnly, "SAVE FILE");
  return true;
}

bool Ttmain::WithMemory(std::string_view title, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    // The box of long work stays up no longer than the work.
    HidePleaseWait(app());
    MsgBox(app(), "Cannot allocate memory", kMbOkOnly, std::string(title));
    return false;
  }
}

bool Ttmain::SaveChangesFirst() {
  if (!doc_.modified()) return true;
  const std::string question =
      doc_.FileName().empty() ? "Save changes?" : "Save changes to " + doc_.FileName() + "?";
  const int answer = MsgBox(app(), question, kMbYesNoCancel, "SAVE CHANGES");
  if (answer == kIdNo) return true;
  if (answer != kIdYes) return false;
  if (!doc_.FileName().empty()) return WriteTafel(doc_.FileName(), file_directory_);
  // No name yet: the file dialog asks for one, as Save does.
  std::optional<FileChoice> choice = AskSaveName("*.TT", file_directory_);
  return choice && WriteTafel(choice->name, choice->directory);
}

void Ttmain::OpenHeaderFile() {
  if (!FileExists(kHeaderFileName)) return;
  WithPleaseWait(app(), {"READING HEADER", "Please wait Reading Header File...", 40},
                 "READING HEADER", [this] {
                   Status read = LoadHeaderFile(doc_);
                   SlotsChanged();
                   if (read) SetStatus("Header read from " + std::string(kHeaderFileName));
                   return read;
                 });
}

void Ttmain::SaveHeaderFile() {
  // The header file lies in the directory the program started in.
  if (start_dir_.removed()) {
    MsgBox(app(), "The folder " + start_dir_.name() + " no longer exists.", kMbOkOnly,
           "WRITING HEADER");
    return;
  }
  WithPleaseWait(app(), {"WRITING HEADER", "Please wait Writing Header File...", 40},
                 "WRITING HEADER", [this] {
                   Status written = kinfold::SaveHeaderFile(doc_);
                   if (written) SetStatus("Header written to " + std::string(kHeaderFileName));
                   return written;
                 });
}

void Ttmain::DeleteDataLine() {
  const int i = List2.list_index();
  if (i < 0 || i >= static_cast<int>(doc_.LineCount())) return;
  doc_.RemoveLine(static_cast<std::size_t>(i));
  List2.ItemsChanged();
  const int count = static_cast<int>(doc_.LineCount());
  // The line that moved into the place, or else the new last line, so that
  // Delete pressed again goes on deleting.
  List2.set_list_index(i < count ? i : count - 1);
  UpdateCountLine(doc_);
  SlotsChanged();
}

void Ttmain::EditCountLine() {
  std::string answer = InputBox(
      app(), "This line is used to count the\r\nnumber of Tiny Tafel Lines.",
      "NUMBER OF DATA LINES", CountLineTrailingText(doc_.Header(TafelDocument::kCountSlot)));
  if (answer.empty()) return;
  doc_.SetHeader(TafelDocument::kCountSlot, ComposeCountLine(doc_.LineCount(), answer));
  SlotsChanged();
}

void Ttmain::Exit() {
  // Typing in an open dialog is asked about first: kept, it is a change
  // that the next question offers to save.
  if (!CloseEntryDialogs(app())) return;
  if (!SaveChangesFirst()) return;
  app().settings().desktop_color = colors::kBlack;
  app().settings().desktop_fill = ' ';
  Unload();
}

}  // namespace kinfold
