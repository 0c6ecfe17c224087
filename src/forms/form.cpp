#include "forms/form.h"

#include <algorithm>
#include <cctype>

#include "forms/application.h"
#include "forms/controls.h"
#include "host/cp437.h"

namespace kinfold {

Form::Form(Application& app, std::string name) : app_(&app), name_(std::move(name)) {}

Form::~Form() = default;

void Form::Move(int top, int left, int height, int width) {
  bounds_ = Rect{top, left, height, width};
}

int Form::added_rows() const { return app_->screen().rows() - kScreenRows; }

int Form::added_cols() const { return app_->screen().cols() - kScreenCols; }

Rect Form::bounds() const {
  if (maximized_) return app_->screen().rect();
  const int more_rows = added_rows();
  const int more_cols = added_cols();
  if (stretched_) {
    return Rect{bounds_.top, bounds_.left, bounds_.height + more_rows, bounds_.width + more_cols};
  }
  return Rect{bounds_.top + more_rows / 2, bounds_.left + more_cols / 2, bounds_.height,
              bounds_.width};
}

Rect Form::InteriorOnScreen() const {
  Rect b = bounds();
  int menu = has_menu_bar() ? 1 : 0;
  if (border_ == BorderStyle::kNone) return Rect{b.top + menu, b.left, b.height - menu, b.width};
  return Rect{b.top + 1 + menu, b.left + 1, b.height - 2 - menu, b.width - 2};
}

void Form::Show() {
  if (!loaded_) return;
  app_->FormShown(*this);
}

ModalResult Form::ShowModal() { return app_->RunModal(*this); }

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  app_->FormHidden(*this);
}

void Form::Unload() {
  if (!loaded_) return;
  loaded_ = false;
  if (on_unload) on_unload();
  bool was_visible = visible_;
  visible_ = false;
  if (was_visible) app_->FormHidden(*this);
}

Control* Form::FindControl(std::string_view name, int index) const {
  for (Control* c : controls_) {
    if (c->name() == name && c->index() == index) return c;
  }
  return nullptr;
}

std::vector<std::pair<MenuItem*, int>> Form::MenuBarLayout() const {
  std::vector<std::pair<MenuItem*, int>> out;
  int col = bounds().left + 2;
  for (MenuItem* m : menus_) {
    if (!m->visible()) continue;
    out.emplace_back(m, col);
    col += static_cast<int>(StripAccess(m->Label()).size()) + 2;
  }
  return out;
}

void Form::Draw(Screen& screen, bool active) {
  Rect b = bounds();
  Canvas cv(screen, b, b.top, b.left);
  cv.Fill(Rect{0, 0, b.height, b.width}, ' ', fore_color_, back_color_);
  if (border_ == BorderStyle::kSingle) {
    cv.Box(Rect{0, 0, b.height, b.width}, fore_color_, back_color_);
    int title_bg = active ? app_->settings().active_title_color : colors::kDarkGrey;
    int title_fg = active ? colors::kWhite : colors::kGrey;
    cv.Fill(Rect{0, 0, 1, b.width}, ' ', title_fg, title_bg);
    int first = 1;
    if (control_box_) {
      cv.Text(0, 1, std::string{'[', cp437::kSmallSquare, ']'}, title_fg, title_bg);
      first = 5;
    }
    int room = b.width - first - 1;
    std::string shown = caption_;
    if (caption_cut_left_) shown = CutLeft(shown, room - 2, caption_cut_keep_);
    std::string title = shown.empty() ? std::string() : " " + shown + " ";
    if (static_cast<int>(title.size()) > room) title.resize(std::max(0, room));
    int col = std::max(first, (b.width - static_cast<int>(title.size())) / 2);
    cv.Text(0, col, title, title_fg, title_bg);
  }
  if (has_menu_bar()) {
    int row = menu_bar_row() - b.top;
    int inset = border_ == BorderStyle::kSingle ? 1 : 0;
    cv.Fill(Rect{row, inset, 1, b.width - 2 * inset}, ' ', colors::kBlack, colors::kGrey);
    const auto& open = app_->open_menus();
    for (const auto& [item, col] : MenuBarLayout()) {
      bool lit = !open.empty() && open.front() == item;
      int fg = !item->enabled() ? colors::kDarkGrey : lit ? colors::kWhite : colors::kBlack;
      int bg = lit ? colors::kBlack : colors::kGrey;
      int x = col - b.left;
      cv.Put(row, x - 1, ' ', fg, bg);
      int n = cv.Caption(row, x, item->Label(), fg, bg, item->enabled() ? HotColor(bg) : fg);
      cv.Put(row, x + n, ' ', fg, bg);
    }
  }
  Rect interior = InteriorOnScreen().Intersect(b);
  DrawControls(screen, *this, interior, active);
}

void Form::DrawControls(Screen& screen, Container& container, const Rect& clip, bool active) {
  for (Control* c : container.children()) {
    if (!c->visible()) continue;
    Rect r = c->ScreenRect();
    Canvas cv(screen, clip.Intersect(r), r.top, r.left);
    if (cv.clip().empty()) continue;
    c->Draw(cv, active && c == focus_);
    if (Container* inner = c->AsContainer()) {
      DrawControls(screen, *inner, clip.Intersect(inner->InteriorOnScreen()), active);
    }
  }
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order = controls_;
  std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
    if (a->tab_index() != b->tab_index()) return a->tab_index() < b->tab_index();
    return a->registration() < b->registration();
  });
  return order;
}

