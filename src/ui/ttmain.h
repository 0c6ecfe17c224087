#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/main_window_access.h"
#include "document/tafel_document.h"
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/menu.h"
#include "generate/generation.h"
#include "host/drives.h"
#include "ui/document_models.h"
#include "ui/file_process.h"

namespace kinfold {

class SetupINI;
class HttpTransport;
struct MatchSource;
struct ServiceError;
class Ttmatch;

// What the status row says after a generation: "85 lines added, 31 already
// there, 2 surnames not added (Ctrl+E)".
std::string GenerationStatus(const GenerationCounts& counts);

// The main window: the document in three lists, the default DataSet, and the
// menus of every command. Its load step is the program's start-up.
class Ttmain : public Form, public MainWindowAccess {
 public:
  static constexpr std::string_view kDataSetPrefix = "Default Data Set: ";

  // command_line: the program's whole command-line text, one file name.
  Ttmain(Application& app, std::string command_line);
  ~Ttmain() override;

  // MainWindowAccess
  TafelDocument& document() override { return doc_; }
  ListBox& SlotList() override { return List1; }
  ListBox& LineList() override { return List2; }
  void SlotsChanged() override;
  void LinesChanged() override;

  // The default DataSet, trailing blanks removed; empty when none is known.
  const std::string& DefaultDataSetPath() const { return default_data_set_; }
  bool HasDefaultDataSet() const { return !default_data_set_.empty(); }
  // Label3 shows the path as given.
  void SetDefaultDataSet(std::string_view path);
  // The caption follows the document's file name.
  void UpdateCaption();
  const std::string& printer_port() const { return printer_port_; }
  // Where the data set search starts: the root of the current drive unless
  // set (tests keep it to a directory of their own).
  void set_data_set_search_root(std::string root) { data_set_search_root_ = std::move(root); }

  // Commands of the menus and keys, each one event handler.
  void NewTafel();
  void OpenTafel();
  void SaveTafel();
  void OpenHeaderFile();
  void SaveHeaderFile();
  void DeleteDataLine();
  void EditCountLine();
  void OpenSlotEditor();
  void ShowSurnameDialog(bool new_line);
  void OpenNotAddedPanel();
  void CloseNotAddedPanel(bool adopt);
  void AdoptSelectedEntry();
  void ToggleNotAddedMark();
  void PrintTafel();
  // Checks the document as Save would write it and lists the findings.
  void CheckTafel();
  void ShowTimeline();
  // Selects a data line in List2 and gives that list the focus.
  void SelectDataLine(std::size_t line);
  void GenerateCompleteCommand();
  void GenerateAncestorsCommand();
  void GenerateDescendantsCommand();
  void ShowDataSetSettings();
  void MatchTafel();
  // Shares the document as Save would write it (saving it first when it has
  // no name) and tells its id and the server's warnings.
  void ShareDocument();
  // Lists the messages the shared document received.
  void ShowMessages();
  // Asks for a message in an input box and sends it to the tafel with id to;
  // a failure is a box titled `title`.
  void WriteMessageTo(const std::string& to, const std::string& name, const std::string& title);
  // Where the requests of sharing go: built for each command, with a stop
  // that answers whether Esc was pressed. Unset, over the network.
  using TransportFactory =
      std::function<std::unique_ptr<HttpTransport>(std::function<bool()> keep_going)>;
  void set_transport_factory(TransportFactory factory) { transport_factory_ = std::move(factory); }
  // Shows the progress box, runs one generation and brings the lists and the
  // Edit menu up to date.
  void RunGeneration(GenerationKind kind, std::uint32_t start);
  // Ends the program; when the document changed, asks first whether to save
  // it.
  void Exit();
  // Asks "Save changes to NAME?" when the document changed since it was last
  // read, saved or made new, and saves on Yes. True when the command that
  // asked may go on: nothing changed, No, or Yes and the save succeeded.
  bool SaveChangesFirst();
  // Undo and redo of the document's changes, one command a step.
  void UndoCommand();
  void RedoCommand();
  // The status row says what the command did: shown once the command is
  // done, until the next key or click.
  void SetStatus(std::string text);

  ListBox List1{*this, "List1"};
  Label Label1{*this, "Label1"};
  ListBox List2{*this, "List2"};
  PictureBox Picture1{*this, "Picture1"};
  ListBox List3{Picture1, "List3"};
  Label Label2{Picture1, "Label2"};
  CommandButton Command1{Picture1, "Command1"};
  CommandButton Command2{Picture1, "Command2"};
  Label Label3{*this, "Label3"};
  // The status row, over the row of Label1.
  Label Label4{*this, "Label4"};

