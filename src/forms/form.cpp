/*
 * Places a form on the screen, draws it and routes keys and mouse events to its controls. Drawing,
 * hit testing and menu layout all start from the same computed bounds, so what the user sees and
 * what a click reaches stay in step. Drawing fills the background around the parts that paint
 * themselves, then the frame and menu bar, then the controls from outer to inner. Input passes
 * through the form's own parts or buttons first, then a control, then focus movement and
 * shortcuts. Handlers may unload the form or move the focus midway, so that state is tested again
 * after they run.
 */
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

// A maximized form takes the whole screen and leaves bounds_ untouched. Otherwise a stretched form
// grows by all the extra rows and columns, while a plain one moves by half of them to stay
// centred: with 10 extra rows and 20 extra columns, a form placed at row 5, column 10 appears at
// row 10, column 20.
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

// The area left for controls, in screen cells. A bordered form of 20 rows by 60 columns at 0,0
// with a menu bar has its interior at row 2, column 1, 17 rows by 58 columns.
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
  // Cleared before the handler runs, so an Unload called from inside on_unload returns at once.
  loaded_ = false;
  if (on_unload) on_unload();
  // Read after the handler: if on_unload already hid the form, the application is not told a
  // second time.
  bool was_visible = visible_;
  visible_ = false;
  if (was_visible) app_->FormHidden(*this);
}

// Both name and index must match, since controls may share a name and differ by index; null when
// none does.
Control* Form::FindControl(std::string_view name, int index) const {
  for (Control* c : controls_) {
    if (c->name() == name && c->index() == index) return c;
  }
  return nullptr;
}

std::vector<std::pair<MenuItem*, int>> Form::MenuBarLayout() const {
  std::vector<std::pair<MenuItem*, int>> out;
  // Columns are screen columns. Each label takes its width without the access mark plus one blank
  // on either side: on a form at column 0, labels of 4 and 6 letters start at columns 2 and 8.
  int col = bounds().left + 2;
  for (MenuItem* m : menus_) {
    if (!m->visible()) continue;
    out.emplace_back(m, col);
    col += static_cast<int>(StripAccess(m->Label()).size()) + 2;
  }
  return out;
}

namespace {

// Fills `area` (screen cells) but the rectangles `skip`, band by band: the
// rows between two consecutive edges of the rectangles are cut alike.
void FillAround(Canvas& cv, const Rect& area, std::vector<Rect>& skip, int fg, int bg) {
  // Every top and bottom becomes an edge, so no rectangle begins or ends inside a band and testing
  // the band's first row is enough. An area of rows 0 to 9 with a rectangle on rows 2 and 3 gives
  // bands starting at 0, 2 and 4.
  std::vector<int> edges{area.top, area.bottom()};
  for (const Rect& r : skip) {
    edges.push_back(r.top);
    edges.push_back(r.bottom());
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Left to right order lets x sweep each band once, filling the gap before each rectangle. This
  // reorders the caller's vector.
  std::sort(skip.begin(), skip.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i];
    const int height = edges[i + 1] - top;
    if (top < area.top || top >= area.bottom()) continue;
    int x = area.left;
    for (const Rect& r : skip) {
      if (r.top > top || r.bottom() <= top) continue;
      if (r.left > x) {
        cv.Fill(Rect{top - cv.origin_row(), x - cv.origin_col(), height, r.left - x}, ' ', fg, bg);
      }
      // The maximum keeps x from moving back when a rectangle ends inside one already passed.
      x = std::max(x, r.right());
    }
    if (x < area.right()) {
      cv.Fill(Rect{top - cv.origin_row(), x - cv.origin_col(), height, area.right() - x}, ' ', fg,
              bg);
    }
  }
}

}  // namespace

