/*
 * Gives the stock controls their behaviour: how they answer keys, access letters and the mouse,
 * and how they paint themselves. Input handlers mostly work through the same setters that programs
 * call, such as set_value and set_list_index, so both routes keep the same rules and raise the
 * same events. State is changed before a handler is raised, so the handler sees the new state.
 * Draw does more than paint: the text box and the list also settle their scroll position there,
 * against the size and content of that moment.
 */
#include "forms/controls.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/form.h"
#include "host/cp437.h"

namespace kinfold {
namespace {
// Lengths are signed here so that differences such as width minus text can go below zero and then
// be clamped, where size_t would wrap round.
int Len(std::string_view s) { return static_cast<int>(s.size()); }
}  // namespace

// Label.

Label::Label(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {
  set_tab_stop(false);
}

void Label::set_caption(std::string caption) {
  caption_ = std::move(caption);
  Fit();
}

void Label::set_auto_size(bool auto_size) {
  auto_size_ = auto_size;
  Fit();
}

void Label::set_cut_left(bool on, size_t keep) {
  cut_left_ = on;
  cut_keep_ = keep;
  Fit();
}

// Keeps the top left corner and sets the size from the caption: one row, or three rows and two
// more columns with a border. With cut_left_ the width also stops at the right edge of the
// container, but is at least 1: in an interior 40 wide, a caption of 15 at left 30 gets 10
// columns. It runs only from the setters, so a later change of the container's size does not refit
// the label.
void Label::Fit() {
  if (!auto_size_) return;
  int w = use_mnemonic_ ? Len(StripAccess(caption_)) : Len(caption_);
  if (border_) w += 2;
  Rect b = bounds();
  if (cut_left_) w = std::min(w, std::max(1, container().InteriorOnScreen().width - b.left));
  Move(b.top, b.left, border_ ? 3 : 1, w);
}

// With mnemonics off the caption is kept from the form, so an "&" in it is plain text and claims
// no letter.
std::string_view Label::AccessCaption() const {
  return use_mnemonic_ ? std::string_view(caption_) : std::string_view();
}

// A label passes its access letter on: the form looks for a tab stop starting from the label's own
// place in the tab order, so a label belongs just before the field it names.
void Label::OnAccessKey() { form().SetFocusTo(form().NextTabStop(this, true)); }

void Label::Draw(Canvas& cv, bool) {
  Rect b = bounds();
  int fg = IsEnabledNow() ? fore_color() : colors::kDarkGrey;
  if (!border_ && b.height == 1) {
    // One row: the blanks beside the text are filled, the text written
    // once, so that an unchanged label writes no cell anew.
    std::string line = SplitTextLines(caption_).front();
    if (cut_left_ && Len(line) > b.width) {
      // Blanks that pad the caption are not the end that must show.
      while (!line.empty() && line.back() == ' ') line.pop_back();
      line = CutLeft(line, b.width, cut_keep_);
    }
    // The width leaves out the access mark, which takes no cell on the screen; counting it would
    // shift right-aligned and centred text.
    int w = use_mnemonic_ ? Len(StripAccess(line)) : Len(line);
    int col = 0;
    if (alignment_ == Alignment::kRight) col = b.width - w;
    if (alignment_ == Alignment::kCenter) col = (b.width - w) / 2;
    // Text wider than the label gives a negative column; it then starts at the left edge whatever
    // the alignment. With width 10 and text of 4, right alignment gives column 6 and centring
    // gives 3.
    col = std::max(col, 0);
    cv.Fill(Rect{0, 0, 1, col}, ' ', fg, back_color());
    cv.Fill(Rect{0, col + w, 1, b.width - col - w}, ' ', fg, back_color());
    if (use_mnemonic_) {
      cv.Caption(0, col, line, fg, back_color(), HotColor(back_color()));
    } else {
      cv.Text(0, col, line, fg, back_color());
    }
    return;
  }
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fg, back_color());
  Rect inner{0, 0, b.height, b.width};
  if (border_) {
    cv.Box(inner, fore_color(), back_color());
    inner = Rect{1, 1, b.height - 2, b.width - 2};
  }
  std::vector<std::string> lines;
  if (inner.height > 1) {
    // Wrap the visible text, then draw each line; "&" only counts once.
    lines = WrapText(use_mnemonic_ ? StripAccess(caption_) : caption_, inner.width);
  } else {
    lines = {SplitTextLines(caption_).front()};
    if (cut_left_ && Len(lines.front()) > inner.width) {
      // Blanks that pad the caption are not the end that must show.
      std::string& line = lines.front();
      while (!line.empty() && line.back() == ' ') line.pop_back();
      line = CutLeft(line, inner.width, cut_keep_);
    }
  }
  // Only a single row still holds its "&" at this point; wrapped text was stripped before it was
  // broken, so it is measured and drawn as it stands.
  bool single_with_access = use_mnemonic_ && inner.height <= 1;
  for (int i = 0; i < static_cast<int>(lines.size()) && i < inner.height; ++i) {
    const std::string& line = lines[i];
    int w = single_with_access ? Len(StripAccess(line)) : Len(line);
    int col = inner.left;
    if (alignment_ == Alignment::kRight) col = inner.right() - w;
    if (alignment_ == Alignment::kCenter) col = inner.left + (inner.width - w) / 2;
    col = std::max(col, inner.left);
    // The row gets a canvas of its own, so x counts from the left edge of the interior and no
    // longer from that of the label.
    Canvas row_cv = cv.Sub(Rect{inner.top + i, inner.left, 1, inner.width});
    int x = col - inner.left;
    if (single_with_access) {
      row_cv.Caption(0, x, line, fg, back_color(), HotColor(back_color()));
    } else {
      row_cv.Text(0, x, line, fg, back_color());
    }
  }
}

// TextBox.

TextBox::TextBox(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {}

// The selection lies between anchor_, which stays put while it is extended, and caret_, which
// moves. Either may be the greater: anchor 5 and caret 2 give start 2 and length 3.
int TextBox::sel_start() const { return std::min(anchor_, caret_); }
int TextBox::sel_length() const { return std::abs(caret_ - anchor_); }

// Puts the caret at the end with nothing selected, and raises on_change even when the text is the
// same as before. max_length_ is not applied here, only in Edit.
void TextBox::set_text(std::string text) {
  text_ = std::move(text);
  anchor_ = caret_ = Len(text_);
  Raise(on_change);
}

void TextBox::set_sel_start(int start) { anchor_ = caret_ = std::clamp(start, 0, Len(text_)); }

// The selection grows from its present start, and set_sel_start drops any selection, so the start
// has to be set first. The end is held within the text: start 3 and length 10 in a text of 5
// select the last two characters.
void TextBox::set_sel_length(int length) {
  int start = sel_start();
  anchor_ = start;
  caret_ = std::clamp(start + length, start, Len(text_));
}

void TextBox::SelectAll() {
  anchor_ = 0;
  caret_ = Len(text_);
}

std::string TextBox::sel_text() const { return text_.substr(sel_start(), sel_length()); }

// Puts the replacement in place of the selection, or inserts it at the caret when nothing is
// selected. In "abcd" with "bc" selected, "X" gives "aXd" and the caret at 2. A result longer than
// max_length_ is refused whole, leaving text and selection alone and raising nothing; a limit of 0
// means none.
void TextBox::Edit(std::string replacement) {
  int start = sel_start();
  std::string next = text_.substr(0, start) + replacement + text_.substr(start + sel_length());
  if (max_length_ > 0 && Len(next) > max_length_) return;
  text_ = std::move(next);
  anchor_ = caret_ = start + Len(replacement);
  Raise(on_change);
}

void TextBox::MoveCaret(int to, bool extend) {
  caret_ = std::clamp(to, 0, Len(text_));
  if (!extend) anchor_ = caret_;
}

bool TextBox::HandleChar(int ch) {
  // A locked box still reports printable characters and Backspace as used, so they go no further,
  // but changes nothing.
  if (locked_) return ch >= 32 || ch == 8;
  if (ch == 8) {
    // With nothing selected, the character before the caret is selected first, so that Edit has
    // one way to delete. At the start of the text nothing happens, yet the key counts as used.
    if (sel_length() == 0 && caret_ > 0) anchor_ = caret_ - 1;
    if (sel_length() > 0) Edit("");
    return true;
  }
  if (ch == keys::kDelete) {
    if (sel_length() == 0 && caret_ < Len(text_)) anchor_ = caret_ + 1;
    if (sel_length() > 0) Edit("");
    return true;
  }
  // Other control codes are left unused, so that the form can act on Enter, Tab and Esc.
  if (ch < 32) return false;
  Edit(std::string(1, static_cast<char>(ch)));
  return true;
}

bool TextBox::HandleKey(const Key& key) {
  bool extend = key.IsShift();
  switch (key.code) {
    case keys::kLeft:
      // Without Shift an arrow first collapses a selection to the end it points at: with 2 to 5
      // selected, Left goes to 2 and Right to 5, wherever the caret was.
      if (!extend && sel_length() > 0) {
        MoveCaret(sel_start(), false);
      } else {
        MoveCaret(caret_ - 1, extend);
      }
      return true;
    case keys::kRight:
      if (!extend && sel_length() > 0) {
        MoveCaret(sel_start() + sel_length(), false);
      } else {
        MoveCaret(caret_ + 1, extend);
      }
      return true;
    case keys::kHome:
      MoveCaret(0, extend);
      return true;
    case keys::kEnd:
      MoveCaret(Len(text_), extend);
      return true;
    default:
      return false;
  }
}

void TextBox::HandleMouse(const MouseEvent& mouse, int, int col) {
  if (mouse.action == MouseAction::kClick) {
    // Turns the screen column into a place in the text: with a border and scroll_ at 4, a click in
    // column 3 means index 6. MoveCaret clamps clicks beside the text to its ends.
    int x = col - (border_ ? 1 : 0);
    MoveCaret(scroll_ + x, false);
  }
  // The base class raises the click events last, when the caret has already moved.
  Control::HandleMouse(mouse, 0, col);
}

void TextBox::Draw(Canvas& cv, bool focused) {
  Rect b = bounds();
  int fg = IsEnabledNow() ? fore_color() : colors::kDarkGrey;
  int bg = back_color();
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fg, bg);
  int row = 0, col = 0, width = b.width;
  if (border_) {
    cv.Box(Rect{0, 0, b.height, b.width}, fg, bg);
    row = b.height / 2;
    col = 1;
    width = b.width - 2;
  }
  // Nothing fits inside the border; past this line width is at least 1, which the cursor column at
  // the end relies on.
  if (width <= 0) return;
  // Keep the caret in the box: the text scrolls sideways under it. A text
  // that fits is shown from its start, also after a longer one had scrolled
  // the box; its caret after the last cell stays on that cell.
  if (Len(text_) <= width) {
    scroll_ = 0;
  } else {
    if (caret_ < scroll_) scroll_ = caret_;
    // Scrolls just far enough for the caret to sit in the last cell: width 10 and caret 12 give
    // scroll_ 3, and the caret shows in column 9.
    if (caret_ - scroll_ >= width) scroll_ = caret_ - width + 1;
    scroll_ = std::clamp(scroll_, 0, std::max(0, Len(text_)));
  }
  int s0 = sel_start(), s1 = sel_start() + sel_length();
  for (int i = 0; i < width && scroll_ + i < Len(text_); ++i) {
    int at = scroll_ + i;
    // The selection shows only while the box has the focus, with the two colours swapped; its end
    // s1 is not part of it.
    bool sel = focused && at >= s0 && at < s1;
    cv.Put(row, col + i, static_cast<unsigned char>(text_[at]), sel ? bg : fg, sel ? fg : bg);
  }
  if (focused) cv.SetCursor(row, col + std::min(caret_ - scroll_, width - 1));
}

// CommandButton.

CommandButton::CommandButton(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {}

bool CommandButton::is_default() const { return form().default_button() == this; }
bool CommandButton::is_cancel() const { return form().cancel_button() == this; }

// The form holds the one default button, so setting another replaces it without telling the first.
// Switching off clears the form's pointer only when it is this button, so it cannot undo another's
// claim.
void CommandButton::set_default(bool on) {
  if (on) {
    form().default_button_ = this;
  } else if (is_default()) {
    form().default_button_ = nullptr;
  }
}

void CommandButton::set_cancel(bool on) {
  if (on) {
    form().cancel_button_ = this;
  } else if (is_cancel()) {
    form().cancel_button_ = nullptr;
  }
}

// Keys, mouse and access letter all come through here, so a disabled or hidden button never raises
// on_click by any of them.
void CommandButton::Press() {
  if (IsEnabledNow() && IsShownNow()) Raise(on_click);
}

bool CommandButton::HandleChar(int ch) {
  if (ch == 13 || ch == ' ') {
    Press();
    return true;
  }
  return false;
}

void CommandButton::HandleMouse(const MouseEvent& mouse, int, int) {
  if (mouse.action == MouseAction::kClick) Press();
}

void CommandButton::OnAccessKey() {
  // The focus moves before the click is raised, so a handler that moves the focus elsewhere has
  // the last word.
  SetFocus();
  Press();
}

void CommandButton::Draw(Canvas& cv, bool focused) {
  Rect b = bounds();
  bool enabled = IsEnabledNow();
  int fg = !enabled ? colors::kDarkGrey : focused ? colors::kWhite : fore_color();
  int bg = back_color();
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fg, bg);
  int row = 0;
  if (b.height >= 3) {
    cv.Box(Rect{0, 0, b.height, b.width}, enabled ? fore_color() : fg, bg, is_default());
    row = b.height / 2;
  }
  int w = Len(StripAccess(caption_));
  int col = std::max(0, (b.width - w) / 2);
  // A flat button marks its ends beside the caption when there is a cell for each: at width 10 a
  // caption of 4 starts in column 3, with the marks in columns 2 and 7. Focus turns the marks into
  // pointers.
  if (b.height < 3 && b.width >= w + 2) {
    cv.Put(row, col - 1, focused ? cp437::kPointerRight : '<', fg, bg);
    cv.Put(row, col + w, focused ? cp437::kPointerLeft : '>', fg, bg);
  } else if (focused) {
    cv.Put(row, col - 1, cp437::kPointerRight, fg, bg);
    cv.Put(row, col + w, cp437::kPointerLeft, fg, bg);
  }
  cv.Caption(row, col, caption_, fg, bg, enabled ? HotColor(bg) : fg);
}

// OptionButton.

OptionButton::OptionButton(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {}

namespace {

// A group is the options placed directly in one container, in the order of its children. Options
// in a frame inside that container form a group of their own.
std::vector<OptionButton*> OptionsOf(const Container& container) {
  std::vector<OptionButton*> group;
  for (Control* c : container.children()) {
    if (auto* o = dynamic_cast<OptionButton*>(c)) group.push_back(o);
  }
  return group;
}

}  // namespace

// The index counts only option buttons, skipping other controls in the container; -1 means that
// none is on.
int SelectedOption(const Container& group) {
  const std::vector<OptionButton*> options = OptionsOf(group);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i]->value()) return static_cast<int>(i);
  }
  return -1;
}

