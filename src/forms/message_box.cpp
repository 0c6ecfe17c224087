/*
 * Builds the two modal boxes from ordinary controls and sizes them in their constructors from the
 * text they are to show. MsgBox and InputBox give the new form to the application through Adopt
 * and then run Exec, which answers with what a button's handler passed to Done. When no value
 * came, value_or supplies 0 or the empty text.
 */
#include "forms/message_box.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/dialog.h"

namespace kinfold {
namespace {

// Longer lines of a message are wrapped, so that a long path is shown whole.
constexpr int kMaxTextWidth = 72;

struct ButtonChoice {
  const char* caption;
  int result;
};

// A button of the box: Left and Right move to the one beside it.
class MessageBoxButton : public CommandButton {
 public:
  using CommandButton::CommandButton;
  bool HandleKey(const Key& key) override {
    if (key.shift != 0 || (key.code != keys::kLeft && key.code != keys::kRight)) return false;
    // Goes by tab order, forward for Right and backward for Left.
    form().SetFocusTo(form().NextTabStop(this, key.code == keys::kRight));
    return true;
  }
};

class MessageBoxForm : public Dialog<int> {
 public:
  MessageBoxForm(Application& app, std::string_view text, int buttons, std::string_view title)
      : Dialog(app, "MsgBox") {
    set_caption(std::string(title));
    key_help = {{"Left, Right", "the button beside"}};
    std::vector<ButtonChoice> choices;
    // The low three bits choose the buttons: 259 & 7 is 3, Yes, No and Cancel. A value without a
    // case of its own, such as 2, gets OK alone.
    switch (buttons & 7) {
      case kMbOkCancel:
        choices = {{"OK", kIdOk}, {"Cancel", kIdCancel}};
        break;
      case kMbYesNoCancel:
        choices = {{"&Yes", kIdYes}, {"&No", kIdNo}, {"Cancel", kIdCancel}};
        break;
      case kMbYesNo:
        choices = {{"&Yes", kIdYes}, {"&No", kIdNo}};
        break;
      default:
        choices = {{"OK", kIdOk}};
        break;
    }
    std::vector<std::string> lines = WrapText(text, kMaxTextWidth);
    int text_w = 0;
    for (const auto& l : lines) text_w = std::max(text_w, static_cast<int>(l.size()));
    // Cut only after measuring, so a dropped line still counts towards the width. Sixteen lines
    // make a box 22 rows high.
    if (lines.size() > 16) lines.resize(16);
    int buttons_w = 0;
    // Each button is its caption plus 4 wide and is followed by a gap of 2. OK and Cancel take 8
    // and 12, so 20; this must agree with the widths and steps in the loop below.
    for (const auto& b : choices) buttons_w += static_cast<int>(StripAccess(b.caption).size()) + 6;
    int width = std::max({text_w + 6, buttons_w + 4, static_cast<int>(title.size()) + 8, 24});
    width = std::min(width, kScreenCols);
    int height = static_cast<int>(lines.size()) + 6;
    Move((kScreenRows - height) / 2, (kScreenCols - width) / 2, height, width);

    text_.Move(1, 2, static_cast<int>(lines.size()), width - 4);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    text_.set_caption(joined);
    // The message is the caller's text, where an "&" is to be shown and not to mark a letter.
    text_.set_use_mnemonic(false);

    // Centres the row of buttons: in a box 24 wide with 20 columns of buttons it starts at column
    // 2.
    int col = (width - 2 - buttons_w) / 2 + 1;
    // Asking for the second button in a box that has only one falls back to the first.
    int def = (buttons & kMbDefaultButton2) && choices.size() > 1 ? 1 : 0;
    for (size_t i = 0; i < choices.size(); ++i) {
      MessageBoxButton& b = buttons_.Add();
      int w = static_cast<int>(StripAccess(choices[i].caption).size()) + 4;
      b.Move(static_cast<int>(lines.size()) + 2, col, 1, w);
      col += w + 2;
      b.set_caption(choices[i].caption);
      // Copied into the handler, which runs long after choices is gone.
      int result = choices[i].result;
      b.on_click = [this, result] { Done(result); };
      // Y and N answer at once, as on the PC.
      b.on_key_press = [this](int& key) {
        // The key comes to the button that has the focus, but the letter may be another's, so the
        // whole array is searched.
        int letter = std::toupper(key);
        for (int j = 0; j < buttons_.size(); ++j) {
          if (AccessLetter(buttons_[j].caption()) == letter) {
            key = 0;
            buttons_[j].Press();
            return;
          }
        }
      };
      if (static_cast<int>(i) == def) {
        b.set_default(true);
        b.SetFocus();
      }
      // A Yes and No box gets no cancel button, since neither answer stands for backing out.
      if (result == kIdCancel || (choices.size() == 1)) b.set_cancel(true);
    }
  }

