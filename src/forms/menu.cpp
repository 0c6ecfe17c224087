/*
 * Links each item into its owner's list, a form's or a parent item's, and splits a caption at its
 * tab. The constructors append, so a drop-down lists its items in the order they were constructed.
 * The lists hold bare pointers and own nothing.
 */
#include "forms/menu.h"

#include <algorithm>

#include "forms/form.h"

namespace kinfold {

MenuItem::MenuItem(Form& form, std::string name, std::string caption, std::optional<Key> shortcut)
    : form_(&form),
      parent_(nullptr),
      name_(std::move(name)),
      caption_(std::move(caption)),
      shortcut_(shortcut) {
  form.menus_.push_back(this);
}

MenuItem::MenuItem(MenuItem& parent, std::string name, std::string caption,
                   std::optional<Key> shortcut)
    : form_(parent.form_),
      parent_(&parent),
      name_(std::move(name)),
      caption_(std::move(caption)),
      shortcut_(shortcut) {
  parent.items_.push_back(this);
}

// The form or parent item must outlive this one, because its list is edited here.
MenuItem::~MenuItem() {
  auto& list = parent_ ? parent_->items_ : form_->menus_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool MenuItem::IsAvailable() const {
  for (const MenuItem* m = this; m; m = m->parent_) {
    if (!m->visible_ || !m->enabled_) return false;
  }
  return true;
}

std::string_view MenuItem::Label() const {
  std::string_view c = caption_;
  // Without a tab, find gives npos and substr keeps the whole caption.
  return c.substr(0, c.find('\t'));
}

std::string_view MenuItem::ShortcutText() const {
  std::string_view c = caption_;
  size_t tab = c.find('\t');
  return tab == std::string_view::npos ? std::string_view{} : c.substr(tab + 1);
}

}  // namespace kinfold