// An index out of range leaves the group as it is. A valid one goes through set_value and so
// raises that option's on_click.
void SelectOption(Container& group, int index) {
  const std::vector<OptionButton*> options = OptionsOf(group);
  if (index >= 0 && index < static_cast<int>(options.size())) options[index]->set_value(true);
}

std::vector<OptionButton*> OptionButton::Group() const { return OptionsOf(container()); }

// Switching on clears the rest of the group before on_click is raised, so the handler finds
// exactly one option on. It raises even if the option was on already, which is why callers test
// value_ where a repeat must stay silent. Switching off touches this option alone, raises nothing
// and may leave the group with none on.
void OptionButton::set_value(bool on) {
  if (!on) {
    value_ = false;
    return;
  }
  for (OptionButton* o : Group()) o->value_ = o == this;
  Raise(on_click);
}

// Makes Tab stop at a group once, on the selected option. When none is selected, or the selected
// one cannot take the focus, every option that can take it is a stop, so the group stays
// reachable.
bool OptionButton::IsTabCandidate() const {
  if (!Control::IsTabCandidate()) return false;
  if (value_) return true;
  for (OptionButton* o : Group()) {
    if (o->value_ && o->CanHaveFocusNow()) return false;
  }
  return true;
}

bool OptionButton::HandleChar(int ch) {
  if (ch == ' ') {
    if (!value_) set_value(true);
    return true;
  }
  return false;
}

