/*
 * Ties a control to its container and its form, and settles whether it can be used, seen and
 * focused. The constructor enters the control in the lists of both and the destructor takes it out
 * again, so both must outlive it. Enabled and shown states are not stored as a whole but worked
 * out on request through the container, and a change that takes one away has the form check its
 * focus.
 */
#include "forms/control.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"

namespace kinfold {

Control::Control(Container& container, std::string name, int index)
    : container_(&container), name_(std::move(name)), index_(index) {
  container.children_.push_back(this);
  Form& f = container.owner_form();
  registration_ = f.next_registration_++;
  tab_index_ = registration_;
  f.controls_.push_back(this);
}

Control::~Control() {
  auto& siblings = container_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  Form& f = container_->owner_form();
  f.controls_.erase(std::remove(f.controls_.begin(), f.controls_.end(), this), f.controls_.end());
  // The form holds plain pointers to its focus and its two special buttons; those that point here
  // are cleared so that none is left dangling.
  if (f.focus_ == this) f.focus_ = nullptr;
  if (static_cast<Control*>(f.default_button_) == this) f.default_button_ = nullptr;
  if (static_cast<Control*>(f.cancel_button_) == this) f.cancel_button_ = nullptr;
}

Form& Control::form() const { return container_->owner_form(); }
Application& Control::app() const { return form().app(); }

void Control::Move(int top, int left, int height, int width) {
  bounds_ = Rect{top, left, height, width};
}

Rect Control::ScreenRect() const {
  Rect interior = container_->InteriorOnScreen();
  return Rect{interior.top + bounds_.top, interior.left + bounds_.left, bounds_.height,
              bounds_.width};
}

void Control::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Only switching off can strand the focus; switching on leaves it where it is.
  if (!enabled) FocusChanged();
}

void Control::set_visible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (!visible) FocusChanged();
}

void Control::FocusChanged() { form().CheckFocus(); }

bool Control::IsEnabledNow() const { return enabled_ && container_->ContainerEnabled(); }
bool Control::IsShownNow() const { return visible_ && container_->ContainerShown(); }

bool Control::IsTabCandidate() const { return tab_stop_ && CanHaveFocusNow(); }

void Control::SetFocus() {
  if (CanHaveFocusNow()) form().SetFocusTo(this);
}

// A form keeps its active control while another form is in front, so both conditions must hold.
bool Control::HasFocus() const {
  return form().active_control() == this && app().active_form() == &form();
}

bool Control::HandleChar(int) { return false; }
bool Control::HandleKey(const Key&) { return false; }

void Control::HandleMouse(const MouseEvent& mouse, int, int) {
  if (mouse.action == MouseAction::kClick) Raise(on_click);
  if (mouse.action == MouseAction::kDoubleClick) Raise(on_dbl_click);
}

void Control::OnAccessKey() { SetFocus(); }

void PlaceControls(std::initializer_list<Placement> layout) {
  for (const Placement& p : layout) {
    p.control.Move(p.top, p.left, p.height, p.width);
    if (p.tab_index >= 0) p.control.set_tab_index(p.tab_index);
  }
}

}  // namespace kinfold
