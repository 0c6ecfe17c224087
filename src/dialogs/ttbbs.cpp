/*
 * Edits the bulletin board line and the modem line of the header in one form. The constructor lays
 * out the controls, chooses a default speed and direction and hands over two callbacks: Fill for
 * loading and Write for the OK side of the button pair. Fill splits the stored modem line into two
 * option choices and a protocol text, and Write joins them again. Both go through the document
 * held by the main window, so the form keeps no copy of the lines.
 */
#include "dialogs/ttbbs.h"

#include <algorithm>
#include <array>

#include "dialogs/header_boxes.h"
#include "document/entry_fields.h"
#include "forms/enter_keys.h"

namespace kinfold {
namespace {

// The position in this table is also the option's index in Frame1: it gives the caption, the match
// in Fill and the text stored by Write.
constexpr std::array<const char*, 4> kSpeeds = {"1200", "2400", "4800", "9600"};
// Same order as Option5 to Option7, captioned Originate, Answer and Both in LayOutModemOptions; a
// change of order has to be made in both places.
constexpr std::array<const char*, 3> kDirections = {"O", "A", "B"};

}  // namespace

Ttbbs::Ttbbs(Application& app, MainWindowAccess& main) : EntryDialog(app, "Ttbbs"), main_(main) {
  set_caption("Submitters Bulletin Board Information");
  Move(3, 2, 18, 74);
  set_control_box(true);
  PlaceControls({
      {Label1, 1, 3, 1, 23},
      {Text1, 1, 27, 1, 42},
      {Label2, 3, 5, 1, 21},
      {Frame1, 2, 27, 3, 42},
      {Label3, 6, 9, 1, 17},
      {Frame2, 5, 27, 3, 42},
      {Label4, 8, 2, 1, 24},
      {Text2, 8, 27, 1, 42},
      {Label5, 10, 8, 6, 29},
      {Command1, 10, 54, 3, 10},
      {Command2, 13, 54, 3, 10},
  });
  Label1.set_caption("BBS Name/Phone Number:");
  StyleStackedBox(Text1);
  Label2.set_caption("Maximum Modem Speed:");
  Label3.set_caption("Modem Direction:");
  LayOutModemOptions();
  Label4.set_caption("File-Transfer Protocol:");
  StyleStackedBox(Text2);
  Label5.set_border(true);
  Label5.set_caption(
      "Optional.  These lines contain information about the BBS that you use as well as Modem "
      "information.");
  Command1.set_caption("E&xit");
  WireOkCancel(*this, Command1, Command2, [this] { Write(); });

  EnterMovesPast(Text1, Text1);
  EnterMovesTo(Text2, Command1);
  // The document and the slot list are read when the form loads, not when it is constructed.
  on_load = [this] { Fill(); };
}

// The speeds and the directions, each group with its first option chosen.
void Ttbbs::LayOutModemOptions() {
  OptionButton* speeds[] = {&Option1, &Option2, &Option3, &Option4};
  const int speed_left[] = {1, 11, 21, 31};
  const int speed_width[] = {8, 9, 9, 9};
  for (int i = 0; i < 4; ++i) {
    speeds[i]->Move(0, speed_left[i], 1, speed_width[i]);
    speeds[i]->set_caption(kSpeeds[i]);
    // Enter leaves the speeds for the directions.
    EnterMovesPast(*speeds[i], Frame1);
    // Opened from the "C " line the name box starts disabled, so that the
    // focus starts here; it is usable again from now on.
    speeds[i]->on_got_focus = [this] { Text1.set_enabled(true); };
  }
  // The default has to be set before Fill runs, because Fill touches the group only when the
  // stored speed matches an entry.
  Option1.set_value(true);
  OptionButton* directions[] = {&Option5, &Option6, &Option7};
  const int direction_left[] = {1, 17, 31};
  const int direction_width[] = {14, 11, 9};
  const char* direction_caption[] = {"Originate", "Answer", "Both"};
  for (int i = 0; i < 3; ++i) {
    directions[i]->Move(0, direction_left[i], 1, direction_width[i]);
    directions[i]->set_caption(direction_caption[i]);
    EnterMovesTo(*directions[i], Text2);
  }
  Option5.set_value(true);
}

void Ttbbs::Fill() {
  const TafelDocument& doc = main_.document();
  Text1.set_text(SlotBoxText(doc.Header(kBoardSlot)));
  Text1.SelectAll();
  if (main_.SlotList().text().starts_with(TafelDocument::SlotCode(kModemSlot))) {
    Text1.set_enabled(false);
  }
  const ModemFields modem = SplitModemLine(doc.Header(kModemSlot));
  // A stored speed outside the table, say 300, matches nothing, so the default 1200 stays chosen.
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    if (modem.speed == kSpeeds[i]) SelectOption(Frame1, static_cast<int>(i));
  }
  for (std::size_t i = 0; i < kDirections.size(); ++i) {
    if (modem.direction == kDirections[i]) SelectOption(Frame2, static_cast<int>(i));
  }
  Text2.set_text(modem.protocol);
  Text2.SelectAll();
}

void Ttbbs::Write() {
  TafelDocument& doc = main_.document();
  doc.SetHeader(kBoardSlot, TafelDocument::SlotCode(kBoardSlot) + Text1.text());
  // An empty protocol leaves the stored modem line as it was, so clearing the box does not erase
  // it. With the second speed, the first direction and "Zmodem", the fields composed are 2400, O
  // and Zmodem.
  if (!Text2.text().empty()) {
    // One of each group is always chosen: the first until another is.
    const char* speed = kSpeeds[std::max(SelectedOption(Frame1), 0)];
    const char* direction = kDirections[std::max(SelectedOption(Frame2), 0)];
    doc.SetHeader(kModemSlot, ComposeModemLine({speed, direction, Text2.text()}));
  }
  main_.SlotsChanged();
}

}  // namespace kinfold
