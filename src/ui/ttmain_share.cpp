// The main window's sharing commands: Share, Match on the server, Messages
// and Write, through the matching service.
#include <map>

#include "document/tafel_file.h"
#include "forms/message_box.h"
#include "forms/please_wait.h"
#include "host/clock.h"
#include "host/cp437.h"
#include "host/files.h"
#include "share/sharing.h"
#include "ui/ttmain.h"
#include "ui/ttmatch.h"
#include "ui/ttmsgs.h"

namespace kinfold {
namespace {

constexpr std::string_view kSharingTitle = "SHARING TAFEL";
constexpr std::string_view kMatchingTitle = "MATCHING TAFEL";
// Reasons and warnings a box lists before it says how many more there are.
constexpr std::size_t kListedFindings = 10;

// Each finding starts with its own line break, so the text can be appended straight to a message,
// and no findings give an empty text. With 12 findings the first 10 are listed and "(and 2 more)"
// follows.
std::string Findings(const std::vector<ServiceFinding>& findings) {
  std::string text;
  for (std::size_t i = 0; i < findings.size() && i < kListedFindings; ++i) {
    std::string line = Utf8ToCp437Lenient(DescribeFinding(findings[i]));
    line[0] = 'L';
    text += "\r\n" + line;
  }
  if (findings.size() > kListedFindings) {
    text += "\r\n(and " + std::to_string(findings.size() - kListedFindings) + " more)";
  }
  return text;
}

// The matches a server found for lines that are not shared, as the list
// shows matches: one entry per line of theirs, named by how many tafels
// hold it.
std::vector<TafelMatches> AsTafels(const std::string& server,
                                   const std::vector<AnonymousMatch>& lines) {
  // The two vectors need not be of equal length: mine gets an entry for every answer, theirs one
  // for each different line. If two of my lines meet the same line of theirs, mine has two entries
  // and theirs has one.
  std::vector<RemoteLine> mine;
  std::vector<RemoteTafel> theirs;
  std::map<std::string, std::size_t> by_line;
  for (const AnonymousMatch& line : lines) {
    mine.push_back(line.mine);
    const auto [at, added] = by_line.emplace(line.theirs, theirs.size());
    // emplace leaves an existing key alone, so a line seen before adds no second tafel, and the
    // count in its name is the one from the first answer that held it.
    if (!added) continue;
    theirs.push_back(
        {server,
         std::to_string(line.researchers) + (line.researchers == 1 ? " tafel" : " tafels"),
         {{1, line.theirs}}});
  }
  // The lines are compared again here to get matches in the form the list shows. If that yields no
  // value the result is empty, which MatchTafelOnServer reports as no shared line.
  return MatchRemoteLines(mine, theirs, 0).value_or(std::vector<TafelMatches>());
}

}  // namespace

// A document without a file name has no path. Sharing, reading messages and writing one stop at
// that; matching on the server passes the empty optional on.
std::optional<std::string> Ttmain::DocumentPath() const {
  if (doc_.FileName().empty()) return std::nullopt;
  return JoinPath(file_directory_, doc_.FileName());
}

// Esc is polled through keep_going, whether the transport comes from the factory or is the curl
// one. The function captures this window, so a transport must not outlive it; the callers here
// keep theirs in a local variable.
std::unique_ptr<HttpTransport> Ttmain::MakeTransport() {
  std::function<bool()> keep_going = [this] { return !app().EscapePressed(); };
  if (transport_factory_) return transport_factory_(std::move(keep_going));
  CurlSettings settings = CurlSettingsFromEnvironment();
  settings.keep_going = std::move(keep_going);
  return std::make_unique<CurlTransport>(std::move(settings));
}

// A run stopped by the user gets a text of its own in place of the error's message. The reasons
// are appended in either case, and server text is turned from UTF-8 into the code page of the
// screen.
void Ttmain::ShowServiceError(const ServiceError& error, const std::string& title) {
  std::string text = error.failure == ServiceFailure::kStopped
                         ? std::string("Stopped by Esc before the server answered.")
                         : Utf8ToCp437Lenient(error.message);
  text += Findings(error.reasons);
  MsgBox(app(), text, kMbOkOnly, title);
}

void Ttmain::ShareDocument() {
  const std::string title(kSharingTitle);
  if (doc_.FileName().empty() && !SaveChangesFirst()) return;
  // A true answer from SaveChangesFirst does not by itself prove that there is a file name now, so
  // the path is tested as well.
  const std::optional<std::string> path = DocumentPath();
  if (!path) {
    MsgBox(app(), "A tafel is shared from its file: save it first.", kMbOkOnly, title);
    return;
  }
  std::unique_ptr<HttpTransport> transport = MakeTransport();
  SharingContext context;
  // The context holds a plain pointer, so the unique_ptr must stay alive for as long as the
  // context is used.
  context.transport = transport.get();
  ShowPleaseWait(app(), title, "Please wait Sharing " + doc_.FileName() + "...", 44);
  // The text sent is formatted from the document in memory, with today's date, and not read back
  // from the file.
  ServiceResult<ShareOutcome> shared =
      ShareTafel(context, {path, FormatTafelFile(doc_, Today())}, std::nullopt);
  // The wait box is taken down before the result is looked at, so that neither the error box nor
  // the success box opens over it.
  HidePleaseWait(app());
  if (!shared) {
    ShowServiceError(shared.error(), title);
    return;
  }
  const Uploaded& up = shared->uploaded;
  MsgBox(app(),
         std::string(shared->replaced ? "Replaced on " : "Shared on ") + shared->server +
             "\r\nas " + shared->share.id + ": " + std::to_string(up.lines) +
             (up.lines == 1 ? " line." : " lines.") + Findings(up.warnings),
         kMbOkOnly, title);
}

void Ttmain::MatchTafelOnServer() {
  const std::string title(kMatchingTitle);
  std::unique_ptr<HttpTransport> transport = MakeTransport();
  SharingContext context;
  context.transport = transport.get();
  // Stays empty when the server gave an error. The lambda has already shown that error and
  // WithMemory still reports success, so the test after it returns without a second message.
  std::optional<ServerMatches> found;
  MatchResults results;
  // A server may answer more matches than there is memory for: that ends
  // this command and nothing else.
  if (!WithMemory(title, [&] {
        ShowPleaseWait(app(), title, "Please wait Matching on the server...", 44);
        ServiceResult<ServerMatches> answer =
            MatchOnServer(context, {DocumentPath(), FormatTafelFile(doc_, Today())}, 0);
        HidePleaseWait(app());
        if (!answer) {
          ShowServiceError(answer.error(), title);
          return;
        }
        found = std::move(*answer);
        results.server = found->server;
        // Only the tafels or lines are used up here; found->server and found->shared are still
        // read further down.
        results.tafels =
            found->shared ? std::move(found->tafels) : AsTafels(found->server, found->lines);
      })) {
    return;
  }
  if (!found) return;
  // The server's answer carries no run counts, so they are made from the list: tafels with 2 and 3
  // matches give 5 matches, and 2 tafels both read and matched.
  for (const TafelMatches& tafel : results.tafels) {
    results.run.match_count += static_cast<int>(tafel.matches.size());
  }
  results.run.read = results.run.matched = static_cast<int>(results.tafels.size());
  if (results.tafels.empty()) {
    MsgBox(app(), "No tafel on " + found->server + "\r\nshares a line with this one.", kMbOkOnly,
           title);
    return;
  }
  // For a document that is not shared, the entries stand for lines and not for a tafel that could
  // be written to. The function then stays empty, and Ttmatch hides its Write button.
  Ttmatch::WriteTo write;
  if (found->shared) {
    write = [this, title](const TafelMatches& tafel) {
      // The first two characters of the submitter line are dropped, as "N Ann" becomes "Ann".
      // Without a submitter the name is empty, and WriteMessageTo shows the id in its place.
      const std::vector<std::string> submitter = tafel.Submitter();
      WriteMessageTo(tafel.path, submitter.empty() ? "" : submitter.front().substr(2), title);
    };
  }
  Ttmatch* shown = nullptr;
  // Loading the list is guarded separately from the request. Both results and write are moved into
  // the window and must not be used after this.
  if (!WithMemory(title,
                  [&] { shown = &app().Load<Ttmatch>(std::move(results), std::move(write)); })) {
    return;
  }
  shown->ShowModal();
}

void Ttmain::ShowMessages() {
  const std::string title(kSharingTitle);
  const std::optional<std::string> path = DocumentPath();
  if (!path) {
    MsgBox(app(), "Messages come to a shared tafel: open or share it first.", kMbOkOnly, title);
    return;
  }
  std::unique_ptr<HttpTransport> transport = MakeTransport();
  SharingContext context;
  context.transport = transport.get();
  // Two layers: the optional is filled once the read has run, and the result inside tells whether
  // it succeeded. Past the WithMemory check, *messages is the result and **messages the list.
  std::optional<ServiceResult<std::vector<ReceivedMessage>>> messages;
  if (!WithMemory(title, [&] {
        ShowPleaseWait(app(), title, "Please wait Reading the messages...", 44);
        messages = ReadMessages(context, *path);
        HidePleaseWait(app());
      })) {
    return;
  }
  if (!*messages) {
    ShowServiceError(messages->error(), title);
    return;
  }
  if ((*messages)->empty()) {
    MsgBox(app(), doc_.FileName() + " has received no messages.", kMbOkOnly, title);
    return;
  }
  // An answer written from the messages window goes through WriteMessageTo, which makes its own
  // transport, so the one used for reading is not shared with it.
  app()
      .Load<Ttmsgs>(std::move(**messages), ReadSharingServer().value_or(""),
                    [this, title](const std::string& id, const std::string& name) {
                      WriteMessageTo(id, name, title);
                    })
      .ShowModal();
}

void Ttmain::WriteMessageTo(const std::string& to, const std::string& name,
                            const std::string& title) {
  const std::optional<std::string> path = DocumentPath();
  if (!path) return;
  const std::string text =
      InputBox(app(), "Type your message to " + (name.empty() ? to : name) + ":", title);
  // An empty text sends nothing and says nothing.
  if (text.empty()) return;
  std::unique_ptr<HttpTransport> transport = MakeTransport();
  SharingContext context;
  context.transport = transport.get();
  ShowPleaseWait(app(), title, "Please wait Sending the message...", 44);
  // The typed text is in the screen's code page and is sent as UTF-8, the reverse of what is done
  // to server text before it is shown.
  ServiceResult<std::string> sent = WriteMessage(context, *path, to, Cp437ToUtf8(text));
  HidePleaseWait(app());
  if (!sent) {
    ShowServiceError(sent.error(), title);
    return;
  }
  MsgBox(app(), "The message to " + (name.empty() ? to : name) + " was sent.", kMbOkOnly, title);
}

}  // namespace kinfold
