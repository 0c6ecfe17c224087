/*
 * Owns the forms and runs the event loop that paints them and hands them input. Loop presents the
 * screen, takes one event, dispatches it to the open menu or a form, and repeats; RunModal nests
 * another Loop inside a handler. The order of forms_ is the stacking order, last on top, while
 * activation_ remembers which form was active before. busy_ counts the handlers and nested loops
 * in progress, and the loop frees unloaded forms only while it is zero, so a form stays in memory
 * as long as code further up the stack may use it.
 */
#include "forms/application.h"

#include <algorithm>

#include "forms/controls.h"
#include "forms/file_lists.h"
#include "forms/message_box.h"
#include "host/clock.h"

namespace kinfold {

// The throttle of RefreshNow asks for the time once per progress text: the
// coarse clock's resolution is far finer than the refresh interval.
Application::Application(Backend& backend)
    : backend_(&backend), screen_(backend.rows(), backend.cols()), clock_(CoarseNow) {}

Application::~Application() {
  // Later forms may hold references to earlier ones (a dialog to the main
  // window), so they go first.
  while (!forms_.empty()) forms_.pop_back();
}

Form* Application::FindForm(std::string_view name) const {
  for (const auto& f : forms_) {
    if (f->loaded() && f->name() == name) return f.get();
  }
  return nullptr;
}

Form& Application::Adopt(std::unique_ptr<Form> form) {
  Form& ref = *form;
  forms_.push_back(std::move(form));
  // Raised so that a loop run from on_load cannot free the new form under this call; on_load may
  // also unload it, hence the test before Loaded.
  ++busy_;
  if (ref.on_load) ref.on_load();
  if (ref.loaded()) ref.Loaded();
  --busy_;
  return ref;
}

FileSystemView& Application::file_system() const {
  return file_system_ ? *file_system_ : DefaultFileSystem();
}

Form* Application::active_form() const {
  // The latest activated form that can take input wins. Blocked forms keep their place in the
  // list, so the right one comes back when a modal form ends.
  for (auto it = activation_.rbegin(); it != activation_.rend(); ++it) {
    if ((*it)->visible() && (*it)->loaded() && !IsBlocked(**it)) return *it;
  }
  return nullptr;
}

Control* Application::focused_control() const {
  Form* f = active_form();
  return f ? f->active_control() : nullptr;
}

bool Application::IsBlocked(const Form& form) const {
  // A modal form blocks the forms below it only while it is up.
  for (const ModalEntry& m : modal_) {
    if (!m.form->visible() || !m.form->loaded()) continue;
    if (std::find(m.blocked.begin(), m.blocked.end(), &form) != m.blocked.end()) return true;
  }
  return false;
}

void Application::Activate(Form& form) {
  if (IsBlocked(form) || !form.visible() || !form.loaded()) return;
  // Read before activation_ changes, since afterwards the form that loses the focus could not be
  // told.
  Form* old = active_form();
  activation_.erase(std::remove(activation_.begin(), activation_.end(), &form), activation_.end());
  activation_.push_back(&form);
  auto it =
      std::find_if(forms_.begin(), forms_.end(), [&](const auto& p) { return p.get() == &form; });
  if (it != forms_.end() && it + 1 != forms_.end()) {
    // Moves the form to the end, the top of the stack, keeping the others in order: A, B, C
    // becomes B, C, A when A is activated.
    std::rotate(it, it + 1, forms_.end());
  }
  if (old == &form) return;
  if (old && old->active_control() && old->active_control()->on_lost_focus) {
    old->active_control()->on_lost_focus();
  }
  // The handler just called may have hidden this form or activated another, in which case the
  // focus is not given here.
  if (active_form() != &form) return;
  form.EnsureFocus();
  if (Control* c = form.active_control(); c && c->on_got_focus) c->on_got_focus();
}

void Application::FormShown(Form& form) {
  if (!form.visible_) {
    // Has to be set before Activate, which ignores a form that is not visible.
    form.visible_ = true;
    form.needs_paint = true;
  }
  Activate(form);
}

bool Application::LiesBelow(const Form& form) const {
  // A maximized form that is not modal is drawn under the others even when active, so it cannot
  // cover them.
  if (!form.maximized()) return false;
  return std::none_of(modal_.begin(), modal_.end(),
                      [&](const ModalEntry& m) { return m.form == &form; });
}

bool Application::DrawnBelow(const std::vector<Form*>& order, const Form* a, const Form* b) const {
  if (LiesBelow(*a) != LiesBelow(*b)) return LiesBelow(*a);
  auto ia = std::find(order.begin(), order.end(), a);
  auto ib = std::find(order.begin(), order.end(), b);
  return ia < ib;
}

void Application::FormHidden(Form& form) {
  std::vector<Form*> all;
  for (const auto& f : forms_) all.push_back(f.get());
  for (Form* other : all) {
    if (other != &form && other->visible() && DrawnBelow(all, other, &form) &&
        other->bounds().Overlaps(form.bounds())) {
      other->needs_paint = true;
    }
  }
  // Asked before the erase below, which removes the evidence; a form hidden in the background
  // moves no focus.
  bool was_active = !activation_.empty() && activation_.back() == &form;
  activation_.erase(std::remove(activation_.begin(), activation_.end(), &form), activation_.end());
  menu_bar_.CloseFor(form);
  if (!was_active) return;
  if (form.loaded() && form.active_control() && form.active_control()->on_lost_focus) {
    form.active_control()->on_lost_focus();
  }
  // The window that was active before takes over.
  if (Form* next = active_form()) {
    next->EnsureFocus();
    if (Control* c = next->active_control(); c && c->on_got_focus) c->on_got_focus();
  }
}

ModalResult Application::RunModal(Form& form) {
  if (!form.loaded()) return ModalResult::kUnloaded;
  // Taken before Show, so only forms visible now are blocked; one first shown while the modal form
  // is up stays usable.
  std::vector<Form*> blocked;
  for (const auto& f : forms_) {
    if (f.get() != &form && f->visible()) blocked.push_back(f.get());
  }
  modal_.push_back(ModalEntry{&form, std::move(blocked)});
  ++busy_;
  form.Show();
  Loop(&form);
  --busy_;
  modal_.pop_back();
  if (!form.loaded()) return ModalResult::kUnloaded;
  // Still visible here means that the loop ended through quit_ or the end of input, not by an
  // answer.
  if (form.visible()) return ModalResult::kNoInput;
  return ModalResult::kHidden;
}

void Application::Run() {
  // Only the outermost call clears the flag: a nested one must leave it set so that the loops
  // around it end too.
  if (busy_ == 0) input_ended_ = false;
  Loop(nullptr);
  if (busy_ == 0) {
    Reap();
    input_ended_ = false;
  }
  Present();
}

void Application::Loop(Form* modal) {
  auto done = [&] {
    if (quit_ || input_ended_) return true;
    if (modal) return !modal->loaded() || !modal->visible();
    return std::none_of(forms_.begin(), forms_.end(),
                        [](const auto& f) { return f->loaded() && f->visible(); });
  };
  while (!done()) {
    if (busy_ == 0) Reap();
    Present();
    // Present runs paint handlers, which may have hidden or unloaded the form waited for, so the
    // question is put again before blocking on an event.
    if (done()) break;
    std::optional<Event> event;
    // Events set aside by EscapePressed are older than those the backend still holds, so they go
    // first.
    if (!pending_.empty()) {
      event = std::move(pending_.front());
      pending_.pop_front();
    } else {
      event = backend_->WaitEvent(modal != nullptr);
    }
    if (!event) {
      input_ended_ = true;
      break;
    }
    ++busy_;
    Dispatch(*event);
    --busy_;
    if (busy_ == 0 && on_event_done) on_event_done(event->kind);
  }
}

// Reads whatever input is waiting up to the first plain Escape, which is used up; the events
// before it are kept in order for Loop, and those after it stay with the backend.
bool Application::EscapePressed() {
  while (std::optional<Event> event = backend_->PollEvent()) {
    if (event->kind == EventKind::kKey && event->key.code == keys::kEscape &&
        event->key.shift == 0) {
      return true;
    }
    pending_.push_back(std::move(*event));
  }
  return false;
}

void Application::Reap() {
  std::erase_if(forms_, [](const auto& f) { return !f->loaded(); });
}

void Application::Dispatch(const Event& event) {
  switch (event.kind) {
    case EventKind::kKey:
      DispatchKey(event.key);
      break;
    case EventKind::kMouse:
      DispatchMouse(event.mouse);
      break;
    case EventKind::kResize:
      ResizeScreen(event.height, event.width);
      break;
    case EventKind::kCall:
      if (event.call) event.call();
      break;
  }
}

void Application::ResizeScreen(int rows, int cols) {
  // Below the minimum the screen keeps kScreenRows by kScreenCols, and a resize that changes
  // nothing after that calls no handlers.
  rows = std::max(rows, kScreenRows);
  cols = std::max(cols, kScreenCols);
  if (rows == screen_.rows() && cols == screen_.cols()) return;
  screen_.Resize(rows, cols);
  for (const auto& f : forms_) {
    if (!f->loaded()) continue;
    if (f->on_resize) f->on_resize();
    f->needs_paint = true;
  }
}

void Application::DispatchKey(const Key& key) {
  if (menu_open()) {
    menu_bar_.HandleKey(key);
    return;
  }
  if (Form* f = active_form()) f->HandleKey(key);
}

void Application::DispatchMouse(const MouseEvent& mouse) {
  if (menu_open()) {
    menu_bar_.HandleMouse(mouse);
    return;
  }
  Form* f = FormAt(mouse.row, mouse.col);
  if (!f || IsBlocked(*f)) return;
  if (f != active_form()) Activate(*f);
  f->HandleMouse(mouse);
}

bool Application::HandleShortcut(Form& form, const Key& key) {
  // A stack walks the menu tree depth first; pushing in reverse makes items come off in menu
  // order, so the first of two equal shortcuts wins.
  std::vector<MenuItem*> stack(form.menus().rbegin(), form.menus().rend());
  while (!stack.empty()) {
    MenuItem* m = stack.back();
    stack.pop_back();
    if (m->shortcut() && m->shortcut()->SameShortcut(key) && m->IsAvailable()) {
      if (m->on_click) m->on_click();
      return true;
    }
    for (auto it = m->items().rbegin(); it != m->items().rend(); ++it) stack.push_back(*it);
  }
  // Reached only when no menu item took the key, so a shortcut set on F6 or F1 overrides the
  // window and help keys below.
  if (key.IsAlt()) {
    for (const auto& [item, col] : form.MenuBarLayout()) {
      if (item->enabled() && AccessLetter(item->Label()) == key.code) {
        menu_bar_.Open(*item);
        return true;
      }
    }
  }
  if (key.code == keys::F(6) && key.shift == 0) {
    CycleWindows();
    return true;
  }
  if (key.code == keys::F(1) && key.shift == 0) {
    ShowKeyHelp(form);
    return true;
  }
  return false;
}

namespace {

// The menu items with shortcuts, named by their menus below the bar
// ("Header: Open").
void AddMenuKeys(const MenuItem& menu, const std::string& prefix, std::vector<KeyHelp>& out) {
  for (const MenuItem* m : menu.items()) {
    if (!m->IsAvailable() || m->is_separator()) continue;
    std::string label = StripAccess(m->Label());
    if (m->shortcut() && !m->ShortcutText().empty()) {
      out.push_back({std::string(m->ShortcutText()), prefix + label});
    }
    AddMenuKeys(*m, prefix + label + ": ", out);
  }
}

}  // namespace

void Application::ShowKeyHelp(Form& form) {
  std::vector<KeyHelp> help = form.key_help;
  for (const MenuItem* top : form.menus()) {
    if (top->IsAvailable()) AddMenuKeys(*top, "", help);
  }
  // The access letters of the controls shown: a button's presses it, a
  // label's goes to the control after it.
  for (Control* c : form.controls()) {
    int letter = AccessLetter(c->AccessCaption());
    if (letter == 0 || !c->IsShownNow() || !c->IsEnabledNow()) continue;
    std::string what = StripAccess(c->AccessCaption());
    while (!what.empty() && (what.back() == ':' || what.back() == ' ')) what.pop_back();
    help.push_back({std::string("Alt+") + static_cast<char>(letter), what});
  }
  if (!form.menus().empty()) help.push_back({"Alt+letter", "the menu of that letter"});
  help.push_back({"Tab", "next control"});
  help.push_back({"Shift+Tab", "previous control"});
  // A focused button answers Enter itself; otherwise the default one does.
  CommandButton* enter = dynamic_cast<CommandButton*>(form.active_control());
  if (!enter || !enter->IsShownNow() || !enter->IsEnabledNow()) enter = form.default_button();
  if (enter && enter->IsShownNow()) help.push_back({"Enter", StripAccess(enter->caption())});
  if (CommandButton* b = form.cancel_button(); b && b->IsShownNow()) {
    help.push_back({"Esc", StripAccess(b->caption())});
  }
  int windows = static_cast<int>(std::count_if(forms_.begin(), forms_.end(), [&](const auto& f) {
    return f->loaded() && f->visible() && !IsBlocked(*f);
  }));
  if (windows > 1) help.push_back({"F6", "next window"});
  // Two columns when one would not fit the box.
  constexpr int kColumn = 36;
  constexpr int kRows = 16;
  bool two = static_cast<int>(help.size()) > kRows;
  // Rounds up so the first column takes the odd entry: 21 entries give 11 rows, 11 on the left and
  // 10 on the right.
  int rows =
      two ? std::min(kRows, static_cast<int>(help.size() + 1) / 2) : static_cast<int>(help.size());
  auto cell = [&](size_t i) {
    std::string keys = help[i].keys;
    keys.resize(std::max<size_t>(keys.size() + 1, 11), ' ');
    std::string text = keys + help[i].does;
    // Cut to 35 so that a blank is left before the right column at 36.
    if (two && static_cast<int>(text.size()) > kColumn - 1) text.resize(kColumn - 1);
    return text;
  };
  std::string text;
  for (int r = 0; r < rows; ++r) {
    std::string line = cell(r);
    if (two && r + rows < static_cast<int>(help.size())) {
      line.resize(kColumn, ' ');
      line += cell(r + rows);
    }
    text += (r ? "\r\n" : "") + line;
  }
  MsgBox(*this, text, kMbOkOnly, "Keys");
}

void Application::CycleWindows() {
  std::vector<Form*> candidates;
  for (const auto& f : forms_) {
    if (f->loaded() && f->visible() && !IsBlocked(*f)) candidates.push_back(f.get());
  }
  // Activate moves the first candidate to the end, so A, B, C from the bottom up leads to A, then
  // B, then C.
  if (candidates.size() < 2) return;
  // The bottom window comes next, so repeated presses visit them all.
  Activate(*candidates.front());
}

std::vector<Form*> Application::DrawOrder() const {
  std::vector<Form*> order;
  for (const auto& f : forms_) {
    if (f->loaded() && f->visible() && LiesBelow(*f)) order.push_back(f.get());
  }
  for (const auto& f : forms_) {
    if (f->loaded() && f->visible() && !LiesBelow(*f)) order.push_back(f.get());
  }
  return order;
}

Form* Application::FormAt(int row, int col) const {
  std::vector<Form*> order = DrawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if ((*it)->bounds().Contains(row, col)) return *it;
  }
  return nullptr;
}