bool OptionButton::HandleKey(const Key& key) {
  int delta = 0;
  if (key.code == keys::kUp || key.code == keys::kLeft) delta = -1;
  if (key.code == keys::kDown || key.code == keys::kRight) delta = 1;
  if (delta == 0 || key.shift != 0) return false;
  std::vector<OptionButton*> group = Group();
  int n = static_cast<int>(group.size());
  int at = static_cast<int>(std::find(group.begin(), group.end(), this) - group.begin());
  for (int step = 1; step < n; ++step) {
    // The second "+ n" is needed because % keeps the sign in C++: from option 0 of 3, Up gives -1,
    // which becomes 2, the last one. Step stays below n, so the search never comes back to this
    // option.
    OptionButton* next = group[((at + delta * step) % n + n) % n];
    if (!next->CanHaveFocusNow()) continue;
    form().SetFocusTo(next);
    next->set_value(true);
    return true;
  }
  // With no other option to go to, the arrow still counts as used.
  return true;
}

void OptionButton::HandleMouse(const MouseEvent& mouse, int, int) {
  if (mouse.action == MouseAction::kClick && !value_) set_value(true);
  if (mouse.action == MouseAction::kDoubleClick) Raise(on_dbl_click);
}

void OptionButton::OnAccessKey() {
  SetFocus();
  if (!value_) set_value(true);
}

