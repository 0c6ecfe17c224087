/*
 * Prepares the FileProcess dialog for one use, with its pattern, start directory, name, colours
 * and action, then runs it and returns its answer. The order matters, since moving a list lets the
 * dialog's own handlers write to the controls.
 */
#include "ui/fileset.h"

#include "host/lines.h"

namespace kinfold {
std::optional<FileChoice> FILESET(Application& app, std::string_view name,
                                  std::string_view directory, std::string_view pattern,
                                  std::string_view title, FileAction action, int fore_color,
                                  int back_color) {
  FileProcess& dialog = app.Load<FileProcess>();
  dialog.set_caption(std::string(title));
  dialog.File1.set_pattern(pattern.empty() ? "*.*" : std::string(pattern));
  // Dir1's change handler puts File1's pattern in the name box, so the pattern is set before this
  // and the name after it. A directory that cannot be opened does not stop the dialog.
  if (!directory.empty()) (void)dialog.Dir1.set_path(std::string(directory));
  dialog.set_action(action);
  dialog.Label2.set_caption(dialog.File1.path());
  dialog.Text1.set_text(name.empty() ? dialog.File1.pattern() : AsciiUpper(name));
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

  return dialog.Exec();
}

}  // namespace kinfold