void Application::RaisePaints() {
  // A paint handler may show or hide forms, which asks for more paints; a
  // few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    for (Form* f : DrawOrder()) {
      if (!f->needs_paint) continue;
      // Cleared before the handler runs, so a paint the handler asks for is kept for the next
      // round; after four rounds it waits for the next Compose.
      f->needs_paint = false;
      any = true;
      if (f->on_paint) f->on_paint();
    }
    if (!any) break;
  }
}

void Application::Compose() {
  // A paint handler may itself ask for a refresh; the inner call then only draws, or the handlers
  // could call each other without end.
  if (!composing_) {
    composing_ = true;
    ++busy_;
    RaisePaints();
    --busy_;
    composing_ = false;
  }
  // Grey on grey would hide the fill character, so a grey desktop gets dark grey.
  int fill_fg = settings_.desktop_color == colors::kGrey ? colors::kDarkGrey : colors::kGrey;
  std::vector<Form*> order = DrawOrder();
  // A maximized form draws every cell, so the desktop under it is not drawn.
  if (order.empty() || !order.front()->maximized()) {
    screen_.Clear(settings_.desktop_fill, fill_fg, settings_.desktop_color);
  }
  screen_.cursor_visible = false;
  screen_.desktop_fill = settings_.desktop_fill;
  screen_.desktop_fg = fill_fg;
  screen_.desktop_bg = settings_.desktop_color;
  Form* active = active_form();
  for (Form* f : order) f->Draw(screen_, f == active);
  if (menu_open()) {
    screen_.cursor_visible = false;
    menu_bar_.Draw(screen_);
  }
}

void Application::Present() {
  Compose();
  backend_->Present(screen_);
  // Taken after the backend is done, so the interval of RefreshNow runs between the end of one
  // drawing and the start of the next.
  last_present_ = clock_();
}

void Application::RedrawWhole() {
  screen_.Clear(' ', colors::kGrey, colors::kBlack);
  Present();
}

void Application::RefreshNow() {
  // A skipped call draws nothing later by itself; the change shows with the next Present.
  if (clock_() - last_present_ >= refresh_interval_) Present();
}

}  // namespace kinfold
