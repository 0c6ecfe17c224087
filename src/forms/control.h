#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "forms/event.h"
#include "forms/screen.h"

namespace kinfold {

class Application;
class Container;
class Form;

// What every control has: a name (and an index in a control array), a place
// in its container, enabled and visible flags, a place in the form's tab
// order, colours, and the events that every kind can raise.
//
// A control registers itself with its container when it is constructed, so a
// form declares its controls as members, containers before what they hold:
//
//   Frame Frame1{*this, "Frame1"};
//   TextBox Text1{Frame1, "Text1"};
//
// Geometry is in character cells relative to the interior of the container.
class Control {
 public:
  Control(Container& container, std::string name, int index);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  int index() const { return index_; }  // -1 unless the control is in an array
  Container& container() const { return *container_; }
  Form& form() const;
  Application& app() const;

  void Move(int top, int left, int height, int width);
  const Rect& bounds() const { return bounds_; }
  Rect ScreenRect() const;

  bool enabled() const { return enabled_; }
  // Disabling (or hiding) the control that has the focus, or a container of
  // it, passes the focus on to the next enabled tab stop.
  void set_enabled(bool enabled);
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  // Enabled, and so are all its containers.
  bool IsEnabledNow() const;
  // Visible, and so are all its containers (the form aside).
  bool IsShownNow() const;

  // The tab order runs over the whole form, frames included, by tab index;
  // controls start with the order in which they were constructed.
  int tab_index() const { return tab_index_; }
  void set_tab_index(int tab_index) { tab_index_ = tab_index; }
  bool tab_stop() const { return tab_stop_; }
  void set_tab_stop(bool tab_stop) { tab_stop_ = tab_stop; }

  int fore_color() const { return fore_color_; }
  void set_fore_color(int color) { fore_color_ = color; }
  int back_color() const { return back_color_; }
  void set_back_color(int color) { back_color_ = color; }
  void SetColors(int fore, int back) {
    fore_color_ = fore;
    back_color_ = back;
  }

  // Moves the focus here when the control can take it; otherwise nothing.
  // Before the form is shown this chooses where the focus starts.
  void SetFocus();
  bool HasFocus() const;

  std::function<void()> on_click;
  std::function<void()> on_dbl_click;
  std::function<void()> on_got_focus;
  std::function<void()> on_lost_focus;
  // The character code of a typed key before the control takes it; set it to
  // 0 to drop the key, or to another code to type that instead.
  std::function<void(int& key_ascii)> on_key_press;
  // Right after every key press (a terminal reports no release), to the
  // control of the same form that has the focus then: key code (keys::kUp,
  // ...) and shift state.
  std::function<void(int key_code, int shift)> on_key_up;

  // The engine's side of a control; forms need not call these.
  virtual bool CanFocus() const { return false; }
  // Whether Tab may stop here now.
  virtual bool IsTabCandidate() const;
  bool CanHaveFocusNow() const { return CanFocus() && IsEnabledNow() && IsShownNow(); }
  // Draws the control; the canvas origin is the control's top left corner.
  virtual void Draw(Canvas& canvas, bool focused) = 0;
  // Whether Draw leaves no cell of the canvas unpainted, so that the form
  // need not fill the background under it first.
  virtual bool PaintsEveryCell() const { return false; }
  // A typed character (after KeyPress); true when the control used it.
  virtual bool HandleChar(int ch);
  // A key without a character (arrows, Home, ...); true when used.
  virtual bool HandleKey(const Key& key);
  // A mouse event at (row, col) relative to the control.
  virtual void HandleMouse(const MouseEvent& mouse, int row, int col);
  // Whether Enter and Esc reach the control now instead of the default and
  // cancel buttons (an open drop-down list closes with them).
  virtual bool TakesEnterAndEsc() const { return false; }
  // The caption whose "&" letter chooses the control with Alt, if any.
  virtual std::string_view AccessCaption() const { return {}; }
  // The access letter was typed: focus the control (buttons also click).
  virtual void OnAccessKey();
  virtual Container* AsContainer() { return nullptr; }
  int registration() const { return registration_; }

 protected:
  static void Raise(const std::function<void()>& handler) {
    if (handler) handler();
  }
  void FocusChanged();

 private:
  Container* container_;
  std::string name_;
  int index_;
  Rect bounds_;
  bool enabled_ = true;
  bool visible_ = true;
  int tab_index_ = 0;
  bool tab_stop_ = true;
  int fore_color_ = colors::kBlack;
  int back_color_ = colors::kGrey;
  int registration_ = 0;
};

// A form, frame or picture box: what controls are placed in.
class Container {
 public:
  virtual ~Container() = default;
  virtual Form& owner_form() = 0;
  // The interior on the screen; children's geometry is relative to it.
  virtual Rect InteriorOnScreen() const = 0;
  virtual bool ContainerEnabled() const = 0;
  virtual bool ContainerShown() const = 0;
  const std::vector<Control*>& children() const { return children_; }

 private:
  friend class Control;
  std::vector<Control*> children_;
};

// One row of a form's layout table: a control's place in its container and,
// when not -1, its place in the tab order.
struct Placement {
  Control& control;
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  int tab_index = -1;
};

// Places the controls of a layout table, row by row.
void PlaceControls(std::initializer_list<Placement> layout);

}  // namespace kinfold