  MenuItem mnuFile{*this, "mnuFile", "&File"};
  MenuItem mnuNew{mnuFile, "mnuNew", "&New\tCtrl+N", Key::Ctrl('N')};
  MenuItem mnuOpen{mnuFile, "mnuOpen", "&Open\tCtrl+O", Key::Ctrl('O')};
  MenuItem mnuSave{mnuFile, "mnuSave", "&Save\tCtrl+S", Key::Ctrl('S')};
  MenuItem mnuSep1{mnuFile, "mnuSep1", "-"};
  MenuItem mnuHeader{mnuFile, "mnuHeader", "&Header"};
  MenuItem mnuHeaderOpen{mnuHeader, "mnuHeaderOpen", "&Open\tF4", Key::Fn(4)};
  MenuItem mnuHeaderSave{mnuHeader, "mnuHeaderSave", "&Save\tF10", Key::Fn(10)};
  MenuItem mnuPrint{mnuFile, "mnuPrint", "&Print\tCtrl+P", Key::Ctrl('P')};
  MenuItem mnuCheck{mnuFile, "mnuCheck", "&Check Tafel\tF9", Key::Fn(9)};
  MenuItem mnuGenerate{mnuFile, "mnuGenerate", "&Generate"};
  MenuItem mnuComplete{mnuGenerate, "mnuComplete", "&Complete File\tCtrl+C", Key::Ctrl('C')};
  MenuItem mnuAncest{mnuGenerate, "mnuAncest", "&Ancestors\tCtrl+A", Key::Ctrl('A')};
  MenuItem mnuDescent{mnuGenerate, "mnuDescent", "&Decendants\tCtrl+D", Key::Ctrl('D')};
  MenuItem mnuRecordSet{mnuFile, "mnuRecordSet", "&Record Set\tCtrl+R", Key::Ctrl('R')};
  MenuItem mnuMatch{mnuFile, "mnuMatch", "&Match...\tF7", Key::Fn(7)};
  MenuItem mnuShare{mnuFile, "mnuShare", "Sh&are..."};
  MenuItem mnuMessages{mnuFile, "mnuMessages", "M&essages"};
  MenuItem mnuSep2{mnuFile, "mnuSep2", "-"};
  MenuItem mnuExit{mnuFile, "mnuExit", "E&xit\tCtrl+X", Key::Ctrl('X')};
  MenuItem mnuEdit{*this, "mnuEdit", "&Edit"};
  MenuItem mnuUndo{mnuEdit, "mnuUndo", "&Undo\tCtrl+Z", Key::Ctrl('Z')};
  MenuItem mnuRedo{mnuEdit, "mnuRedo", "&Redo\tCtrl+Y", Key::Ctrl('Y')};
  MenuItem mnuSep3{mnuEdit, "mnuSep3", "-"};
  MenuItem mnuNotAdded{mnuEdit, "mnuNotAdded", "&Surname's Not Added\tCtrl+E", Key::Ctrl('E')};
  MenuItem mnuView{*this, "mnuView", "&View"};
  MenuItem mnuTimeline{mnuView, "mnuTimeline", "&Timeline\tF8", Key::Fn(8)};

 private:
  void StartUp();
  // The handlers of the three lists and the not-added panel, of the menus,
  // and of the form's own events (paint, load, the control box, unload).
  void WireLists();
  void WireMenus();
  void WireFormEvents();
  // Places the lists for the screen's size.
  void LayOut();
  void GenerateFromPerson(GenerationKind kind);
  // The history side: the Edit menu's items, and what follows each user
  // action (the step closed, the caption, the status row).
  void WireHistory();
  void AfterEvent(EventKind kind);
  // Offers "Surname's Not Added" while the last generation left some out.
  void ShowNotAddedMenu(bool shown);
  // Clears the document for New and Open, which start a new history.
  void ClearDocument();
  // Whether the default DataSet is there and is what its name says: a
  // directory with the three PAF files, or a file that begins as a GEDCOM
  // file does. When not, the user is told which.
  bool DataSetUsable();
  SetupINI& LoadDataSetSettings();
  // Reads a Tiny Tafel under the progress box. Returns what the user is to
  // be told: the error, or the header lines that found no slot ("" when
  // neither).
  std::string ReadTafel(const std::string& name, const std::string& path);
  // Saves the document as name in directory under the progress box; a
  // failure is shown. True when it was saved.
  bool WriteTafel(const std::string& name, const std::string& directory);
  // The file dialog of Save: the name chosen, with ".TT" added when it has
  // no extension; nothing when cancelled, or when it names another existing
  // file that the user does not want replaced.
  std::optional<FileChoice> AskSaveName(const std::string& suggested, const std::string& directory);
  // Match against the server's tafels.
  void MatchTafelOnServer();
  // The file the document was read from or saved to; nothing without a name.
  std::optional<std::string> DocumentPath() const;
  std::unique_ptr<HttpTransport> MakeTransport();
  // The reason of a failed request of the service, as a box titled `title`.
  void ShowServiceError(const ServiceError& error, const std::string& title);
  // Tells the user when the folder that a save into `directory` ("" for the
  // directory the program started in) would write to no longer exists:
  // nothing is then written there, and no other folder stands in for it
  // unless the user chooses it. True when it told.
  bool ReportGoneFolder(const std::string& directory);
  // Runs the part of a command that needs memory in proportion to the
  // document or to what it reads. Memory that cannot be had ends only that
  // part: the command's box (titled `title`) says "Cannot allocate memory",
  // and the document stays as it was. False then.
  bool WithMemory(std::string_view title, const std::function<void()>& work);
  // Match's reading and matching, up to its window, loaded but not shown;
  // nothing when there is nothing to show.
  Ttmatch* RunMatch(const std::string& other);

  TafelDocument doc_;
  HeaderSlotModel slot_model_{doc_};
  DataLineModel line_model_{doc_};
  NotAddedModel not_added_model_{doc_};
  std::string command_line_;
  // Where the relative names of the run lie.
  StartDirectory start_dir_ = StartDirectory::Hold();
  // The directory the document was last read from or saved to.
  std::string file_directory_;
  // The printer port for the rest of the run, until the next choice.
  std::string printer_port_ = "LPT1";
  // What reading the command-line file has to tell, shown over the main
  // window once it is drawn.
  std::string start_up_message_;
  // What reading KINFOLD.INI at start-up has to tell, shown the same way.
  std::string settings_message_;
  // Whether the data set settings have searched the drive by themselves.
  bool data_sets_searched_ = false;
  std::optional<std::string> data_set_search_root_;
  std::string default_data_set_;
  // What the last Match was given: another tafel or a directory of them.
  std::string match_source_;
  // The status row's text, and whether the command now running set it.
  std::string status_;
  bool status_fresh_ = false;
  TransportFactory transport_factory_;
};

}  // namespace kinfold