 private:
  Label text_{*this, "Label1"};
  ControlArray<MessageBoxButton> buttons_{*this, "Command1"};
};

class InputBoxForm : public Dialog<std::string> {
 public:
  InputBoxForm(Application& app, std::string_view prompt, std::string_view title,
               std::string_view default_text)
      : Dialog(app, "InputBox") {
    set_caption(std::string(title));
    std::vector<std::string> lines = SplitTextLines(prompt);
    int prompt_w = 0;
    for (auto& l : lines) prompt_w = std::max(prompt_w, static_cast<int>(l.size()));
    if (lines.size() > 12) lines.resize(12);
    // At least three rows, because Cancel stands on row 3 beside the prompt.
    int rows = std::max(3, static_cast<int>(lines.size()));
    // The 18 extra columns hold the buttons: the prompt ends at width - 17 and they begin at width
    // - 14. A prompt of 40 gives 58, a short one 50.
    int width = std::clamp(prompt_w + 18, 50, kScreenCols);
    int height = rows + 6;
    Move((kScreenRows - height) / 2, (kScreenCols - width) / 2, height, width);

    prompt_.Move(1, 2, rows, width - 18);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    prompt_.set_caption(joined);
    prompt_.set_use_mnemonic(false);

    text_.Move(rows + 2, 2, 1, width - 6);
    text_.SetColors(colors::kWhite, colors::kBlue);
    text_.set_text(std::string(default_text));
    text_.SelectAll();

    ok_.Move(1, width - 14, 1, 10);
    ok_.set_caption("OK");
    ok_.set_default(true);
    ok_.on_click = [this] { Done(text_.text()); };
    cancel_.Move(3, width - 14, 1, 10);
    cancel_.set_caption("Cancel");
    cancel_.set_cancel(true);
    // Leaves without calling Done, so InputBox returns the empty text, and a caller cannot tell
    // this from OK on an empty line.
    cancel_.on_click = [this] { Unload(); };
    text_.SetFocus();
  }

 private:
  Label prompt_{*this, "Label1"};
  TextBox text_{*this, "Text1"};
  CommandButton ok_{*this, "Command1"};
  CommandButton cancel_{*this, "Command2"};
};

}  // namespace

int MsgBox(Application& app, std::string_view text, int buttons, std::string_view title) {
  // The application owns the form from here on; the cast only restores the type made on the next
  // line.
  auto& box = static_cast<MessageBoxForm&>(
      app.Adopt(std::make_unique<MessageBoxForm>(app, text, buttons, title)));
  // 0 is none of the kId values, so a caller can tell it from an answer.
  return box.Exec().value_or(0);
}

std::string InputBox(Application& app, std::string_view prompt, std::string_view title,
                     std::string_view default_text) {
  auto& box = static_cast<InputBoxForm&>(
      app.Adopt(std::make_unique<InputBoxForm>(app, prompt, title, default_text)));
  return box.Exec().value_or(std::string());
}

}  // namespace kinfold
