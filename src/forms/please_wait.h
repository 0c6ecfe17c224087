#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/error.h"

namespace kinfold {

class Application;

// The PleaseWaitBox: a small window with a title and one line of text that a
// long operation shows while it works inside one event handler. It is a
// window of its own, so an operation started while a dialog is open leaves
// that dialog and its text as they were.
//
//   ShowPleaseWait(app, "GENERATING TAFEL", "Please wait Generating TAFEL...", 44);
//   auto text = PleaseWaitTextSink(app);
//   ... text("Please wait Processing Record 12...") ...
//   HidePleaseWait(app);
//
// The box is 5 rows high and `width` columns wide at screen row 7, column 20;
// its text stands on the middle row of the interior from column 2 and is cut
// off at the box's edge. Each call puts the box on the screen at once
// (throttled, see Application::RefreshNow).
void ShowPleaseWait(Application& app, const std::string& title, const std::string& text, int width);
// A receiver of the shown box's texts for long work that changes the text
// once per record: it finds the box once, so each text costs only its copy
// and the throttle's look at the clock. It serves between ShowPleaseWait and
// HidePleaseWait inside the one handler that runs the work; with no box
// shown it does nothing.
std::function<void(std::string_view)> PleaseWaitTextSink(Application& app);
// Unloads the box; nothing when no box is shown.
void HidePleaseWait(Application& app);

// What the box shows while a command works.
struct PleaseWaitBox {
  std::string title;  // "SAVING TAFEL"
  std::string text;   // "Please wait Saving A.TT..."
  int width = 40;
};

// Runs `work` with the box shown and hides it after; a failure that the work
// answers is then shown in a message box titled `command`. Answers whether
// the work succeeded.
bool WithPleaseWait(Application& app, const PleaseWaitBox& box, std::string_view command,
                    const std::function<Status()>& work);

}  // namespace kinfold
