#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace kinfold {

enum class Alignment { kLeft, kRight, kCenter };

// Text on the form. It takes no focus; its access letter passes to the next
// control in tab order. A box higher than one row wraps the caption at blanks
// (CR LF breaks too); a framed label draws a box and writes inside it.
class Label : public Control {
 public:
  Label(Container& container, std::string name, int index = -1);

  const std::string& caption() const { return caption_; }
  // With auto size on, the label's width follows its caption.
  void set_caption(std::string caption);
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment a) { alignment_ = a; }
  bool border() const { return border_; }
  void set_border(bool border) { border_ = border; }
  bool auto_size() const { return auto_size_; }
  void set_auto_size(bool auto_size);
  // Off: "&" is shown as it stands (for texts such as file names).
  bool use_mnemonic() const { return use_mnemonic_; }
  void set_use_mnemonic(bool on) { use_mnemonic_ = on; }
  // On: a caption too long for the label is cut at the left, after its
  // first `keep` characters, so that the end of a path shows (see CutLeft).
  // An auto-sized label then grows no wider than its container.
  void set_cut_left(bool on, size_t keep = 0);

  void Draw(Canvas& canvas, bool focused) override;
  bool PaintsEveryCell() const override { return true; }
  std::string_view AccessCaption() const override;
  void OnAccessKey() override;

 private:
  void Fit();
  std::string caption_;
  Alignment alignment_ = Alignment::kLeft;
  bool border_ = false;
  bool auto_size_ = false;
  bool use_mnemonic_ = true;
  bool cut_left_ = false;
  size_t cut_keep_ = 0;
};

// A one-line text box. A framed box (height 3) draws a box around its line.
// Text longer than the box scrolls sideways under the caret.
class TextBox : public Control {
 public:
  TextBox(Container& container, std::string name, int index = -1);

  const std::string& text() const { return text_; }
  // Raises Change, also when the text stays the same. The caret goes to the end.
  void set_text(std::string text);
  int sel_start() const;
  int sel_length() const;
  // Places the caret; the selection length becomes 0.
  void set_sel_start(int start);
  // Selects `length` characters from the selection start.
  void set_sel_length(int length);
  void SelectAll();
  std::string sel_text() const;
  bool border() const { return border_; }
  void set_border(bool border) { border_ = border; }
  int max_length() const { return max_length_; }  // 0: no limit
  void set_max_length(int n) { max_length_ = n; }
  bool locked() const { return locked_; }  // read-only for the user
  void set_locked(bool locked) { locked_ = locked; }

  std::function<void()> on_change;

  bool CanFocus() const override { return true; }
  void Draw(Canvas& canvas, bool focused) override;
  bool HandleChar(int ch) override;
  bool HandleKey(const Key& key) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;

 private:
  void Edit(std::string replacement);
  void MoveCaret(int to, bool extend);
  std::string text_;
  int anchor_ = 0;
  int caret_ = 0;
  int scroll_ = 0;
  bool border_ = false;
  int max_length_ = 0;
  bool locked_ = false;
};

// A button. One button of a form answers Enter (default) and one Esc (cancel).
class CommandButton : public Control {
 public:
  CommandButton(Container& container, std::string name, int index = -1);

  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }
  bool is_default() const;
  void set_default(bool on);
  bool is_cancel() const;
  void set_cancel(bool on);
  // Clicks the button as the user does (when it is enabled).
  void Press();

  bool CanFocus() const override { return true; }
  void Draw(Canvas& canvas, bool focused) override;
  bool HandleChar(int ch) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;
  std::string_view AccessCaption() const override { return caption_; }
  void OnAccessKey() override;

 private:
  std::string caption_;
};

// One of a group: the option buttons of one container, of which one is on.
// Arrow keys move within the group; Tab enters a group at the button that is on.
class OptionButton : public Control {
 public:
  OptionButton(Container& container, std::string name, int index = -1);

  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }
  bool value() const { return value_; }
  // Turning a button on turns the others of its group off and raises Click.
  void set_value(bool on);

  bool CanFocus() const override { return true; }
  bool IsTabCandidate() const override;
  void Draw(Canvas& canvas, bool focused) override;
  bool HandleChar(int ch) override;
  bool HandleKey(const Key& key) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;
  std::string_view AccessCaption() const override { return caption_; }
  void OnAccessKey() override;

 private:
  std::vector<OptionButton*> Group() const;
  std::string caption_;
  bool value_ = false;
};

// The option buttons of a container form its group; these answer and set
// the group by the place of a button among them, counted from 0.
// SelectedOption is -1 when none is on; SelectOption does nothing for an
// index out of range.
int SelectedOption(const Container& group);
void SelectOption(Container& group, int index);

// A box with an optional caption that holds controls. Disabling it disables
// everything in it.
class Frame : public Control, public Container {
 public:
  Frame(Container& container, std::string name, int index = -1);

  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }

  void Draw(Canvas& canvas, bool focused) override;
  std::string_view AccessCaption() const override { return caption_; }
  void OnAccessKey() override;
  Container* AsContainer() override { return this; }
  Form& owner_form() override { return form(); }
  Rect InteriorOnScreen() const override;
  bool ContainerEnabled() const override { return IsEnabledNow(); }
  bool ContainerShown() const override { return IsShownNow(); }

 private:
  std::string caption_;
};

// A container with printed lines: Print writes a text at the print position
// and moves it to the start of the next row.
class PictureBox : public Control, public Container {
 public:
  PictureBox(Container& container, std::string name, int index = -1);

  bool border() const { return border_; }
  void set_border(bool border) { border_ = border; }
  void Print(std::string_view text);
  void Cls();
  int current_x() const { return current_x_; }
  int current_y() const { return current_y_; }
  void set_current_x(int x) { current_x_ = x; }
  void set_current_y(int y) { current_y_ = y; }
  // The printed row `row` of the interior ("" when nothing was printed there).
  std::string PrintedRow(int row) const;

