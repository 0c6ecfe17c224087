#pragma once

#include <string>
#include <string_view>

namespace kinfold {

class Application;

// Buttons of a message box: the low bits choose them, 256 makes the second
// the default (Enter) button.
constexpr int kMbOkOnly = 0;
constexpr int kMbOkCancel = 1;
constexpr int kMbYesNoCancel = 3;
constexpr int kMbYesNo = 4;
constexpr int kMbDefaultButton2 = 256;

// What the user chose.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Shows a modal message box and returns the button chosen: 0 gives OK, 257
// OK and Cancel, 259 Yes, No and Cancel, 260 Yes and No (in the last three
// the second button is the default). The text may hold CR LF line breaks.
// Esc answers Cancel where there is one, and OK in a box of OK alone; Y and
// N choose Yes and No. Returns 0 only when input ran out with the box up.
int MsgBox(Application& app, std::string_view text, int buttons = kMbOkOnly,
           std::string_view title = {});

// Shows a modal box asking for one line of text, with OK (Enter) and Cancel
// (Esc). Returns the typed text, or the empty text when cancelled. The
// default text starts selected, so typing replaces it.
std::string InputBox(Application& app, std::string_view prompt, std::string_view title = {},
                     std::string_view default_text = {});

}  // namespace kinfold
