/*
 * Picks a person from a family data set by record number, by name or by following a relative. The
 * number in Text1 decides who is shown: a row picked or a relative followed writes its number
 * there, and the change handler runs ShowPerson, which fills the other controls. Typing in a name
 * box runs Search instead, which lays List1 over the relatives until a person is shown or both
 * name boxes are empty. The reader opened on load serves both ways and is released by either
 * button.
 */
#include "dialogs/pafrin.h"

#include "document/soundex.h"
#include "family/person_lookup.h"
#include "forms/enter_keys.h"
#include "generate/family_source.h"

namespace kinfold {

Pafrin::Pafrin(Application& app, std::string data_set)
    : Dialog(app, "Pafrin"), data_set_(std::move(data_set)) {
  set_caption("Person Selection");
  Move(1, 0, 23, 80);
  set_control_box(true);

  // The record number box holds ten digits, the widest number a GEDCOM
  // file gives, with the caret after them.
  PlaceControls({
      {Label1, 1, 49, 1, 14, 0},  {Text1, 0, 64, 3, 13, 1},     {Frame1, 3, 1, 3, 19, 16},
      {Text2, 0, 0, 1, 17, 18},   {Frame7, 3, 20, 3, 19, 17},   {Text4, 0, 0, 1, 17, 19},
      {Frame8, 3, 39, 3, 19, 22}, {Text5, 0, 0, 1, 17, 20},     {Frame9, 3, 58, 3, 19, 23},
      {Text6, 0, 0, 1, 17, 21},   {Frame2, 6, 1, 3, 18, 2},     {Label3, 0, 0, 1, 16, 9},
      {Frame3, 6, 20, 3, 57, 3},  {Label4, 0, 0, 1, 55, 10},    {Frame4, 9, 1, 3, 76, 4},
      {Label5, 0, 0, 1, 74, 11},  {Frame5, 12, 1, 3, 76, 5},    {Label6, 0, 0, 1, 74, 12},
      {Frame6, 15, 1, 5, 76, 6},  {Label7, 0, 0, 1, 74, 13},    {Label8, 1, 0, 1, 74, 14},
      {Label9, 2, 0, 1, 74, 15},  {Command1, 20, 29, 1, 16, 7}, {Command2, 20, 67, 1, 8, 8},
      {Label10, 1, 1, 1, 47, 24}, {List1, 9, 1, 11, 76, 25},
  });
  Label1.set_caption("&Record Number:");
  Text1.set_border(true);
  Frame1.set_caption("S&urname");
  Frame7.set_caption("First &Name");
  Frame8.set_caption("Middle 1 Name");
  Frame9.set_caption("Middle 2 Name");
  Frame2.set_caption("Birth Date");
  Frame3.set_caption("Birth Place");
  Frame4.set_caption("&Father");
  Frame5.set_caption("&Mother");
  Frame6.set_caption("S&pouse(s)");
  for (TextBox* box : {&Text2, &Text4, &Text5, &Text6}) {
    box->SetColors(colors::kBrightCyan, colors::kBlue);
  }
  // The middle names are only shown; surname and first name are searched by.
  Text5.set_locked(true);
  Text6.set_locked(true);
  // The list holds no rows of its own but asks the model, which reads found_; each change of
  // found_ must therefore be followed by ItemsChanged.
  List1.set_model(&found_model_);
  List1.set_visible(false);
  for (TextBox* box : {&Text2, &Text4}) {
    box->on_change = [this] { Search(); };
    box->on_key_press = [this](int& key) {
      if (key != chars::kEnter) return;
      key = 0;
      // With no row marked, list_index is below 0 and the first person found is taken.
      if (List1.visible() && !found_.empty()) PickRow(std::max(0, List1.list_index()));
    };
    box->on_key_up = [this](int key_code, int) {
      if (key_code == keys::kDown && List1.visible() && !found_.empty()) List1.SetFocus();
    };
  }
  List1.on_key_press = [this](int& key) {
    if (key != chars::kEnter) return;
    key = 0;
    PickRow(List1.list_index());
  };
  List1.on_dbl_click = [this] { PickRow(List1.list_index()); };
  // These handlers read shown_ when they run, not now, so they follow the relatives of the person
  // on show at that moment.
  Label5.on_click = [this] { Follow(shown_.father_number); };
  Label6.on_click = [this] { Follow(shown_.mother_number); };
  Label7.on_click = [this] { Follow(shown_.spouse_numbers[0]); };
  Label8.on_click = [this] { Follow(shown_.spouse_numbers[1]); };
  Label9.on_click = [this] { Follow(shown_.spouse_numbers[2]); };
  Frame1.on_access = [this] {
    Text2.SetFocus();
    Text2.SelectAll();
  };
  Frame7.on_access = [this] {
    Text4.SetFocus();
    Text4.SelectAll();
  };
  Frame4.on_access = [this] { Follow(shown_.father_number); };
  Frame5.on_access = [this] { Follow(shown_.mother_number); };
  Frame6.on_access = [this] { Follow(shown_.spouse_numbers[0]); };
  for (Label* label : {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10}) {
    // Names, places and messages come from the data or the user's typing, where an ampersand is
    // plain text and not the mark of an access letter.
    label->set_use_mnemonic(false);
  }
  Command1.set_caption("&Generate TAFEL");
  Command2.set_caption("Cancel");
  Command2.set_cancel(true);

  Text1.on_change = [this] { ShowPerson(); };
  key_help = {{"Enter", "from the number to Generate TAFEL"},
              {"Alt+U, Alt+N", "find by surname or first name"},
              {"Down, Enter", "show a person found"},
              {"Alt+F, Alt+M, Alt+P", "show the father, mother, spouse"},
              {"Click", "show the relative clicked"}};
  EnterMovesTo(Text1, Command1);
  Command1.on_click = [this] {
    // A number that names no one generates nothing: the dialog stays, saying
    // so.
    if (!Label10.caption().empty()) {
      Text1.SetFocus();
      return;
    }
    reader_.reset();
    // The same record number the dialog showed, read as the data set reads
    // its numbers.
    Done(NumberFromRecordText(Text1.text(),
                              IsGedcomDataSet(data_set_) ? NumberRule::kWide : NumberRule::kRin));
  };
  Command2.on_click = [this] {
    reader_.reset();
    Unload();
  };
  on_load = [this] { OpenReader(); };
}

void Pafrin::OpenReader() {
  // Without an INDIV2.DAT (or a GEDCOM file that reads) the dialog reads nothing and shows
  // nothing; a DataSet whose other files cannot be read shows nothing either, and the generation
  // reports which file it was.
  auto opened = OpenPersonReader(data_set_);
  // A failed open gives no message here; Search does nothing while reader_ is null, and ShowPerson
  // passes the null on to the lookup.
  if (opened) reader_ = std::move(*opened);
  Text1.set_text("");
}

void Pafrin::ShowPerson() {
  PersonFields f = LookUpPerson(reader_.get(), Text1.text());
  // The lookup may answer with a different text for the number. Writing that text back runs this
  // method again through on_change, so the outer call returns without filling anything; this ends
  // once the lookup gives back the text it was handed.
  if (f.record_text != Text1.text()) {
    Text1.set_text(f.record_text);  // shows the person again for the new text
    return;
  }
  EndSearch();
  // Setting the name boxes fires their on_change. Without the flag, showing a person would start a
  // search for that person's own name and cover the relatives with the list.
  showing_ = true;
  Text2.set_text(f.surname);
  Text4.set_text(f.first_name);
  showing_ = false;
  Text5.set_text(f.middle1_name);
  Text6.set_text(f.middle2_name);
  Label3.set_caption(f.birth_date);
  Label4.set_caption(f.birth_place);
  Label5.set_caption(f.father);
  Label6.set_caption(f.mother);
  Label7.set_caption(f.spouses[0]);
  Label8.set_caption(f.spouses[1]);
  Label9.set_caption(f.spouses[2]);
  Label10.set_caption(f.message);
  // Moved last, because the captions above are still read from `f`.
  shown_ = std::move(f);
}

void Pafrin::EndSearch() {
  found_ = {};
  List1.ItemsChanged();
  List1.set_visible(false);
}

void Pafrin::Search() {
  if (showing_ || !reader_) return;
  const std::string& surname = Text2.text();
  const std::string& given = Text4.text();
  if (surname.empty() && given.empty()) {
    EndSearch();
    Label10.set_caption("");
    return;
  }
  // The index is kept for later searches, so only the first one pays for building it from the
  // reader.
  if (!index_) index_ = NameIndex::Build(*reader_, SoundexUpper);
  found_ = index_->Find(surname, given);
  List1.ItemsChanged();
  List1.set_visible(true);
  // Set after ItemsChanged, since the number refers to the new rows; -1 marks none when nothing
  // was found.
  List1.set_list_index(found_.empty() ? -1 : 0);
  // For the message: "Anna" and "Berg" give "Anna Berg", and a name typed alone stands without a
  // stray blank.
  const std::string typed = given.empty()     ? surname
                            : surname.empty() ? given
                                              : given + " " + surname;
  Label10.set_caption(found_.empty() ? "No one is called " + typed + "." : std::string());
}

void Pafrin::PickRow(int row) {
  // Covers a list without a marked row, whose index is -1, so callers may pass list_index
  // unchecked.
  if (row < 0 || static_cast<std::size_t>(row) >= found_.size() || !index_) return;
  // The person is read out of found_ before Text1 is set, because that change runs ShowPerson,
  // whose EndSearch empties found_.
  const PersonId person = index_->Person(found_[static_cast<std::size_t>(row)]);
  Text1.set_text(std::to_string(reader_->PersonNumber(person)));
  Command1.SetFocus();
}

void Pafrin::Follow(std::uint32_t number) {
  // Number 0 stands for a relative who is not there, so a click on an empty line changes nothing.
  if (number != 0) Text1.set_text(std::to_string(number));
}

std::string Pafrin::FoundModel::Item(int index) const {
  if (!dialog_.index_ || index < 0 || static_cast<std::size_t>(index) >= dialog_.found_.size()) {
    return {};
  }
  return dialog_.index_->RowText(*dialog_.reader_, dialog_.found_[static_cast<std::size_t>(index)]);
}

}  // namespace kinfold
