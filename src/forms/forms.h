#pragma once

// The character-mode forms engine: an 80x25 screen of code page 437 cells,
// forms with controls and menus, focus and events, message and input boxes,
// and one event loop over a terminal or a headless script.
//
// Writing a form
// --------------
// Derive from Form. Declare the controls as members, each constructed with
// its container and its name (containers before what they hold); declare
// menu items the same way under the form or under another item. In the
// constructor set the form's caption and geometry, each control's geometry
// (top, left, height, width, relative to the interior of its container),
// captions, colours, and the handlers, which are std::function members:
//
//   class Ttphone : public Form {
//    public:
//     Ttphone(Application& app, Ttmain& main) : Form(app, "Ttphone"), main_(main) {
//       set_caption("Submitters Phone Number");
//       Move(5, 15, 13, 48);
//       Text1.Move(1, 2, 3, 42);
//       Text1.set_border(true);
//       Command1.Move(4, 33, 3, 10);
//       Command1.set_caption("OK");
//       Command1.set_default(true);                  // answers Enter
//       Command1.on_click = [this] { Save(); Unload(); };
//       Command2.Move(7, 33, 3, 10);
//       Command2.set_caption("Cancel");
//       Command2.set_cancel(true);                   // answers Esc
//       Command2.on_click = [this] { Unload(); };
//       on_load = [this] { Text1.set_text(...); Text1.SelectAll(); };
//     }
//     TextBox Text1{*this, "Text1"};
//     CommandButton Command1{*this, "Command1"};
//     CommandButton Command2{*this, "Command2"};
//    private:
//     Ttmain& main_;
//   };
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
// Long work runs inside a handler and calls Application::RefreshNow (or the
// PleaseWaitBox's functions) to show its progress.
//
// Tests use HeadlessBackend: queue keys, clicks and checks, run the loop,
// read the screen rows back as text.

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/event.h"
#include "forms/file_lists.h"
#include "forms/form.h"
#include "forms/headless_backend.h"
#include "forms/menu.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "forms/screen.h"
