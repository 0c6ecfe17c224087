/*
 * Lays out the demo form and wires its controls: the constructor gives them places, captions and
 * colours and hooks handlers onto them. Most handlers end in Status, which replaces the caption of
 * Label2, so one row of the screen is enough to read the effect of an event. The on_change
 * handlers pass a new drive to Dir1 and a new directory to File1.
 */
#include "forms/demo_form.h"

#include <cstdio>

namespace kinfold::testing {

DemoForm::DemoForm(Application& app) : Form(app, "DemoForm") {
  set_caption("Forms Demo");
  set_maximized(true);
  set_control_box(true);
  mnuHidden.set_visible(false);
  mnuOpen.on_click = [this] { Status("Open chosen"); };
  mnuAlpha.on_click = [this] { Status("Alpha chosen"); };
  mnuBottom.on_click = [this] { Status("Bottom chosen"); };
  mnuMore.on_click = [this] { Status("More opened"); };
  mnuExit.on_click = [this] { Unload(); };
  mnuClear.on_click = [this] {
    List1.Clear();
    Status("List cleared");
  };

  Label1.Move(1, 1, 1, 6);
  Label1.set_caption("&Name:");
  Text1.Move(1, 8, 1, 30);
  Text1.SetColors(colors::kWhite, colors::kBlue);
  Text1.on_change = [this] { Status("Name: " + Text1.text()); };

  Frame1.Move(3, 1, 5, 20);
  Frame1.set_caption("&Colour");
  const char* colours[] = {"&Red", "&Green", "&Blue"};
  for (int i = 0; i < 3; ++i) {
    OptionButton& o = Option1[i];
    o.Move(i, 1, 1, 16);
    o.set_caption(colours[i]);
    // i is copied into the handler, so each button reports its own index; a reference to it would
    // dangle once the loop has ended.
    o.on_click = [this, i] { Status("Colour " + std::to_string(i)); };
  }
  Option1[0].set_value(true);

  List1.Move(9, 1, 10, 20);
  List1.SetColors(colors::kBlack, colors::kWhite);
  for (int i = 1; i <= 1000; ++i) {
    char item[16];
    // Four digits keep the names equally wide, Item 0001 to Item 1000; nine characters and the
    // terminator fit the 16 bytes.
    std::snprintf(item, sizeof item, "Item %04d", i);
    List1.AddItem(item);
  }
  List1.on_click = [this] { Status("Selected " + List1.text()); };
  List1.on_dbl_click = [this] { Status("Double-clicked " + List1.text()); };

  Command1.Move(1, 64, 3, 12);
  Command1.set_caption("&Message");
  Command1.set_default(true);
  Command1.on_click = [this] {
    int answer = MsgBox(this->app(), "Do you like\r\nthe forms?",
                        kMbYesNoCancel | kMbDefaultButton2, "QUESTION");
    Status("Answer " + std::to_string(answer));
  };
  Command2.Move(5, 64, 3, 12);
  Command2.set_caption("&Input");
  Command2.on_click = [this] {
    std::string text = InputBox(this->app(), "Type a word:", "INPUT", "word");
    // The brackets make an empty answer visible, which is also what a cancelled box returns.
    Status("Typed [" + text + "]");
  };
  Command3.Move(9, 64, 3, 12);
  Command3.set_caption("&Quit");
  Command3.set_cancel(true);
  Command3.on_click = [this] { Unload(); };

  Picture1.Move(3, 23, 5, 38);
  Picture1.set_border(true);
  Picture1.Print("Printed into the picture box.");
  Picture1.Print("Box lines \xC4\xB3\xDA\xBF, check \xFB, \xAE\xAB\xAF");
  Label3.Move(3, 23, 1, 10);
  Label3.set_caption("Picture1");
  Label3.set_auto_size(true);

  Drive1.Move(9, 23, 1, 18);
  Drive1.SetColors(colors::kBlack, colors::kWhite);
  Dir1.Move(11, 23, 8, 18);
  Dir1.SetColors(colors::kBlack, colors::kWhite);
  Dir1.on_change = [this] {
    (void)File1.set_path(Dir1.path());
    Status("Directory " + Dir1.path());
  };
  File1.Move(9, 43, 10, 18);
  File1.SetColors(colors::kBlack, colors::kWhite);
  File1.on_click = [this] { Status("File " + File1.file_name()); };
  Drive1.on_change = [this] { (void)Dir1.set_path(Drive1.drive()); };

  Label2.Move(20, 1, 1, 76);
  // The status line shows typed names and paths, in which an ampersand is plain text and not the
  // mark of an access key.
  Label2.set_use_mnemonic(false);
  // Replaces whatever the setup above may have written to the status line.
  Label2.set_caption("Ready");
  Text1.on_key_press = [this](int& key) {
    if (key == '#') key = 0;  // a key the box refuses
  };
  List1.on_key_up = [this](int code, int shift) {
    Status("KeyUp " + std::to_string(code) + " " + std::to_string(shift) + " at " + List1.text());
  };
  on_paint = [this] { this->app().settings().desktop_color = colors::kBlue; };
}

}  // namespace kinfold::testing
