#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/control.h"
#include "forms/menu.h"

namespace kinfold {

class CommandButton;

enum class ModalResult {
  kHidden,    // the form was hidden
  kUnloaded,  // the form was unloaded (its object goes away later)
  kNoInput,   // input ran out while it was up (a headless script ended)
};

enum class BorderStyle { kNone, kSingle };

// A key a form answers and what it does, for the box that F1 shows.
struct KeyHelp {
  std::string keys;  // "Insert", "Ctrl+O"
  std::string does;
};

// A window. Derive a class per form, declare its controls and menu items as
// members, set geometry and handlers in the constructor, and let the
// Application load it (see forms.h). Position and size are in screen cells
// and include the border; controls are placed relative to the interior: the
// rows between the title bar (and the menu bar, when the form has menus) and
// the bottom border, and the columns inside the side borders.
class Form : public Container {
 public:
  Form(Application& app, std::string name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Application& app() const { return *app_; }
  const std::string& name() const { return name_; }

  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }
  // On: a caption too long for the title bar is cut at the left, after its
  // first `keep` characters ("Kinfold - "), so that the end of a path in it
  // shows (see CutLeft); otherwise its end is cut off.
  void set_caption_cut_left(bool on, size_t keep = 0) {
    caption_cut_left_ = on;
    caption_cut_keep_ = keep;
  }
  // The place and size on an 80x25 screen. On a larger one a maximized form
  // fills it, a stretched one grows by the added rows and columns, and any
  // other keeps its size and moves by half of them, so that it stays centred
  // over the window that fills the screen.
  void Move(int top, int left, int height, int width);
  // The outer rectangle on the screen as it is now.
  Rect bounds() const;
  bool maximized() const { return maximized_; }
  void set_maximized(bool on) { maximized_ = on; }
  // The rows and columns the screen has beyond 80x25, which a form that
  // grows gives to its controls.
  int added_rows() const;
  int added_cols() const;
  bool stretched() const { return stretched_; }
  void set_stretched(bool on) { stretched_ = on; }
  BorderStyle border() const { return border_; }
  void set_border(BorderStyle border) { border_ = border; }
  // The "[■]" in the title bar; clicking it raises on_control_box when that
  // is set, and otherwise unloads the form.
  bool control_box() const { return control_box_; }
  void set_control_box(bool on) { control_box_ = on; }
  int fore_color() const { return fore_color_; }
  void set_fore_color(int c) { fore_color_ = c; }
  int back_color() const { return back_color_; }
  void set_back_color(int c) { back_color_ = c; }

  bool visible() const { return visible_; }
  // False once Unload has run; the object goes away after the running
  // handler returns.
  bool loaded() const { return loaded_; }

  // Shows the form and makes it the active window; returns at once.
  void Show();
  // Shows the form and runs the event loop until it is hidden or unloaded.
  ModalResult ShowModal();
  void Hide();
  // Raises Unload, takes the form off the screen and lets it go. Safe from
  // the form's own handlers.
  void Unload();

  // The control that has (or will get) the focus within this form.
  Control* active_control() const { return focus_; }
  CommandButton* default_button() const { return default_button_; }
  CommandButton* cancel_button() const { return cancel_button_; }
  // A control by name (and index within an array), nullptr when none.
  Control* FindControl(std::string_view name, int index = -1) const;
  const std::vector<Control*>& controls() const { return controls_; }
  const std::vector<MenuItem*>& menus() const { return menus_; }

  // The form's own keys for the box that F1 shows. The shortcuts of its
  // menus and the keys every form answers (Tab, Enter, Esc, ...) are listed
  // after them without being named here.
  std::vector<KeyHelp> key_help;

  std::function<void()> on_load;
  // Raised right after on_load, for the classes that forms derive from.
  virtual void Loaded() {}
  // Each time the form is drawn after being shown or uncovered.
  std::function<void()> on_paint;
  std::function<void()> on_unload;
  // After the screen changed its size, before the form is drawn at the new
  // one: a form that grows lays its controls out again.
  std::function<void()> on_resize;
  // A click on the control box, for a form whose closing is a command of
  // its own (which may ask first).
  std::function<void()> on_control_box;

  // The engine's side.
  Form& owner_form() override { return *this; }
  Rect InteriorOnScreen() const override;
  bool ContainerEnabled() const override { return true; }
  bool ContainerShown() const override { return true; }
  bool has_menu_bar() const { return !menus_.empty(); }
  int menu_bar_row() const { return bounds().top + 1; }
  // The visible items of the menu bar with the screen column of each.
  std::vector<std::pair<MenuItem*, int>> MenuBarLayout() const;
  void Draw(Screen& screen, bool active);
  void HandleKey(const Key& key);
  void HandleMouse(const MouseEvent& mouse);
  // The control that would get the focus after (or before) `from` in tab order.
  Control* NextTabStop(Control* from, bool forward) const;
  void SetFocusTo(Control* control);
  // Moves the focus on when the focused control can no longer hold it.
  void CheckFocus();
  // Where the focus goes when the form becomes active.
  void EnsureFocus();
  bool needs_paint = false;

 private:
  friend class Control;
  friend class CommandButton;
  friend class MenuItem;
  friend class Application;
  void DrawControls(Screen& screen, Container& container, const Rect& clip, bool active);
  Control* ControlAt(Container& container, int row, int col) const;
  bool HandleAccessLetter(int letter);
  std::vector<Control*> TabOrder() const;

  Application* app_;
  std::string name_;
  std::string caption_;
  bool caption_cut_left_ = false;
  size_t caption_cut_keep_ = 0;
  Rect bounds_{5, 10, 12, 40};
  bool maximized_ = false;
  bool stretched_ = false;
  BorderStyle border_ = BorderStyle::kSingle;
  bool control_box_ = false;
  int fore_color_ = colors::kBlack;
  int back_color_ = colors::kGrey;
  bool visible_ = false;
  bool loaded_ = true;
  Control* focus_ = nullptr;
  CommandButton* default_button_ = nullptr;
  CommandButton* cancel_button_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<MenuItem*> menus_;
  int next_registration_ = 0;
};

}  // namespace kinfold
