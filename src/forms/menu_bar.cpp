/*
 * Keeps the open menus in two parallel vectors, path_ and highlight_, with one entry per level,
 * and works out the boxes afresh from them on each call. A highlight counts only the items
 * Selectable returns, while a drop-down's rows hold the visible ones, so BuildDropdowns turns one
 * index into the other. Keys and clicks change the vectors directly or through Open, OpenSubmenu,
 * ChooseMenuItem and Close, which must keep both the same length. HandleKey and HandleMouse need a
 * menu to be open.
 */
#include "forms/menu_bar.h"

#include <algorithm>
#include <cctype>

#include "forms/application.h"
#include "forms/form.h"
#include "host/cp437.h"

namespace kinfold {

MenuBar::MenuBar(Application& app) : app_(app) {}

void MenuBar::CloseFor(const Form& form) {
  if (!path_.empty() && &path_.front()->form() == &form) Close();
}

std::vector<MenuItem*> MenuBar::Selectable(const MenuItem& menu) {
  std::vector<MenuItem*> out;
  for (MenuItem* m : menu.items()) {
    if (m->visible() && !m->is_separator() && m->enabled()) out.push_back(m);
  }
  return out;
}

void MenuBar::Open(MenuItem& top) {
  Close();
  if (top.on_click) top.on_click();
  // The Click handler may have hidden or disabled the item or made another form active, so this is
  // asked only after it has run.
  if (!top.IsAvailable() || app_.active_form() != &top.form()) return;
  path_ = {&top};
  highlight_ = {Selectable(top).empty() ? -1 : 0};
}

void MenuBar::OpenSubmenu(MenuItem& item) {
  if (item.on_click) item.on_click();
  // If the handler closed the menus there is no level left to hang a submenu on, and item is not
  // touched again.
  if (path_.empty()) return;
  path_.push_back(&item);
  highlight_.push_back(Selectable(item).empty() ? -1 : 0);
}

void MenuBar::ChooseMenuItem(MenuItem& item) {
  if (!item.IsAvailable()) return;
  // Only visible items count: an item whose items are all hidden is run as a command.
  bool has_items = std::any_of(item.items().begin(), item.items().end(),
                               [](const MenuItem* m) { return m->visible(); });
  if (has_items) {
    OpenSubmenu(item);
    return;
  }
  // The menus are closed before the handler runs, so whatever it shows has no menu over it.
  // Nothing of the bar is touched after the call.
  Close();
  if (item.on_click) item.on_click();
}

void MenuBar::Close() {
  path_.clear();
  highlight_.clear();
}

int MenuBar::MenuBarColumn(const Form& form, const MenuItem& top) {
  for (const auto& [item, col] : form.MenuBarLayout()) {
    if (item == &top) return col;
  }
  return form.bounds().left + 2;
}

std::vector<MenuBar::Dropdown> MenuBar::BuildDropdowns() const {
  std::vector<Dropdown> out;
  for (size_t level = 0; level < path_.size(); ++level) {
    MenuItem* menu = path_[level];
    Dropdown d{menu, {}, {}, -1};
    int width = 0;
    for (MenuItem* m : menu->items()) {
      if (!m->visible()) continue;
      d.items.push_back(m);
      // For "&New\tCtrl+N" the width is 3 for New, 3 for the gap and 6 for Ctrl+N, 12 in all, and
      // the box below becomes 16 wide. Items with a submenu need 2 more for the pointer.
      int w = static_cast<int>(StripAccess(m->Label()).size());
      if (!m->ShortcutText().empty()) w += 3 + static_cast<int>(m->ShortcutText().size());
      if (!m->items().empty()) w += 2;
      width = std::max(width, w);
    }
    std::vector<MenuItem*> selectable = Selectable(*menu);
    int h = highlight_[level];
    // Turns the index among selectable items into a row. With New, a separator, a disabled Save
    // and Exit, highlight 1 means Exit, which is row 3. A highlight beyond the list, after items
    // were disabled, lights nothing.
    if (h >= 0 && h < static_cast<int>(selectable.size())) {
      MenuItem* lit = selectable[h];
      d.highlight =
          static_cast<int>(std::find(d.items.begin(), d.items.end(), lit) - d.items.begin());
    }
    int top, left;
    if (level == 0) {
      top = menu->form().menu_bar_row() + 1;
      left = MenuBarColumn(menu->form(), *menu) - 2;
    } else {
      const Dropdown& parent = out.back();
      int at = static_cast<int>(std::find(parent.items.begin(), parent.items.end(), menu) -
                                parent.items.begin());
      // The border takes one row, so the submenu's first item comes level with the item that
      // opened it: with the parent's top at 1 and index 2, both stand on row 4.
      top = parent.rect.top + at;
      left = parent.rect.right() - 1;
    }
    d.rect = Rect{top, left, static_cast<int>(d.items.size()) + 2, width + 4};
    const Screen& screen = app_.screen();
    // Shifts a box back onto the screen: 16 columns wanted at column 70 of 80 start at 64. The
    // outer max wins for a box larger than the screen, which then starts at 0. Deeper levels are
    // placed from the shifted box.
    d.rect.left = std::max(0, std::min(d.rect.left, screen.cols() - d.rect.width));
    d.rect.top = std::max(0, std::min(d.rect.top, screen.rows() - d.rect.height));
    out.push_back(std::move(d));
  }
  return out;
}

void MenuBar::Draw(Screen& screen) const {
  // Drawn from the bar's menu inward, so a submenu covers the parent where they overlap.
  for (const Dropdown& d : BuildDropdowns()) {
    Canvas cv(screen, d.rect, d.rect.top, d.rect.left);
    int w = d.rect.width;
    cv.Fill(Rect{0, 0, d.rect.height, w}, ' ', colors::kBlack, colors::kGrey);
    cv.Box(Rect{0, 0, d.rect.height, w}, colors::kBlack, colors::kGrey);
    for (size_t i = 0; i < d.items.size(); ++i) {
      MenuItem* m = d.items[i];
      int row = static_cast<int>(i) + 1;
      if (m->is_separator()) {
        cv.Put(row, 0, cp437::kBoxTeeRight, colors::kBlack, colors::kGrey);
        for (int x = 1; x < w - 1; ++x) {
          cv.Put(row, x, cp437::kBoxHorizontal, colors::kBlack, colors::kGrey);
        }
        cv.Put(row, w - 1, cp437::kBoxTeeLeft, colors::kBlack, colors::kGrey);
        continue;
      }
      bool lit = static_cast<int>(i) == d.highlight;
      int bg = lit ? colors::kBlack : colors::kGrey;
      int fg = !m->enabled() ? colors::kDarkGrey : lit ? colors::kWhite : colors::kBlack;
      cv.Fill(Rect{row, 1, 1, w - 2}, ' ', fg, bg);
      if (m->checked()) cv.Put(row, 1, cp437::kCheckMark, fg, bg);
      cv.Caption(row, 2, m->Label(), fg, bg, m->enabled() ? HotColor(bg) : fg);
      std::string_view sc = m->ShortcutText();
      int end = w - 2;
      if (!m->items().empty()) {
        cv.Put(row, w - 3, cp437::kPointerRight, fg, bg);
        end = w - 4;
      }
      // Right-aligned against end, which moves two columns left when a submenu pointer takes the
      // last place.
      cv.Text(row, end - static_cast<int>(sc.size()), sc, fg, bg);
    }
  }
}

void MenuBar::HandleKey(const Key& key) {
  MenuItem* menu = path_.back();
  std::vector<MenuItem*> items = Selectable(*menu);
  int n = static_cast<int>(items.size());
  // A reference into highlight_, which popping, opening or closing a menu can invalidate; each
  // branch therefore returns or stops using h after such a call.
  int& h = highlight_.back();
  // Taken now because Close empties path_, and the shortcut branch still needs the form
  // afterwards.
  Form& form = path_.front()->form();
  auto bar = form.MenuBarLayout();
  auto switch_top = [&](int delta) {
    int at = 0;
    for (size_t i = 0; i < bar.size(); ++i) {
      if (bar[i].first == path_.front()) at = static_cast<int>(i);
    }
    int count = static_cast<int>(bar.size());
    // Walks the bar with wrap-around, past disabled menus. Adding count again keeps the index from
    // going negative: from 0 with delta -1 and 4 menus, -1 becomes 3. The last step comes back to
    // the starting menu, and an empty bar never reaches the division.
    for (int step = 1; step <= count; ++step) {
      MenuItem* next = bar[((at + delta * step) % count + count) % count].first;
      if (next->enabled()) {
        Open(*next);
        return;
      }
    }
  };
  if (key.shift == 0) {
    switch (key.code) {
      case keys::kEscape:
        path_.pop_back();
        highlight_.pop_back();
        return;
      case keys::kUp:
        if (n > 0) h = (h - 1 + n) % n;
        return;
      case keys::kDown:
        if (n > 0) h = (h + 1) % n;
        return;
      case keys::kLeft:
        if (path_.size() > 1) {
          path_.pop_back();
          highlight_.pop_back();
        } else {
          switch_top(-1);
        }
        return;
      case keys::kRight:
        if (h >= 0 && h < n && !items[h]->items().empty()) {
          OpenSubmenu(*items[h]);
        } else {
          switch_top(1);
        }
        return;
      case keys::kReturn:
        if (h >= 0 && h < n) ChooseMenuItem(*items[h]);
        return;
      default:
        break;
    }
  }
  if (key.IsAlt()) {
    for (const auto& [item, col] : bar) {
      if (item->enabled() && AccessLetter(item->Label()) == key.code) {
        Open(*item);
        return;
      }
    }
    // While a menu is open, an Alt key that matches no title is swallowed.
    return;
  }
  if (key.ch > ' ' && key.ch < 127 && !key.IsCtrl()) {
    int letter = std::toupper(key.ch);
    for (int i = 0; i < n; ++i) {
      if (AccessLetter(items[i]->Label()) == letter) {
        // Set before the call, which may clear highlight_ or make it grow.
        h = i;
        ChooseMenuItem(*items[i]);
        return;
      }
    }
    return;
  }
  if (key.IsCtrl() || (key.code >= keys::F(1) && key.code <= keys::F(12))) {
    Close();
    app_.HandleShortcut(form, key);
  }
}

void MenuBar::HandleMouse(const MouseEvent& mouse) {
  if (mouse.action != MouseAction::kClick && mouse.action != MouseAction::kDoubleClick) return;
  std::vector<Dropdown> drops = BuildDropdowns();
  // Innermost first, since that box is drawn on top where two overlap.
  for (int level = static_cast<int>(drops.size()) - 1; level >= 0; --level) {
    const Dropdown& d = drops[level];
    if (!d.rect.Contains(mouse.row, mouse.col)) continue;
    int i = mouse.row - d.rect.top - 1;
    // A click on the border gives -1 or the item count; it is swallowed and the menus stay open.
    if (i < 0 || i >= static_cast<int>(d.items.size())) return;
    MenuItem* item = d.items[i];
    if (item->is_separator() || !item->enabled()) return;
    // Drops the submenus deeper than the one clicked, so that the chosen item's own submenu
    // follows its parent in path_.
    path_.resize(level + 1);
    highlight_.resize(level + 1);
    std::vector<MenuItem*> sel = Selectable(*path_.back());
    highlight_.back() = static_cast<int>(std::find(sel.begin(), sel.end(), item) - sel.begin());
    ChooseMenuItem(*item);
    return;
  }
  Form& form = path_.front()->form();
  if (mouse.row == form.menu_bar_row() && form.bounds().Contains(mouse.row, mouse.col)) {
    for (const auto& [item, col] : form.MenuBarLayout()) {
      int w = static_cast<int>(StripAccess(item->Label()).size());
      // The blank column on either side belongs to the title: one at column 10 and 4 wide answers
      // from 9 to 14.
      if (mouse.col >= col - 1 && mouse.col <= col + w) {
        if (item == path_.front()) {
          Close();
        } else if (item->enabled()) {
          Open(*item);
        }
        return;
      }
    }
  }
  Close();
}

}  // namespace kinfold
