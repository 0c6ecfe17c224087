/*
 * Fills the file dialog from the caller's arguments, runs it modally and turns its final state
 * into a FileChoice. Directory, pattern, action and colours go into the form before ShowModal. The
 * outcome comes back through the tag of Command2, and the name and directory are copied out before
 * the form is unloaded.
 */
#include "settings/fileset.h"

#include "settings/file_process.h"

namespace kinfold {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace

FileChoice FILESET(Application& app, std::string_view name, std::string_view directory,
                   std::string_view pattern, std::string_view title, std::string_view action,
                   int fore_color, int back_color) {
  FileProcess& dialog = app.Load<FileProcess>();
  dialog.set_caption(std::string(title));
  dialog.File1.set_pattern(pattern.empty() ? "*.*" : std::string(pattern));
  if (!directory.empty()) (void)dialog.Dir1.set_path(std::string(directory));
  dialog.set_tag(std::string(action));
  dialog.Label2.set_caption(dialog.File1.path());
  // Falls back on the pattern held by File1, so that pattern has to be set before this line.
  dialog.Text1.set_text(name.empty() ? dialog.File1.pattern() : Upper(name));
  dialog.Command1.set_default(true);
  dialog.Command2.set_cancel(true);
  dialog.set_fore_color(fore_color);
  dialog.set_back_color(back_color);
  for (Control* c : {static_cast<Control*>(&dialog.Label1), static_cast<Control*>(&dialog.Text1),
                     static_cast<Control*>(&dialog.Label2), static_cast<Control*>(&dialog.File1),
                     static_cast<Control*>(&dialog.Dir1), static_cast<Control*>(&dialog.Drive1)}) {
    c->SetColors(fore_color, back_color);
  }
  dialog.Command1.set_back_color(back_color);
  dialog.Command2.set_back_color(back_color);

  dialog.ShowModal();

  FileChoice choice;
  // Any other tag leaves the choice at its defaults: cancelled, with both strings empty.
  if (dialog.Command2.tag() == "FALSE") {
    choice.cancelled = false;
    choice.name = dialog.Text1.text();
    choice.directory = dialog.File1.path();
    dialog.Command2.set_tag("");
  }
  // The form may already be unloaded when ShowModal returns.
  if (dialog.loaded()) dialog.Unload();
  return choice;
}

}  // namespace kinfold