void Form::Draw(Screen& screen, bool active) {
  Rect b = bounds();
  Canvas cv(screen, b, b.top, b.left);
  Rect interior = InteriorOnScreen().Intersect(b);
  // The background, but where something is drawn over it whole: the title
  // bar, the box, the menu bar and the controls that paint every cell of
  // theirs. A cell written twice a frame would read as changed each frame.
  const bool box = border_ == BorderStyle::kSingle && b.height >= 2 && b.width >= 2;
  std::vector<Rect> over;
  if (border_ == BorderStyle::kSingle) over.push_back(Rect{b.top, b.left, 1, b.width});
  if (box) {
    over.push_back(Rect{b.bottom() - 1, b.left, 1, b.width});
    over.push_back(Rect{b.top, b.left, b.height, 1});
    over.push_back(Rect{b.top, b.right() - 1, b.height, 1});
  }
  const int menu_inset = border_ == BorderStyle::kSingle ? 1 : 0;
  if (has_menu_bar()) {
    over.push_back(Rect{menu_bar_row(), b.left + menu_inset, 1, b.width - 2 * menu_inset});
  }
  for (Control* c : children()) {
    if (!c->visible() || !c->PaintsEveryCell()) continue;
    Rect r = interior.Intersect(c->ScreenRect()).Intersect(cv.clip());
    if (!r.empty()) over.push_back(r);
  }
  FillAround(cv, cv.clip(), over, fore_color_, back_color_);
  if (border_ == BorderStyle::kSingle) {
    if (box) {
      // The sides and the bottom; the title bar is the top row.
      const auto v = static_cast<unsigned char>(cp437::kBoxVertical);
      cv.Fill(Rect{1, 0, b.height - 2, 1}, v, fore_color_, back_color_);
      cv.Fill(Rect{1, b.width - 1, b.height - 2, 1}, v, fore_color_, back_color_);
      cv.Fill(Rect{b.height - 1, 1, 1, b.width - 2},
              static_cast<unsigned char>(cp437::kBoxHorizontal), fore_color_, back_color_);
      cv.Put(b.height - 1, 0, static_cast<unsigned char>(cp437::kBoxBottomLeft), fore_color_,
             back_color_);
      cv.Put(b.height - 1, b.width - 1, static_cast<unsigned char>(cp437::kBoxBottomRight),
             fore_color_, back_color_);
    }
    int title_bg = active ? app_->settings().active_title_color : colors::kDarkGrey;
    int title_fg = active ? colors::kWhite : colors::kGrey;
    int first = 1;
    if (control_box_) first = 5;
    // The title must leave the last column blank and start after the control box, which ends at
    // column 3. At width 40 with a control box, first is 5 and room is 34.
    int room = b.width - first - 1;
    std::string shown = caption_;
    // Two cells are held back for the blanks added around the caption below.
    if (caption_cut_left_) shown = CutLeft(shown, room - 2, caption_cut_keep_);
    std::string title = shown.empty() ? std::string() : " " + shown + " ";
    if (static_cast<int>(title.size()) > room) title.resize(std::max(0, room));
    // Centred on the whole bar, but never over the control box: at width 40, a 7-cell title starts
    // at column 16, while a 34-cell one would start at 3 and is pushed to 5.
    int col = std::max(first, (b.width - static_cast<int>(title.size())) / 2);
    // The blanks of the bar around the control box and the title.
    const int from = control_box_ ? 4 : 0;
    cv.Fill(Rect{0, 0, 1, control_box_ ? 1 : 0}, ' ', title_fg, title_bg);
    if (control_box_) {
      cv.Text(0, 1, std::string{'[', cp437::kSmallSquare, ']'}, title_fg, title_bg);
    }
    cv.Fill(Rect{0, from, 1, col - from}, ' ', title_fg, title_bg);
    cv.Text(0, col, title, title_fg, title_bg);
    const int after = col + static_cast<int>(title.size());
    cv.Fill(Rect{0, after, 1, b.width - after}, ' ', title_fg, title_bg);
  }
  if (has_menu_bar()) {
    int row = menu_bar_row() - b.top;
    // The blanks between the items, each of which is written with a blank
    // on either side.
    const std::vector<std::pair<MenuItem*, int>> layout = MenuBarLayout();
    int blank = menu_inset;
    for (const auto& [item, col] : layout) {
      cv.Fill(Rect{row, blank, 1, col - b.left - 1 - blank}, ' ', colors::kBlack, colors::kGrey);
      blank =
          std::max(blank, col - b.left + static_cast<int>(StripAccess(item->Label()).size()) + 1);
    }
    cv.Fill(Rect{row, blank, 1, b.width - menu_inset - blank}, ' ', colors::kBlack, colors::kGrey);
    const auto& open = app_->open_menus();
    for (const auto& [item, col] : layout) {
      bool lit = !open.empty() && open.front() == item;
      int fg = !item->enabled() ? colors::kDarkGrey : lit ? colors::kWhite : colors::kBlack;
      int bg = lit ? colors::kBlack : colors::kGrey;
      int x = col - b.left;
      cv.Put(row, x - 1, ' ', fg, bg);
      // A disabled item passes its text colour as the access letter's colour too, so the letter
      // does not stand out. The returned width places the closing blank.
      int n = cv.Caption(row, x, item->Label(), fg, bg, item->enabled() ? HotColor(bg) : fg);
      cv.Put(row, x + n, ' ', fg, bg);
    }
  }
  DrawControls(screen, *this, interior, active);
}