void OptionButton::Draw(Canvas& cv, bool focused) {
  Rect b = bounds();
  int fg = IsEnabledNow() ? fore_color() : colors::kDarkGrey;
  int bg = back_color();
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fg, bg);
  cv.Text(0, 0, value_ ? std::string{'(', cp437::kBullet, ')'} : std::string("( )"), fg, bg);
  int cap_fg = focused ? colors::kWhite : fg;
  // The mark takes three cells and a blank follows, so the caption starts in column 4; the cursor
  // rests inside the mark.
  cv.Caption(0, 4, caption_, cap_fg, bg, IsEnabledNow() ? HotColor(bg) : fg);
  if (focused) cv.SetCursor(0, 1);
}

// Frame.

Frame::Frame(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {
  set_tab_stop(false);
}

// The border takes a cell on each side: a frame at row 5, column 10, 6 high and 20 wide has its
// interior at row 6, column 11, 4 by 18. Children are placed from that corner, so their position
// 0, 0 is clear of the border.
Rect Frame::InteriorOnScreen() const {
  Rect r = ScreenRect();
  return Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
}

void Frame::OnAccessKey() { form().SetFocusTo(form().NextTabStop(this, true)); }

void Frame::Draw(Canvas& cv, bool) {
  Rect b = bounds();
  int fg = IsEnabledNow() ? fore_color() : colors::kDarkGrey;
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fg, back_color());
  cv.Box(Rect{0, 0, b.height, b.width}, fg, back_color());
  if (!caption_.empty()) {
    cv.Put(0, 1, ' ', fg, back_color());
    // The column after the caption comes from what Caption returns, not from the caption's length,
    // which would count the access mark too.
    int n = cv.Caption(0, 2, caption_, fg, back_color(), HotColor(back_color()));
    cv.Put(0, 2 + n, ' ', fg, back_color());
  }
}

