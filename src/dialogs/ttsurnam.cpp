#include "dialogs/ttsurnam.h"

#include <algorithm>

#include "dialogs/header_boxes.h"
#include "document/soundex.h"
#include "forms/enter_keys.h"

namespace kinfold {
namespace {

bool IsAsciiLetter(int key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }
bool IsDigit(int key) { return key >= '0' && key <= '9'; }

// The characters a year box refuses: printable ones that are not digits.
bool IsRefusedInYear(int key) {
  return (key >= 32 && key <= 47) || (key >= 58 && key <= 126) || (key >= 128 && key <= 254);
}

}  // namespace

Ttsurnam::Ttsurnam(Application& app, MainWindowAccess& main)
    : EntryDialog(app, "Ttsurnam"), main_(main) {
  set_caption("Surname Entry");
  Move(2, 1, 21, 78);
  set_control_box(true);
  PlaceControls({
      {Label1, 0, 3, 1, 14},
      {Frame1, 1, 2, 3, 60},
      {Text1, 0, 0, 1, 58},
      {Command1, 1, 64, 3, 10},
      {Command2, 5, 64, 3, 10},
      {Label8, 14, 2, 5, 60},
  });
  Label1.set_caption(SoundexDisplay(""));
  Frame1.set_caption("Surname");
  LayOut(earliest_, 4, "Earliest Ancestor");
  LayOut(latest_, 9, "Latest Ancestor");
  Command1.set_caption("E&xit");
  WireOkCancel(*this, Command1, Command2, [this] { Store(); });
  Label8.set_border(true);
  Label8.set_caption(
      "This is to enter any surname to be included in the Tiny Tafel.  The total line length "
      "for any Tiny Tafel is 80 Characters.  Any characters after that will be truncated.");

  Text1.on_change = [this] {
    soundex_ = Text1.text().empty() ? std::string() : ComputeSoundex(Text1.text());
    Label1.set_caption(SoundexDisplay(Text1.text()));
  };
  key_help = {{"Enter", "next field"}};
  Text1.on_key_press = [this](int& key) { SurnameKey(key); };
  WireKeys(earliest_);
  WireKeys(latest_);
  on_load = [this] { FillFromSelection(); };
  on_unload = [this] {
    if (line_mark_) main_.document().UnmarkLine(*line_mark_);
    line_mark_.reset();
  };
}

std::optional<std::size_t> Ttsurnam::EditedLine() const {
  if (!line_mark_) return std::nullopt;
  const std::size_t index = main_.document().MarkedLine(*line_mark_);
  if (index == LineList::npos) return std::nullopt;
  return index;
}

std::string Ttsurnam::EditedName() const {
  if (!line_mark_) return "the new line";
  return loaded_surname_.empty() ? "the line" : loaded_surname_;
}

void Ttsurnam::LayOut(Ancestor& end, int top, const char* caption) {
  end.frame.Move(top, 2, 5, 60);
  end.frame.set_caption(caption);
  end.year_label.Move(0, 0, 1, 12);
  end.year_label.set_caption("Birth Year:");
  end.year.Move(0, 13, 1, 5);
  end.year.SetColors(colors::kWhite, colors::kBlue);
  end.place_label.Move(1, 0, 1, 13);
  end.place_label.set_caption("Birth Place:");
  end.place.Move(1, 13, 1, 44);
  end.place.SetColors(colors::kWhite, colors::kBlue);
  end.interest_label.Move(2, 3, 1, 10);
  end.interest_label.set_caption("Interest:");
  const int left[] = {13, 24, 34, 47};
  const int width[] = {11, 10, 13, 11};
  const char* captions[] = {"None-0", "Low-1", "Medium-2", "High-3"};
  for (int i = 0; i < 4; ++i) {
    end.options[i]->Move(2, left[i], 1, width[i]);
    end.options[i]->set_caption(captions[i]);
  }
  end.options[0]->set_value(true);
}

// Enter walks the fields: the year to its place, the place to the interest
// options, the options out of the frame to what follows it in tab order
// (the latest year, or E&xit). A year moves on by itself after its fourth digit.
void Ttsurnam::WireKeys(Ancestor& end) {
  TextBox& year = end.year;
  TextBox& place = end.place;
  year.on_key_press = [&year, &place](int& key) {
    if (key == chars::kEnter) {
      key = 0;
      place.SetFocus();
    } else if (IsDigit(key)) {
      // A selected text is replaced by the digit, so only what stays counts:
      // a loaded year (all of it selected) can be typed over, while a fifth
      // digit after four is refused.
      const int length = static_cast<int>(year.text().size()) - year.sel_length();
      if (length >= 4) {
        key = 0;
        place.SetFocus();
      } else if (length == 3) {
        // The digit still goes into the year box: the engine hands the key
        // to the control that had the focus when it was pressed.
        place.SetFocus();
      }
    } else if (IsRefusedInYear(key)) {
      key = 0;
    }
  };
  EnterMovesPast(place, place);
  for (OptionButton* option : end.options) EnterMovesPast(*option, end.frame);
}

void Ttsurnam::SurnameKey(int& key) {
  const std::string& text = Text1.text();
  if (text.empty()) {
    if (IsAsciiLetter(key)) return;
    if (key == chars::kEnter) Text2.SetFocus();
    key = 0;
    return;
  }
  if (static_cast<unsigned char>(text[0]) < 64) {
    // A leading blank, digit or punctuation mark goes before the key is
    // taken; the caret and selection stay on the same characters.
    const int start = Text1.sel_start();
    const int length = Text1.sel_length();
    Text1.set_text(text.substr(1));
    if (start > 0) {
      Text1.set_sel_start(start - 1);
      Text1.set_sel_length(length);
    } else {
      Text1.set_sel_start(0);
      Text1.set_sel_length(length > 0 ? length - 1 : 0);
    }
  }
  if (key == chars::kEnter) {
    key = 0;
    Text2.SetFocus();
  }
}

void Ttsurnam::FillFromSelection() {
  ListBox& lines = main_.LineList();
  const int index = lines.list_index();
  if (index < 0 || index >= static_cast<int>(main_.document().LineCount())) return;
  line_mark_ = main_.document().MarkLine(static_cast<std::size_t>(index));
  const DataLineFields fields =
      FillFromDataLine(main_.document().Line(static_cast<std::size_t>(index)));
  loaded_surname_ = fields.surname;
  soundex_ = fields.soundex;
  Label1.set_caption("Soundex: " + fields.soundex);
  Text2.set_text(fields.earliest_year);
  Text4.set_text(fields.latest_year);
  SetInterest(earliest_, fields.earliest_interest);
  SetInterest(latest_, fields.latest_interest);
  Text3.set_text(fields.earliest_place);
  Text5.set_text(fields.latest_place);
  // Setting the surname recomputes the code shown; without a surname the
  // line's own code stays.
  if (!fields.surname.empty()) Text1.set_text(fields.surname);
  for (TextBox* box : {&Text1, &Text2, &Text3, &Text4, &Text5}) box->SelectAll();
}

void Ttsurnam::Store() {
  TafelDocument& doc = main_.document();
  // Without a code (an empty surname) nothing is stored; nor is a line whose
  // own code is the blank mark.
  if (!soundex_.empty() && soundex_[0] != '_') {
    DataLineFields fields;
    fields.soundex = soundex_;
    fields.earliest_year = Text2.text();
    fields.earliest_interest = Interest(earliest_);
    fields.latest_year = Text4.text();
    fields.latest_interest = Interest(latest_);
    fields.surname = Text1.text();
    fields.earliest_place = Text3.text();
    fields.latest_place = Text5.text();
    std::string line = ComposeDataLine(fields);
    // The line the dialog was opened on, wherever the lines added or removed
    // meanwhile have moved it; once removed, the fields become a new line
    // rather than being lost.
    if (std::optional<std::size_t> index = EditedLine()) {
      doc.ReplaceLine(*index, std::move(line));
    } else {
      doc.AddLine(std::move(line));
    }
  }
  UpdateCountLine(doc);
  main_.LinesChanged();
}

void Ttsurnam::SetInterest(Ancestor& end, InterestLevel level) {
  SelectOption(end.frame, static_cast<int>(level));
}

InterestLevel Ttsurnam::Interest(const Ancestor& end) {
  // The options stand in the order of the levels, one always chosen.
  return static_cast<InterestLevel>(std::max(SelectedOption(end.frame), 0));
}

}  // namespace kinfold
