#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "forms/backend.h"
#include "forms/form.h"
#include "forms/menu_bar.h"
#include "host/cp437.h"

namespace kinfold {

class FileSystemView;

// Screen-wide colours and the desktop: what shows where no window is.
struct ScreenSettings {
  int desktop_color = colors::kBlack;               // background of the desktop
  unsigned char desktop_fill = cp437::kLightShade;  // the desktop's fill character
  int active_title_color = colors::kBlue;           // title bar of the active window
};

// The program's forms and its one event loop. Events go one at a time to the
// active form: keys to its focused control, then to the form (Tab, Enter and
// Esc buttons, access letters), then to its menu shortcuts; mouse events to
// the control under the pointer. Modal forms run nested loops; forms shown
// without modality share the loop.
class Application {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit Application(Backend& backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The loaded form of class F, or a new one: F(app, args...) is built and
  // its Load handler raised. Not shown yet.
  template <typename F, typename... Args>
  F& Load(Args&&... args) {
    if (F* existing = Find<F>()) return *existing;
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& ref = *form;
    Adopt(std::move(form));
    return ref;
  }
  // The loaded form of class F, or nullptr.
  template <typename F>
  F* Find() const {
    // Long work looks its progress box up once per record: the exact class
    // is compared first, which costs far less than a failing dynamic_cast.
    for (const auto& f : forms_) {
      if (f->loaded() && typeid(*f) == typeid(F)) return static_cast<F*>(f.get());
    }
    for (const auto& f : forms_) {
      if (!f->loaded()) continue;
      if (auto* typed = dynamic_cast<F*>(f.get())) return typed;
    }
    return nullptr;
  }
  // Every loaded form of class F, bottom first.
  template <typename F>
  std::vector<F*> FindAll() const {
    std::vector<F*> found;
    for (const auto& f : forms_) {
      if (!f->loaded()) continue;
      if (auto* typed = dynamic_cast<F*>(f.get())) found.push_back(typed);
    }
    return found;
  }
  Form* FindForm(std::string_view name) const;
  // Takes a form built by the caller (several of one class, such as message
  // boxes) and raises its Load.
  Form& Adopt(std::unique_ptr<Form> form);

  // Runs the event loop until no form is visible, Quit is called, or the
  // input ends (a headless script has run out).
  void Run();
  void Quit() { quit_ = true; }
  bool quitting() const { return quit_; }

  // Redraws at once from inside a handler, for long work that does not return
  // to the loop. Throttled: a call within the refresh interval of the last
  // redraw only marks the screen, which the loop redraws when the handler
  // returns, so the last text always reaches the screen.
  void RefreshNow();
  // Redraws now, unthrottled.
  void Present();
  // Redraws every cell anew, as on a screen that keeps nothing of the frame
  // before: what each frame must equal, which draws only what changed.
  void RedrawWhole();
  // For long work inside a handler: whether the user has pressed Esc since
  // the work began. Other input that arrived meanwhile is kept, in order, for
  // the loop.
  bool EscapePressed();
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // Raised after each event that the outermost loop has handled, with every
  // handler it ran (modal forms included) returned: one user action done.
  std::function<void(EventKind)> on_event_done;
  void set_refresh_interval(std::chrono::milliseconds interval) { refresh_interval_ = interval; }

  ScreenSettings& settings() { return settings_; }
  // The screen takes the terminal's size, no less than 80x25, and every form
  // is laid out and drawn again at it.
  void ResizeScreen(int rows, int cols);
  // The screen as last drawn.
  const Screen& screen() const { return screen_; }
  Backend& backend() const { return *backend_; }

  Form* active_form() const;
  Control* focused_control() const;
  bool menu_open() const { return menu_bar_.open(); }
  // The open menus, the menu bar's item first.
  const std::vector<MenuItem*>& open_menus() const { return menu_bar_.path(); }

  // The directories and drives the file lists show.
  FileSystemView& file_system() const;
  void set_file_system(FileSystemView* fs) { file_system_ = fs; }

  // The engine's side.
  void Activate(Form& form);
  void FormShown(Form& form);
  void FormHidden(Form& form);
  bool IsBlocked(const Form& form) const;
  ModalResult RunModal(Form& form);
  void OpenMenu(MenuItem& top) { menu_bar_.Open(top); }
  bool HandleShortcut(Form& form, const Key& key);

 private:
  void Loop(Form* modal);
  void Dispatch(const Event& event);
  void DispatchKey(const Key& key);
  void DispatchMouse(const MouseEvent& mouse);
  void Compose();
  void RaisePaints();
  void Reap();
  std::vector<Form*> DrawOrder() const;
  // A maximized form (the main window) lies under the others, so that the
  // dialogs beside it stay in view; one shown modally is drawn over them
  // all, since it takes every key.
  bool LiesBelow(const Form& form) const;
  // Whether `a` is drawn below `b`; `order` is the z-order, bottom first.
  bool DrawnBelow(const std::vector<Form*>& order, const Form* a, const Form* b) const;
  Form* FormAt(int row, int col) const;
  void CycleWindows();
  // The box that F1 shows: the keys of `form`.
  void ShowKeyHelp(Form& form);

  Backend* backend_;
  Screen screen_;
  ScreenSettings settings_;
  std::vector<std::unique_ptr<Form>> forms_;  // in z-order, bottom first
  std::vector<Form*> activation_;             // the most recently active last
  struct ModalEntry {
    Form* form;
    std::vector<Form*> blocked;  // the forms that were up when it was shown
  };
  std::vector<ModalEntry> modal_;  // the running modal loops, innermost last
  MenuBar menu_bar_{*this};
  int busy_ = 0;  // handlers and modal loops running
  bool quit_ = false;
  bool input_ended_ = false;
  bool composing_ = false;
  Clock clock_;
  std::chrono::milliseconds refresh_interval_{40};
  std::chrono::steady_clock::time_point last_present_{};
  FileSystemView* file_system_ = nullptr;
  std::deque<Event> pending_;  // input read by EscapePressed, not yet handled
};

}  // namespace kinfold