// PictureBox.

PictureBox::PictureBox(Container& container, std::string name, int index)
    : Control(container, std::move(name), index) {
  set_tab_stop(false);
}

Rect PictureBox::InteriorOnScreen() const {
  Rect r = ScreenRect();
  if (!border_) return r;
  return Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
}

// Writes over the row at the current position, then moves to the start of the next row, as a
// printed line does. Rows below 0 or above 1000 are dropped and leave the position unchanged,
// which also bounds how far rows_ can grow.
void PictureBox::Print(std::string_view text) {
  if (current_y_ < 0 || current_y_ > 1000) return;
  if (static_cast<int>(rows_.size()) <= current_y_) rows_.resize(current_y_ + 1);
  std::string& row = rows_[current_y_];
  int x = std::max(0, current_x_);
  // The row is padded with blanks first, since replace throws when it starts past the end: "ab"
  // with "cd" printed at column 5 becomes seven characters long.
  if (Len(row) < x + Len(text)) row.resize(x + text.size(), ' ');
  row.replace(x, text.size(), text);
  ++current_y_;
  current_x_ = 0;
}

void PictureBox::Cls() {
  rows_.clear();
  current_x_ = current_y_ = 0;
}

std::string PictureBox::PrintedRow(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row] : std::string();
}

void PictureBox::Draw(Canvas& cv, bool) {
  Rect b = bounds();
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fore_color(), back_color());
  int inset = 0;
  if (border_) {
    cv.Box(Rect{0, 0, b.height, b.width}, fore_color(), back_color());
    inset = 1;
  }
  Canvas inner = cv.Sub(Rect{inset, inset, b.height - 2 * inset, b.width - 2 * inset});
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    inner.Text(r, 0, rows_[r], fore_color(), back_color());
  }
}