Control* Form::NextTabStop(Control* from, bool forward) const {
  std::vector<Control*> order = TabOrder();
  int n = static_cast<int>(order.size());
  if (n == 0) return nullptr;
  int pos = forward ? -1 : n;
  for (int i = 0; i < n; ++i) {
    if (order[i] == from) pos = i;
  }
  for (int step = 1; step <= n; ++step) {
    int i = ((pos + (forward ? step : -step)) % n + n) % n;
    if (order[i]->IsTabCandidate()) return order[i];
  }
  return nullptr;
}

void Form::SetFocusTo(Control* control) {
  if (control == focus_) return;
  Control* old = focus_;
  focus_ = control;
  if (app_->active_form() != this) return;
  if (old && old->on_lost_focus) old->on_lost_focus();
  if (focus_ == control && control && control->on_got_focus) control->on_got_focus();
}

void Form::CheckFocus() {
  if (!loaded_ || !focus_ || focus_->CanHaveFocusNow()) return;
  SetFocusTo(NextTabStop(focus_, true));
}

void Form::EnsureFocus() {
  if (focus_ && focus_->CanHaveFocusNow()) return;
  focus_ = NextTabStop(focus_, true);
}

bool Form::HandleAccessLetter(int letter) {
  for (Control* c : TabOrder()) {
    if (!c->IsEnabledNow() || !c->IsShownNow()) continue;
    std::string_view caption = c->AccessCaption();
    if (caption.empty() || AccessLetter(caption) != letter) continue;
    c->OnAccessKey();
    return true;
  }
  return false;
}

void Form::HandleKey(const Key& key) {
  Control* c = focus_ && focus_->CanHaveFocusNow() ? focus_ : nullptr;
  // A list shows the focus on its first row when nothing is selected; Enter
  // and Delete act on that row as on a selected one.
  if (auto* list = dynamic_cast<ListBox*>(c);
      list && key.shift == 0 && (key.code == keys::kReturn || key.code == keys::kDelete)) {
    list->SelectMarkedRow();
  }
  bool plain = key.shift == 0 && !(c && c->TakesEnterAndEsc());
  bool used = false;
  // The default and cancel buttons answer Enter and Esc before the focused
  // control sees them; a focused button answers Enter itself.
  if (plain && key.code == keys::kReturn && default_button_ && !dynamic_cast<CommandButton*>(c) &&
      default_button_->IsEnabledNow() && default_button_->IsShownNow()) {
    default_button_->Press();
    used = true;
  } else if (plain && key.code == keys::kEscape && cancel_button_ &&
             cancel_button_->IsEnabledNow() && cancel_button_->IsShownNow()) {
    cancel_button_->Press();
    used = true;
  } else if (c) {
    if (key.ch != 0) {
      int ch = key.ch;
      if (c->on_key_press) c->on_key_press(ch);
      used = ch == 0 || (loaded_ && c->HandleChar(ch));
    } else {
      used = c->HandleKey(key);
    }
  }
  if (!used && loaded_) {
    if (key.code == keys::kTab && (key.shift & (kCtrlMask | kAltMask)) == 0) {
      SetFocusTo(NextTabStop(focus_, !key.IsShift()));
      used = true;
    } else if (key.IsAlt() && std::isalnum(key.code)) {
      used = HandleAccessLetter(key.code);
    }
    if (!used) app_->HandleShortcut(*this, key);
  }
  // A terminal reports no key release, so the release follows the press, to
  // the control of this form that has the focus now. A key that closed the
  // form or opened another one does not reach a control of another form.
  if (key.code != 0 && loaded_ && focus_ && focus_->on_key_up) {
    focus_->on_key_up(key.code, key.shift);
  }
}

Control* Form::ControlAt(Container& container, int row, int col) const {
  const auto& kids = container.children();
  Rect interior = container.InteriorOnScreen();
  if (!interior.Contains(row, col)) return nullptr;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Control* c = *it;
    if (!c->visible() || !c->ScreenRect().Contains(row, col)) continue;
    if (Container* inner = c->AsContainer()) {
      if (Control* deeper = ControlAt(*inner, row, col)) return deeper;
    }
    return c;
  }
  return nullptr;
}

void Form::HandleMouse(const MouseEvent& mouse) {
  Rect b = bounds();
  if (border_ == BorderStyle::kSingle && mouse.row == b.top) {
    if (control_box_ && mouse.action == MouseAction::kClick && mouse.col >= b.left + 1 &&
        mouse.col <= b.left + 3) {
      if (on_control_box) {
        on_control_box();
      } else {
        Unload();
      }
    }
    return;
  }
  if (has_menu_bar() && mouse.row == menu_bar_row()) {
    if (mouse.action != MouseAction::kClick) return;
    for (const auto& [item, col] : MenuBarLayout()) {
      int w = static_cast<int>(StripAccess(item->Label()).size());
      if (mouse.col >= col - 1 && mouse.col <= col + w && item->enabled()) {
        app_->OpenMenu(*item);
        return;
      }
    }
    return;
  }
  Control* c = ControlAt(*this, mouse.row, mouse.col);
  if (!c || !c->IsEnabledNow()) return;
  bool wheel = mouse.action == MouseAction::kWheelUp || mouse.action == MouseAction::kWheelDown;
  if (!wheel && c->CanHaveFocusNow()) SetFocusTo(c);
  if (!loaded_) return;
  Rect r = c->ScreenRect();
  c->HandleMouse(mouse, mouse.row - r.top, mouse.col - r.left);
}

}  // namespace kinfold
