/*
 * Lists the known data sets, searches for more, and saves the one chosen as the default. List1 and
 * items_ run in parallel, row i showing the line of items_[i], so a change to one must be made to
 * the other. A search is handed the name of the settings file, and the list is then read again
 * from that file. OK saves items_ with the choice, reports the new default through set_default_
 * and closes the form; an error in searching or saving is shown in a message and leaves the form
 * open.
 */
#include "dialogs/setup_ini.h"

#include <initializer_list>

#include "forms/message_box.h"
#include "host/files.h"

namespace kinfold {
namespace {

constexpr std::size_t kSearchFieldWidth = 47;
constexpr int kCharEscape = 27;

}  // namespace

SetupINI::SetupINI(Application& app, bool& searched_once,
                   std::function<void(const std::string&)> set_default, std::string current_default,
                   std::optional<std::string> search_root)
    : Form(app, "SetupINI"),
      searched_once_(searched_once),
      set_default_(std::move(set_default)),
      current_default_(std::move(current_default)),
      search_root_(std::move(search_root)) {
  set_caption("Default Data Set");
  Move(3, 2, 18, 72);
  set_control_box(true);
  set_fore_color(colors::kBlack);
  set_back_color(colors::kGrey);

  PlaceControls({
      {Label1, 3, 1, 2, 14},
      {Command1, 13, 27, 3, 12},
      {Picture1, 9, 16, 3, 52},
      {Label3, 10, 5, 1, 10},
      {List1, 1, 16, 7, 52},
      {Command2, 8, 17, 1, 18},
      {Command3, 8, 37, 1, 13},
      {Command4, 8, 52, 1, 17},
  });
  Label1.set_alignment(Alignment::kCenter);
  Label1.set_caption("Select Default Data File Set:");
  Command1.set_caption("Ok");
  Command1.set_default(true);
  Picture1.set_border(true);
  Picture1.set_visible(false);
  Label3.set_alignment(Alignment::kRight);
  Label3.set_caption("Searching:");
  Label3.set_visible(false);
  Command2.set_caption("Perform Search");
  Command3.set_caption("&Browse...");
  Command3.set_visible(false);
  Command3.on_click = [this] { BrowseDataSet(); };
  Command4.set_caption("Whole &Machine");

  key_help = {{"Esc", "close without a choice"}};
  // Esc closes the form as its control box does: nothing is written.
  for (Control* c :
       std::initializer_list<Control*>{&List1, &Command1, &Command2, &Command3, &Command4}) {
    // Set on each control, since a key press goes to the one that has the focus.
    c->on_key_press = [this](int& key) {
      if (key != kCharEscape) return;
      key = 0;
      Unload();
    };
  }

  on_load = [this] {
    if (FileExists(kSettingsFileName)) LoadDataSetList();
  };
  on_paint = [this] {
    // With a settings file, painting puts the focus in the list. Without one, the first paint
    // starts a search, and the flag keeps later paints from starting it again if no file came of
    // it.
    if (FileExists(kSettingsFileName)) {
      List1.SetFocus();
    } else if (!searched_once_) {
      RefreshDataSets();
      searched_once_ = true;
      Command1.set_visible(true);
    }
  };
  Command1.on_click = [this] { SaveDataSetChoice(); };
  Command2.on_click = [this] {
    RefreshDataSets();
    Command1.set_visible(true);
  };
  Command4.on_click = [this] {
    RefreshDataSets(whole_machine_root);
    Command1.set_visible(true);
  };
}

void SetupINI::LoadDataSetList() {
  // The qualified name picks the free function; the bare one would find this method, which takes
  // no file name.
  auto items = kinfold::LoadDataSetList(kSettingsFileName);
  items_ = items ? std::move(*items) : std::vector<DataSetListItem>{};
  // Rows are only added here, so List1 must be empty on entry; RefreshDataSets clears it before it
  // calls.
  for (const DataSetListItem& item : items_) List1.AddItem(item.line);
  Picture1.set_visible(false);
  Label3.set_visible(false);
  // The default in use, else the one the file marks, else the first.
  int selected = -1;
  // Each loop stops at its first match, and the second is skipped when the first found one: if the
  // file marks row 1 but the default in use is row 2, row 2 is selected.
  for (std::size_t i = 0; i < items_.size() && selected < 0; ++i) {
    if (!current_default_.empty() && items_[i].path == current_default_) {
      selected = static_cast<int>(i);
    }
  }
  for (std::size_t i = 0; i < items_.size() && selected < 0; ++i) {
    if (items_[i].is_default) selected = static_cast<int>(i);
  }
  // An empty list keeps -1, no selection.
  if (selected < 0 && List1.ListCount() > 0) selected = 0;
  List1.set_list_index(selected);
}

void SetupINI::RefreshDataSets(std::optional<std::string> root) {
  Picture1.set_visible(true);
  Label3.set_visible(true);
  List1.Clear();
  items_.clear();
  auto shown = [this](std::string_view directory) {
    std::string field(directory.substr(0, kSearchFieldWidth));
    // Padded to the full width so that a short path wipes out a longer one before it: 12
    // characters are followed by 35 blanks.
    field.resize(kSearchFieldWidth, ' ');
    Picture1.set_current_x(0);
    Picture1.set_current_y(0);
    Picture1.Print(field);
    // The search runs inside an event handler, so the progress is drawn here explicitly.
    app().RefreshNow();
    // A whole file system can take long: Esc stops the search, and what it
    // found so far is kept.
    return !app().EscapePressed();
  };
  // A root passed in goes before the one given to the constructor.
  auto searched = SearchDataSets(kSettingsFileName, shown, root ? root : search_root_);
  if (!searched) {
    Picture1.set_visible(false);
    Label3.set_visible(false);
    MsgBox(app(), searched.error().Describe(), kMbOkOnly, caption());
    return;
  }
  LoadDataSetList();
}

void SetupINI::SaveDataSetChoice() {
  const int selected = List1.list_index();
  // Stays empty when no row is selected; the items are saved even then.
  std::optional<std::size_t> choice;
  if (selected >= 0 && static_cast<std::size_t>(selected) < items_.size()) {
    choice = static_cast<std::size_t>(selected);
  }
  auto saved = kinfold::SaveDataSetChoice(items_, choice, kSettingsFileName);
  if (!saved) {
    MsgBox(app(), saved.error().Describe(), kMbOkOnly, caption());
    return;
  }
  // The saving can succeed and still yield no default, hence the two tests and the double
  // dereference.
  if (*saved && set_default_) set_default_(**saved);
  Unload();
}

void SetupINI::BrowseDataSet() {
  if (!on_browse) return;
  const std::optional<std::pair<std::string, std::string>> picked = on_browse();
  if (!picked) return;
  std::optional<DataSetListItem> item = DataSetItemFor(picked->first, picked->second);
  if (!item) {
    MsgBox(app(), "Choose a GEDCOM file (.ged) or the INDIV2.DAT of a PAF data set.", kMbOkOnly,
           "DEFAULT DATA SET");
    return;
  }
  // A path already listed is selected rather than added a second time.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].path == item->path) {
      List1.set_list_index(static_cast<int>(i));
      return;
    }
  }
  // Added to both lists at the same position; the settings file learns of it when OK saves.
  items_.push_back(*item);
  List1.AddItem(item->line);
  List1.set_list_index(static_cast<int>(items_.size() - 1));
  List1.SetFocus();
}

}  // namespace kinfold