// ListModel.

void ListModel::Insert(int, std::string) {}
void ListModel::Remove(int) {}
void ListModel::Replace(int, std::string) {}
void ListModel::Clear() {}

// The index is used as given, so it must lie between 0 and the number of items; ListBox::AddItem
// clamps it before it calls. Remove and Replace need the index of an existing item.
void StringListModel::Insert(int index, std::string text) {
  items_.insert(items_.begin() + index, std::move(text));
}
void StringListModel::Remove(int index) { items_.erase(items_.begin() + index); }
void StringListModel::Replace(int index, std::string text) { items_[index] = std::move(text); }

// ListBox.

ListBox::ListBox(Container& container, std::string name, int index)
    : Control(container, std::move(name), index), model_(&own_) {}

// The list keeps a plain pointer and owns only own_, so another model must live as long as it is
// set here; nullptr returns to own_. Selection and scrolling start over without raising on_click,
// since old row numbers mean nothing in the new model.
void ListBox::set_model(ListModel* model) {
  model_ = model ? model : &own_;
  list_index_ = -1;
  top_ = 0;
}

// For use after the model's content has changed behind the list. A selection past the new end is
// dropped silently; one still in range keeps its number, even if another item now stands there.
void ListBox::ItemsChanged() {
  if (list_index_ >= ListCount()) list_index_ = -1;
  Clamp();
}

int ListBox::AddItem(std::string text) {
  int at = ListCount();
  if (sorted_) {
    // The first place whose item sorts after the new one, by binary search.
    int lo = 0, hi = at;
    // Equal items go after those already there: adding "c" to a, c, c, e ends with lo at 3. The
    // search holds only if the items are already in the order that less, or the plain byte
    // comparison, gives.
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      std::string item = model_->Item(mid);
      bool after = less ? less(text, item) : std::string_view(text) < std::string_view(item);
      if (after) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    at = lo;
  }
  AddItem(std::move(text), at);
  return at;
}

void ListBox::AddItem(std::string text, int index) {
  index = std::clamp(index, 0, ListCount());
  model_->Insert(index, std::move(text));
  // The selection follows its item, not its number: with row 2 selected, inserting at 2 or above
  // makes it 3. No selection, -1, is never shifted, as index is at least 0 here.
  if (list_index_ >= index) ++list_index_;
}

void ListBox::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) return;
  model_->Remove(index);
  // Removing the selected item leaves none selected, without on_click; removing one above it moves
  // the number down to stay on the same item.
  if (list_index_ == index) {
    list_index_ = -1;
  } else if (list_index_ > index) {
    --list_index_;
  }
  Clamp();
}

void ListBox::Clear() {
  model_->Clear();
  list_index_ = -1;
  top_ = 0;
}

// Any index out of range gives an empty string, -1 included, so a caller can ask for the selected
// item without checking that there is one.
std::string ListBox::List(int index) const {
  if (index < 0 || index >= ListCount()) return {};
  return model_->Item(index);
}

void ListBox::SetList(int index, std::string text) {
  if (index < 0 || index >= ListCount()) return;
  model_->Replace(index, std::move(text));
}