// Draws in list order, so later controls cover earlier ones. Each level narrows the clip to its
// container's interior, which keeps nested controls from spilling out, while the canvas origin
// stays at the control's own corner even when that corner is clipped away.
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

// Equal tab indexes fall back to the order of registration.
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
  // When `from` is null or not in the list, the search starts just outside it, so forward tries
  // the first control and backward the last.
  int pos = forward ? -1 : n;
  for (int i = 0; i < n; ++i) {
    if (order[i] == from) pos = i;
  }
  // Running to n steps comes back to `from` itself, which is returned when it is the only
  // candidate.
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second remainder keeps the index from going negative: of 4 controls, one
    // step back from 0 gives 3.
    int i = ((pos + (forward ? step : -step)) % n + n) % n;
    if (order[i]->IsTabCandidate()) return order[i];
  }
  return nullptr;
}

void Form::SetFocusTo(Control* control) {
  if (control == focus_) return;
  Control* old = focus_;
  focus_ = control;
  // A form that is not active only records its focus and raises no events.
  if (app_->active_form() != this) return;
  if (old && old->on_lost_focus) old->on_lost_focus();
  // The lost-focus handler may have moved the focus elsewhere; the new control is then not told it
  // got it.
  if (focus_ == control && control && control->on_got_focus) control->on_got_focus();
}

void Form::CheckFocus() {
  if (!loaded_ || !focus_ || focus_->CanHaveFocusNow()) return;
  SetFocusTo(NextTabStop(focus_, true));
}

// Unlike CheckFocus, this raises no focus events and also picks a control when there is no focus
// yet.
void Form::EnsureFocus() {
  if (focus_ && focus_->CanHaveFocusNow()) return;
  focus_ = NextTabStop(focus_, true);
}

// The first enabled, shown control in tab order with the letter wins, and the key counts as used
// whatever its OnAccessKey does.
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
  // A control that wants Enter and Esc for itself, such as an open drop-down list, keeps them from
  // the default and cancel buttons.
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
      // ch was not zero before the handler, so zero here means the handler swallowed the key. The
      // control receives the character as the handler left it, and nothing if the handler unloaded
      // the form.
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
    // An Alt letter that matches no control still gets here, as do Ctrl+Tab and Alt+Tab.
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
  // Backwards through the drawing order, so the control drawn on top is found first. A container
  // is returned itself when none of its children is under the point.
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
      // A handler replaces the unloading; it must unload the form itself if that is wanted.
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
      // The blanks beside the label count as part of the item: a 4-letter label at column 2
      // answers from column 1 to 6.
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
  // The focus moves before the control sees the mouse, so the old control's lost-focus handler
  // runs first. The wheel scrolls without taking the focus.
  if (!wheel && c->CanHaveFocusNow()) SetFocusTo(c);
  // A focus handler may have unloaded the form.
  if (!loaded_) return;
  Rect r = c->ScreenRect();
  c->HandleMouse(mouse, mouse.row - r.top, mouse.col - r.left);
}

}  // namespace kinfold
