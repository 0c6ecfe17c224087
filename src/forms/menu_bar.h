#pragma once

#include <vector>

#include "forms/event.h"
#include "forms/menu.h"
#include "forms/screen.h"

namespace kinfold {

class Application;
class Form;

// The menus open from a form's menu bar: which are open, the highlighted
// item of each, their drop-downs drawn over the screen, and the keys and
// clicks while one is open. The application sends it every key and click
// while a menu is open.
class MenuBar {
 public:
  explicit MenuBar(Application& app);

  bool open() const { return !path_.empty(); }
  // The open menus, the menu bar's item first.
  const std::vector<MenuItem*>& path() const { return path_; }

  // Raises the item's Click and opens it, when it is still available on the
  // active form afterwards.
  void Open(MenuItem& top);
  void Close();
  // Closes the menus when they belong to `form`, which is going away.
  void CloseFor(const Form& form);

  void Draw(Screen& screen) const;
  void HandleKey(const Key& key);
  void HandleMouse(const MouseEvent& mouse);

 private:
  struct Dropdown {
    MenuItem* owner;
    Rect rect;
    std::vector<MenuItem*> items;
    int highlight;
  };
  std::vector<Dropdown> BuildDropdowns() const;
  void OpenSubmenu(MenuItem& item);
  void ChooseMenuItem(MenuItem& item);
  static int MenuBarColumn(const Form& form, const MenuItem& top);
  static std::vector<MenuItem*> Selectable(const MenuItem& menu);

  Application& app_;
  std::vector<MenuItem*> path_;  // open menus, the bar's item first
  std::vector<int> highlight_;   // per open menu
};

}  // namespace kinfold