void ListBox::set_list_index(int index) {
  if (index < -1 || index >= ListCount()) return;
  // Scrolling comes before the test for no change, so choosing the selected row again still brings
  // it back into view. Only a real change raises on_click, and going to -1 counts as one.
  if (index >= 0) EnsureVisible(index);
  if (index == list_index_) return;
  list_index_ = index;
  Raise(on_click);
}

void ListBox::SelectMarkedRow() {
  if (list_index_ < 0 && ListCount() > 0) {
    // Draw marks the top row when nothing is selected, and clamps top_ before it does; the same
    // clamp here makes sure that the marked row is the one chosen.
    Clamp();
    set_list_index(top_);
  }
}

void ListBox::set_top_index(int top) {
  top_ = top;
  Clamp();
}

int ListBox::VisibleRows() const { return std::max(1, bounds().height); }

// The last page stays full: 20 items in 5 rows allow a top_ of at most 15. A list shorter than the
// box is held at 0.
void ListBox::Clamp() { top_ = std::clamp(top_, 0, std::max(0, ListCount() - VisibleRows())); }

// Scrolls no further than needed: with 5 rows and top_ at 0, row 7 gives a top_ of 3 and becomes
// the last row in view.
void ListBox::EnsureVisible(int index) {
  if (index < top_) top_ = index;
  if (index >= top_ + VisibleRows()) top_ = index - VisibleRows() + 1;
  Clamp();
}

bool ListBox::HandleKey(const Key& key) {
  int n = ListCount();
  if (n == 0 || key.shift != 0) return false;
  // A page is one row less than the box shows, so one row stays in view as a landmark.
  int page = std::max(1, VisibleRows() - 1);
  int at = list_index_;
  switch (key.code) {
    case keys::kUp:
      // With nothing selected, the first arrow or page key selects the marked top row instead of
      // moving from it.
      at = at < 0 ? top_ : at - 1;
      break;
    case keys::kDown:
      at = at < 0 ? top_ : at + 1;
      break;
    case keys::kPageUp:
      at = at < 0 ? top_ : at - page;
      break;
    case keys::kPageDown:
      at = at < 0 ? top_ : at + page;
      break;
    case keys::kHome:
      at = 0;
      break;
    case keys::kEnd:
      at = n - 1;
      break;
    default:
      return false;
  }
  // The selection stops at either end and does not wrap. An empty list has returned above, so n -
  // 1 is a valid upper bound for clamp.
  set_list_index(std::clamp(at, 0, n - 1));
  return true;
}

void ListBox::HandleMouse(const MouseEvent& mouse, int row, int col) {
  int n = ListCount();
  int rows = VisibleRows();
  // The same test as in Draw, and the two must agree, or clicks in the last column would be taken
  // for the wrong thing.
  bool bar = n > rows && bounds().width >= 2;
  if (mouse.action == MouseAction::kWheelUp || mouse.action == MouseAction::kWheelDown) {
    set_top_index(top_ + (mouse.action == MouseAction::kWheelUp ? -3 : 3));
    return;
  }
  if (bar && col == bounds().width - 1) {
    if (mouse.action != MouseAction::kClick) return;
    if (row == 0) {
      set_top_index(top_ - 1);
    } else if (row == rows - 1) {
      set_top_index(top_ + 1);
    } else {
      // Between the arrows, the upper half pages up and the lower half down, wherever the thumb
      // stands: with 10 rows, rows 1 to 4 go up and 5 to 8 down.
      set_top_index(top_ + (row < rows / 2 ? -rows : rows));
    }
    return;
  }
  int at = top_ + row;
  if (at >= n) return;
  if (mouse.action == MouseAction::kClick) {
    // set_list_index is silent when the row is already selected, so that case raises on_click
    // itself; either way one click raises it once.
    if (at != list_index_) {
      set_list_index(at);
    } else {
      Raise(on_click);
    }
  } else if (mouse.action == MouseAction::kDoubleClick) {
    set_list_index(at);
    Raise(on_dbl_click);
  }
}

