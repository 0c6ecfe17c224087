#pragma once

// The character-mode forms engine: an 80x25 screen of code page 437 cells,
// forms with controls and menus, focus and events, message and input boxes,
// and one event loop over a terminal or a headless script.
//
// Writing a form
// --------------
// 1. One class per form, in a file named after its module, deriving Form, or
//    Dialog<R> when it answers a value (Done(value) in a handler, Exec() for
//    the caller; closing any other way answers nothing).
// 2. Its controls are public members with the form's own control names, each
//    built with its container, containers before what they hold.
// 3. The constructor sets caption and geometry, places the controls from one
//    PlaceControls table, then captions, colours and std::function handlers;
//    a handler of more than a few lines calls a member function.
// 4. State lives in members; captions only show it. Enter uses EnterMovesTo,
//    EnterMovesPast or EnterRuns; an option group answers SelectedOption.
//    Long work runs in WithPleaseWait. Glyphs come by name from host/cp437.h.
//
//   class Printout : public Dialog<std::string> {
//    public:
//     explicit Printout(Application& app) : Dialog(app, "Printout") {
//       set_caption("Print");
//       Move(6, 17, 9, 31);
//       PlaceControls({{Frame2, 1, 2, 5, 13}, {Command1, 1, 18, 3, 10},
//                      {Command2, 4, 18, 3, 10}});
//       ...
//       Command1.set_caption("OK");
//       Command1.set_default(true);                  // answers Enter
//       Command1.on_click = [this] {
//         Done("LPT" + std::to_string(SelectedOption(Frame2) + 1));
//       };
//       Command2.set_caption("Cancel");
//       Command2.set_cancel(true);                   // answers Esc
//       Command2.on_click = [this] { Unload(); };
//     }
//     Frame Frame2{*this, "Frame2"};
//     ControlArray<OptionButton> Option3{Frame2, "Option3", 3};
//     CommandButton Command1{*this, "Command1"};
//     CommandButton Command2{*this, "Command2"};
//   };
//
//   std::optional<std::string> port = app.Load<Printout>().Exec();
//
// A form includes the engine headers it uses; this header, which includes
// them all, is for tests and benchmarks.
//
// The tab order is the order of construction unless set_tab_index says
// otherwise; it runs over the whole form, into frames and picture boxes.
//
// Showing and closing
// -------------------
//   auto& dlg = app.Load<Ttphone>(main);  // builds it (or finds the loaded
//                                          // one) and raises Load
//   dlg.Show();                            // modeless: returns at once
//   dlg.ShowModal();                       // runs the loop until hidden or
//                                          // unloaded
//   dlg.Exec();                            // a Dialog<R>: ShowModal, then
//                                          // unloads it and answers
//   dlg.Hide();
//   dlg.Unload();                          // raises Unload; the object goes
//                                          // away after the running handler
//                                          // returns; Load builds a new one
//
// After ShowModal returns the form may be read until the handler that showed
// it returns, also when it was unloaded. Modeless forms stay above a
// maximized form and share the one loop; F6 moves between windows.
//
// Events
// ------
// Keys go to the focused control (KeyPress with the character code, which
// the handler may change or set to 0), then to the form (Enter to the
// default button and Esc to the cancel button before the control sees
// them, Tab and Shift+Tab, Alt+access letter), then to the form's menu
// shortcuts; KeyUp follows every key at once. F1 shows a box of the active
// form's keys: its key_help, its menu shortcuts, its access letters and the
// keys every form answers, so a form lists only what is its own. Disabling or hiding the
// focused control or its frame moves the focus to the next tab stop. Mouse
// clicks focus and click the control under the pointer.
//
// Long work runs inside a handler, in WithPleaseWait, which shows the
// progress box around it; its texts go through PleaseWaitTextSink, which
// redraws through Application::RefreshNow.
//
// Tests use HeadlessBackend: queue keys, clicks and checks, run the loop,
// read the screen rows back as text.

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/dialog.h"
#include "forms/enter_keys.h"
#include "forms/event.h"
#include "forms/file_lists.h"
#include "forms/form.h"
#include "forms/headless_backend.h"
#include "forms/menu.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "forms/screen.h"