  void Draw(Canvas& canvas, bool focused) override;
  Container* AsContainer() override { return this; }
  Form& owner_form() override { return form(); }
  Rect InteriorOnScreen() const override;
  bool ContainerEnabled() const override { return IsEnabledNow(); }
  bool ContainerShown() const override { return IsShownNow(); }

 private:
  bool border_ = false;
  int current_x_ = 0;
  int current_y_ = 0;
  std::vector<std::string> rows_;
};

// Where a list box reads its items. The list asks only for the rows it shows
// (and, when sorted, for O(log n) items to place a new one), so a model over
// a large document costs the same per keystroke at any length.
class ListModel {
 public:
  virtual ~ListModel() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  // The item to read at once, made in `scratch` unless the model keeps it
  // as text; it stands until the model changes.
  virtual std::string_view ItemView(int index, std::string& scratch) const {
    scratch = Item(index);
    return scratch;
  }
  // The edits that the list's AddItem, RemoveItem and SetList pass on; a
  // read-only model leaves them empty.
  virtual void Insert(int index, std::string text);
  virtual void Remove(int index);
  virtual void Replace(int index, std::string text);
  virtual void Clear();
};

// Items kept in the list itself.
class StringListModel : public ListModel {
 public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Item(int index) const override { return items_[index]; }
  std::string_view ItemView(int index, std::string&) const override { return items_[index]; }
  void Insert(int index, std::string text) override;
  void Remove(int index) override;
  void Replace(int index, std::string text) override;
  void Clear() override { items_.clear(); }

 private:
  std::vector<std::string> items_;
};

// A list of text items, from 0; the selected index is -1 when none is.
// Focused, it shows its selected item in reverse; with nothing selected it
// marks its top row (also when it is empty) in kFocusMarkColor.
class ListBox : public Control {
 public:
  static constexpr int kFocusMarkColor = colors::kCyan;

  ListBox(Container& container, std::string name, int index = -1);

  // Items come from `model` (not owned); nullptr goes back to the list's own.
  void set_model(ListModel* model);
  ListModel& model() const { return *model_; }
  // Tells the list that the model changed behind its back.
  void ItemsChanged();

  // Adds at the end, or at its sorted place when the list is sorted; returns
  // the index it got.
  int AddItem(std::string text);
  void AddItem(std::string text, int index);
  // Removing the selected item leaves nothing selected.
  void RemoveItem(int index);
  void Clear();
  // The item at an index; "" outside the items.
  std::string List(int index) const;
  // Replaces an item; it keeps its place, also in a sorted list.
  void SetList(int index, std::string text);
  int ListCount() const { return model_->Count(); }
  // The selected item's text, "" when none.
  std::string text() const { return List(list_index_); }

  int list_index() const { return list_index_; }
  // Selects an item (-1 for none) and scrolls it into view; raises Click
  // when the selection changes, as a user's selection does.
  void set_list_index(int index);
  int top_index() const { return top_; }
  void set_top_index(int top);
  // With nothing selected, selects the row the focus is shown on (the top
  // row in view), as a click on it would.
  void SelectMarkedRow();
  bool sorted() const { return sorted_; }
  void set_sorted(bool sorted) { sorted_ = sorted; }
  // The order of a sorted list; byte order unless set.
  std::function<bool(std::string_view, std::string_view)> less;

  bool CanFocus() const override { return true; }
  // Each row is written whole, the scroll bar's cell included.
  void Draw(Canvas& canvas, bool focused) override;
  bool PaintsEveryCell() const override { return true; }
  bool HandleKey(const Key& key) override;
  void HandleMouse(const MouseEvent& mouse, int row, int col) override;

 protected:
  // How item `index` is drawn, made in `scratch` when it is not read as it
  // stands; the file lists indent theirs.
  virtual std::string_view DisplayText(int index, std::string& scratch) const {
    return model_->ItemView(index, scratch);
  }
  int VisibleRows() const;
  void Clamp();
  void EnsureVisible(int index);

 private:
  // A row as last drawn: its text (cut to the row) and colours, and the
  // scroll bar's cell beside it.
  struct PaintedRow {
    std::string text;
    unsigned char fg = 0;
    unsigned char bg = 0;
    Cell bar;
  };
  // What the last Draw left on the screen, kept by a claim on its cells:
  // while the claim stands, only rows drawn differently are written again.
  struct Painted {
    uint64_t claim = 0;
    Rect clip;
    int origin_row = 0;
    int origin_col = 0;
    int text_width = 0;
    std::vector<PaintedRow> rows;
  };

  StringListModel own_;
  ListModel* model_;
  int list_index_ = -1;
  int top_ = 0;
  bool sorted_ = false;
  Painted painted_;
};

// Controls of one kind that share a name and are told apart by index, such as
// Option3(0) to Option3(2). Each member is a control of its own.
template <typename T>
class ControlArray {
 public:
  // Builds `count` members at once, so that they take their place in the
  // tab order where the array is declared.
  ControlArray(Container& container, std::string name, int count = 0)
      : container_(&container), name_(std::move(name)) {
    for (int i = 0; i < count; ++i) Add();
  }
  // Adds the member with the next index.
  T& Add() {
    items_.push_back(std::make_unique<T>(*container_, name_, static_cast<int>(items_.size())));
    return *items_.back();
  }
  T& operator[](int index) { return *items_[index]; }
  const T& operator[](int index) const { return *items_[index]; }
  int size() const { return static_cast<int>(items_.size()); }

 private:
  Container* container_;
  std::string name_;
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kinfold