void ListBox::Draw(Canvas& cv, bool focused) {
  Rect b = bounds();
  const auto fg = static_cast<unsigned char>(IsEnabledNow() ? fore_color() : colors::kDarkGrey);
  const auto bg = static_cast<unsigned char>(back_color());
  int n = ListCount();
  int rows = VisibleRows();
  Clamp();
  bool bar = n > rows && b.width >= 2;
  int text_width = bar ? b.width - 1 : b.width;
  int thumb = -1;
  if (bar && rows > 2) {
    int track = rows - 2;
    int max_top = std::max(1, n - rows);
    // Spreads top_ over the rows between the arrows. With 100 items in 10 rows the track is 8 and
    // max_top 90: top_ 0 puts the thumb in row 1, 45 in row 4 and 90 in row 8. The product is
    // taken in long long so that a very long list does not overflow int.
    thumb = 1 + static_cast<int>(static_cast<long long>(top_) * (track - 1) / max_top);
  }
  // The rows on the screen are those of the last Draw when its claim still
  // stands and the list lies where it lay.
  const bool kept = cv.Reclaim(painted_.claim) && painted_.clip == cv.clip() &&
                    painted_.origin_row == cv.origin_row() &&
                    painted_.origin_col == cv.origin_col() && painted_.text_width == text_width &&
                    static_cast<int>(painted_.rows.size()) == rows;
  painted_.rows.resize(static_cast<size_t>(rows));
  std::string scratch;
  for (int r = 0; r < rows; ++r) {
    const int at = top_ + r;
    std::string_view text;
    unsigned char rfg = fg, rbg = bg;
    if (r == 0 && focused && list_index_ < 0) {
      // Nothing is selected: the row the arrows start from is marked, so the
      // focus shows also in a list that is empty.
      rfg = static_cast<unsigned char>(fore_color());
      rbg = kFocusMarkColor;
      if (n > 0) text = DisplayText(top_, scratch);
    } else if (at < n) {
      if (at == list_index_) {
        // The selected row swaps its colours while the list has the focus and turns white on dark
        // grey without it, so the choice stays visible.
        rfg = focused ? bg : static_cast<unsigned char>(colors::kWhite);
        rbg = static_cast<unsigned char>(focused ? fore_color() : colors::kDarkGrey);
      }
      text = DisplayText(at, scratch);
    }
    if (Len(text) > text_width) text = text.substr(0, static_cast<size_t>(text_width));
    Cell bar_cell{};
    if (bar) {
      char ch = r == rows - 1 ? cp437::kArrowDown
                : r == 0      ? cp437::kArrowUp
                : r == thumb  ? cp437::kFullBlock
                              : cp437::kLightShade;
      bar_cell = Cell{static_cast<unsigned char>(ch), fg, bg};
    }
    PaintedRow& row = painted_.rows[static_cast<size_t>(r)];
    // A row is skipped only when its text, colours and bar cell all match what was last painted.
    // Anything new that changes how a row looks must join PaintedRow and this test, or stale rows
    // would stay on the screen.
    if (kept && row.fg == rfg && row.bg == rbg && row.bar == bar_cell && row.text == text) {
      continue;
    }
    cv.Text(r, 0, text, rfg, rbg);
    // Text and blanks together fill the row up to text_width, so nothing of a longer earlier text
    // remains.
    cv.Fill(Rect{r, Len(text), 1, text_width - Len(text)}, ' ', rfg, rbg);
    if (bar) cv.Put(r, b.width - 1, bar_cell.ch, bar_cell.fg, bar_cell.bg);
    // The text is copied, as the view is good only for this pass and the next Draw compares
    // against it.
    row.text.assign(text);
    row.fg = rfg;
    row.bg = rbg;
    row.bar = bar_cell;
  }
  // The cursor marks the selected row, or the first row when nothing is selected or the selection
  // is scrolled out of view.
  if (focused)
    cv.SetCursor(list_index_ >= top_ && list_index_ < top_ + rows ? list_index_ - top_ : 0, 0);
  // The claim is taken after the last write and stored with the place and width just used; the
  // next Draw needs all of them to match before it trusts painted_.rows.
  painted_.claim = cv.Claim();
  painted_.clip = cv.clip();
  painted_.origin_row = cv.origin_row();
  painted_.origin_col = cv.origin_col();
  painted_.text_width = text_width;
}

}  // namespace kinfold
