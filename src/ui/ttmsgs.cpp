/*
 * Lists received messages one to a row and opens the selected one in full in a message box. The
 * constructor builds the row strings once from messages_, so row i of the list and element i of
 * messages_ are the same message; ShowMessage and the write button index by that and do nothing
 * when no row is selected.
 */
#include "ui/ttmsgs.h"

#include "forms/enter_keys.h"
#include "forms/message_box.h"
#include "match/match_report.h"

namespace kinfold {
namespace {

// A message is sent as UTF-8; the screen shows code page 437, with line
// ends as blanks in a row.
std::string OneRow(std::string text) {
  // Replaced one for one, so a CR LF pair leaves two blanks and the length stays the same.
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// Cuts by position and converts no time zone. Text that is shorter than 16 characters or lacks the
// T at index 10 comes back unchanged.
std::string SentText(const std::string& sent) {
  // "2026-12-25T21:00:00Z" -> "2026-12-25 21:00"
  if (sent.size() >= 16 && sent[10] == 'T') return sent.substr(0, 10) + " " + sent.substr(11, 5);
  return sent;
}

}  // namespace

Ttmsgs::Ttmsgs(Application& app, std::vector<ReceivedMessage> messages, const std::string& server,
               WriteTo write)
    : Form(app, "Ttmsgs"), messages_(std::move(messages)), write_(std::move(write)) {
  set_caption("Messages");
  Move(1, 0, 23, 80);
  set_stretched(true);
  set_control_box(true);
  LayOut();
  on_resize = [this] { LayOut(); };
  Label1.set_use_mnemonic(false);
  Label1.set_caption(std::to_string(messages_.size()) +
                     (messages_.size() == 1 ? " message" : " messages") +
                     (server.empty() ? "" : " on " + server));
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    const ReceivedMessage& m = messages_[i];
    rows_.Insert(static_cast<int>(i), Column(SentText(m.sent), 17) +
                                          Column(m.name.empty() ? m.from : m.name, 20) + " " +
                                          OneRow(Utf8ToCp437Lenient(m.text)));
  }
  List1.set_model(&rows_);
  // With no messages, -1 selects nothing, which the range tests on the row turn away.
  List1.set_list_index(messages_.empty() ? -1 : 0);
  Command1.set_caption("&Write");
  Command2.set_caption("&Close");
  Command2.set_cancel(true);

  key_help = {{"Enter", "the whole message"}};
  EnterRuns(List1, [this] { ShowMessage(); });
  List1.on_dbl_click = [this] { ShowMessage(); };
  Command1.on_click = [this] {
    const int row = List1.list_index();
    if (row < 0 || row >= static_cast<int>(messages_.size())) return;
    write_(messages_[row].from, messages_[row].name);
  };
  Command2.on_click = [this] { Unload(); };
}

// Half of the added columns goes to the left of the buttons: with 20 more they move from 16 and 44
// to 26 and 54.
void Ttmsgs::LayOut() {
  // The list takes the rows and columns a larger screen adds.
  const int rows = added_rows();
  const int cols = added_cols();
  PlaceControls({
      {Label1, 0, 1, 1, 76 + cols},
      {List1, 1, 0, 17 + rows, 78 + cols},
      {Command1, 18 + rows, 16 + cols / 2, 3, 18},
      {Command2, 18 + rows, 44 + cols / 2, 3, 18},
  });
}

// The row must be a valid index; ShowMessage tests it before calling.
std::string Ttmsgs::MessageText(int row) const {
  const ReceivedMessage& m = messages_[static_cast<std::size_t>(row)];
  std::string text = "From " + (m.name.empty() ? m.from : m.name + " (" + m.from + ")") + ", " +
                     SentText(m.sent) + ":\r\n\r\n";
  // Both "\n" and "\r\n" come out as one CR LF, because each CR is dropped and each LF writes the
  // pair.
  for (char c : Utf8ToCp437Lenient(m.text)) {
    if (c == '\n') {
      text += "\r\n";
    } else if (c != '\r') {
      text += c;
    }
  }
  return text;
}

void Ttmsgs::ShowMessage() {
  const int row = List1.list_index();
  if (row < 0 || row >= static_cast<int>(messages_.size())) return;
  MsgBox(app(), MessageText(row), kMbOkOnly, "MESSAGES");
}

}  // namespace kinfold
