// The main window's editing by hand: the editors of the header slots, the
// surname dialog, and the not-added panel.
#include "dialogs/ttaddres.h"
#include "dialogs/ttbbs.h"
#include "dialogs/ttcomm.h"
#include "dialogs/ttdisk.h"
#include "dialogs/ttname.h"
#include "dialogs/ttphone.h"
#include "dialogs/ttremark.h"
#include "dialogs/ttsoftwa.h"
#include "dialogs/ttsurnam.h"
#include "document/entry_fields.h"
#include "host/cp437.h"
#include "ui/ttmain.h"

namespace kinfold {
namespace {

// The mark of a not-added entry chosen for adding.
constexpr char kCheckMark = cp437::kCheckMark;

bool IsChecked(std::string_view entry) { return !entry.empty() && entry[0] == kCheckMark; }

// A not-added entry becomes a data line with unknown years, in its sorted
// place. The selection of the data lines stays on the line it was on, not
// on the line that the new one pushed into its place.
void AdoptNotAddedSurname(TafelDocument& doc, ListBox& lines, std::string_view entry) {
  const int selected = lines.list_index();
  const bool keep = selected >= 0 && selected < static_cast<int>(doc.LineCount());
  const std::string selected_line =
      keep ? std::string(doc.Line(static_cast<std::size_t>(selected))) : "";
  doc.AddLine(AdoptedSurnameLine(entry));
  lines.ItemsChanged();
  // Lines of the same text are alike, so finding the text at the old index
  // or the next one is enough.
  if (keep && doc.Line(static_cast<std::size_t>(selected)) != selected_line) {
    lines.set_list_index(selected + 1);
  }
}

// Loads the dialog (or finds the one already open) and shows it without
// modality: the main window goes on taking keys while it is up.
template <typename Dialog>
void ShowEditor(Ttmain& main) {
  main.app().Load<Dialog>(static_cast<MainWindowAccess&>(main)).Show();
}

}  // namespace

void Ttmain::OpenSlotEditor() {
  const std::string slot = List1.text();
  if (slot.size() < 2 || slot[1] != ' ') return;
  switch (slot[0]) {
    case 'N':
      ShowEditor<Ttname>(*this);
      break;
    case 'A':
      ShowEditor<Ttaddres>(*this);
      break;
    case 'T':
      ShowEditor<Ttphone>(*this);
      break;
    case 'S':
      ShowEditor<TtComm>(*this);
      break;
    case 'B':
    case 'C':
      ShowEditor<Ttbbs>(*this);
      break;
    case 'D':
      ShowEditor<Ttdisk>(*this);
      break;
    case 'F':
      ShowEditor<Ttsoftwa>(*this);
      break;
    case 'R':
      ShowEditor<Ttremark>(*this);
      break;
    case 'Z':
      EditCountLine();
      break;
    default:
      break;
  }
}

// The caller has already cleared the selection for a new line; the dialog
// reads the selection itself.
void Ttmain::ShowSurnameDialog(bool) { ShowEditor<Ttsurnam>(*this); }

void Ttmain::OpenNotAddedPanel() {
  Picture1.set_visible(true);
  List3.SetFocus();
  List1.set_enabled(false);
  List2.set_enabled(false);
  if (List3.list_index() < 0 && List3.ListCount() > 0) List3.set_list_index(0);
}

void Ttmain::CloseNotAddedPanel(bool adopt) {
  if (adopt && doc_.NotAddedCount() > 0) {
    const std::vector<std::string> entries = doc_.NotAddedEntries().ToVector();
    for (const std::string& entry : entries) {
      if (IsChecked(entry)) AdoptNotAddedSurname(doc_, List2, entry);
    }
    for (std::size_t i = doc_.NotAddedCount(); i-- > 0;) {
      if (IsChecked(doc_.NotAdded(i))) doc_.RemoveNotAdded(i);
    }
    List3.set_list_index(-1);
    List3.ItemsChanged();
  }
  // The lists take the focus back before the panel goes, so that it never
  // rests on a hidden control.
  List1.set_enabled(true);
  List2.set_enabled(true);
  List1.SetFocus();
  Picture1.set_visible(false);
  if (adopt) {
    if (doc_.NotAddedCount() == 0) ShowNotAddedMenu(false);
    UpdateCountLine(doc_);
    LinesChanged();
  }
}

void Ttmain::AdoptSelectedEntry() {
  const int i = List3.list_index();
  if (i < 0 || i >= static_cast<int>(doc_.NotAddedCount())) return;
  AdoptNotAddedSurname(doc_, List2, doc_.NotAdded(static_cast<std::size_t>(i)));
  doc_.RemoveNotAdded(static_cast<std::size_t>(i));
  List3.ItemsChanged();
  const int count = static_cast<int>(doc_.NotAddedCount());
  // The entry that moved into the place, or else the new last one, so that
  // Enter pressed again goes on adopting.
  List3.set_list_index(i < count ? i : count - 1);
  UpdateCountLine(doc_);
  LinesChanged();
  if (count == 0) CloseNotAddedPanel(true);
}

void Ttmain::ToggleNotAddedMark() {
  const int i = List3.list_index();
  if (i < 0 || i >= static_cast<int>(doc_.NotAddedCount())) return;
  const std::string_view entry = doc_.NotAdded(static_cast<std::size_t>(i));
  std::string toggled(1, IsChecked(entry) ? ' ' : kCheckMark);
  if (entry.size() > 1) toggled.append(entry.substr(1));
  doc_.ReplaceNotAdded(static_cast<std::size_t>(i), std::move(toggled));
  List3.ItemsChanged();
}

}  // namespace kinfold
