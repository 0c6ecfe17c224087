#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/event.h"

namespace kinfold {

class Form;

// An item of a form's menu bar or of a submenu. The caption carries "&"
// before the access letter and may carry a tab and the shortcut's text
// ("&New\tCtrl+N"); the caption "-" makes a separator. An item with items
// under it opens a submenu, raising its Click first so that the handler can
// show or hide what is in it.
//
//   MenuItem mnuFile{*this, "mnuFile", "&File"};
//   MenuItem mnuNew{mnuFile, "mnuNew", "&New\tCtrl+N", Key::Ctrl('N')};
//
// A shortcut works while the item, and every menu above it, is visible and
// enabled, and the form is the active one.
class MenuItem {
 public:
  MenuItem(Form& form, std::string name, std::string caption,
           std::optional<Key> shortcut = std::nullopt);
  MenuItem(MenuItem& parent, std::string name, std::string caption,
           std::optional<Key> shortcut = std::nullopt);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { caption_ = std::move(caption); }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool checked() const { return checked_; }
  void set_checked(bool checked) { checked_ = checked; }
  const std::optional<Key>& shortcut() const { return shortcut_; }
  bool is_separator() const { return caption_ == "-"; }

  MenuItem* parent() const { return parent_; }
  Form& form() const { return *form_; }
  const std::vector<MenuItem*>& items() const { return items_; }
  // Visible and enabled, and so is every menu above it.
  bool IsAvailable() const;
  // The caption before the tab, and the shortcut text after it.
  std::string_view Label() const;
  std::string_view ShortcutText() const;

  std::function<void()> on_click;

 private:
  Form* form_;
  MenuItem* parent_;
  std::string name_;
  std::string caption_;
  std::optional<Key> shortcut_;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  std::vector<MenuItem*> items_;
};

}  // namespace kinfold
