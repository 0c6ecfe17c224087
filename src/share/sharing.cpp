/*
 * Carries out the sharing commands against one server and turns its answers into reports and TSV.
 * Each command first has Find or FindShared settle the shares file, the tafel's key, the server
 * and the stored share, then talks to that server through a ServiceClient of its own. Sharing and
 * withdrawing also change the shares file, in an order meant to keep the file and the server in
 * step. Local failures are wrapped as ServiceErrors, so a caller handles one kind of error. The
 * formatters at the end work only on results already fetched.
 */
#include "share/sharing.h"

#include <utility>

#include "host/lines.h"
#include "match/match_report.h"

namespace kinfold {
namespace {

ServiceError FileError(const Error& error) {
  return {ServiceFailure::kOther, 0, error.Describe(), {}};
}

ServiceError Plain(std::string message) {
  return {ServiceFailure::kOther, 0, std::move(message), {}};
}

std::string Normalized(std::string server) {
  while (server.size() > 1 && server.back() == '/') server.pop_back();
  return server;
}

// The shares file, the tafel's key and its share, and the server to use.
struct Place {
  // Set in every Place that Find returns, so the commands use it without a test.
  std::optional<ShareFile> file;
  // Empty when the tafel has no path.
  std::string key;
  // At most one of share and elsewhere is set. Neither is when the shares file has no entry for
  // the tafel or the tafel has no path.
  std::optional<Share> share;      // on the server chosen
  std::optional<Share> elsewhere;  // on another server
  std::string server;
};

// Loads the shares file, looks the tafel up in it and picks the server. Without a path there is no
// key and no share, but a server is still found, so that an unsaved document can be matched.
ServiceResult<Place> Find(const SharingContext& context, const std::optional<std::string>& path) {
  Place place;
  std::string shares_path = context.shares_path;
  if (shares_path.empty()) {
    Result<std::string> found = SharesFilePath();
    if (!found) return FileError(found.error());
    shares_path = *found;
  }
  Result<ShareFile> file = ShareFile::Load(shares_path);
  if (!file) return FileError(file.error());
  place.file = std::move(*file);
  std::optional<Share> share;
  if (path) {
    Result<std::string> key = TafelKey(*path);
    if (!key) return FileError(key.error());
    place.key = *key;
    share = place.file->Find(place.key);
  }
  if (context.server) {
    place.server = *context.server;
  } else if (share) {
    place.server = share->server;
  } else if (std::optional<std::string> named = ReadSharingServer(context.settings_path)) {
    place.server = *named;
  } else {
    return Plain(
        "no server is set: give --server URL, or name it as Server=https://... in the "
        "[Sharing] section of " +
        context.settings_path);
  }
  // Tested after the choice, so an address out of the shares or settings file is held to the same
  // rule as one named for the command.
  if (!IsServerAddress(place.server)) {
    return Plain("not the address of a server (http://HOST or https://HOST): " + place.server);
  }
  place.server = Normalized(place.server);
  if (share && Normalized(share->server) == place.server) {
    place.share = share;
  } else {
    place.elsewhere = share;
  }
  return place;
}

// Find for the commands that need a share: on success place->share is set, and the callers
// dereference it without a test.
ServiceResult<Place> FindShared(const SharingContext& context, const std::string& path) {
  ServiceResult<Place> place = Find(context, path);
  if (!place) return place;
  if (!place->share) {
    std::string message = path + " is not shared on " + place->server;
    if (place->elsewhere) message += " (it is shared on " + place->elsewhere->server + ")";
    return Plain(message + "; tafel share shares it");
  }
  return place;
}

// Pads on the left: 7 in width 5 becomes four spaces and "7". A number wider than the column stays
// whole. The size test also keeps the unsigned subtraction from wrapping.
std::string RightAligned(int number, int width) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Replaces the lines when the server already has a share of the tafel, else uploads it and records
// the new id and secret. Once an upload has succeeded, each later failure withdraws it again
// before returning.
ServiceResult<ShareOutcome> ShareTafel(const SharingContext& context, const SharedTafel& tafel,
                                       std::optional<bool> hidden) {
  ServiceResult<Place> place = Find(context, tafel.path);
  if (!place) return place.error();
  if (!tafel.path) return Plain("a tafel is shared from its file: save it first");
  // The shares file keeps one share per tafel, so sharing here as well would overwrite the secret
  // needed to withdraw the tafel over there.
  if (place->elsewhere) {
    return Plain(*tafel.path + " is shared on " + place->elsewhere->server +
                 ": withdraw it there before sharing it on " + place->server);
  }
  ServiceClient client(place->server, *context.transport);
  ShareOutcome outcome;
  outcome.server = place->server;
  // Replacing keeps the id and secret, so the shares file needs no save on this branch.
  if (place->share) {
    ServiceResult<Uploaded> replaced =
        client.Replace(place->share->id, place->share->secret, tafel.bytes, hidden);
    if (!replaced) {
      ServiceError error = replaced.error();
      // Only the message changes; the entry stays in the shares file. WithdrawTafel accepts the
      // 404 and forgets the entry, after which this function finds no share and uploads.
      if (error.status == 404) {
        error.message = place->server + " no longer knows the share of " + *tafel.path + " (" +
                        place->share->id + "); tafel withdraw forgets it, and then it can be " +
                        "shared anew";
      }
      return error;
    }
    outcome.share = *place->share;
    outcome.replaced = true;
    outcome.uploaded = std::move(*replaced);
    return outcome;
  }
  // The secret exists only in the answer: the file that keeps it must be
  // writable before anything is uploaded.
  if (Status ready = place->file->Save(); !ready) return FileError(ready.error());
  ServiceResult<Uploaded> uploaded = client.Upload(tafel.bytes, hidden.value_or(false));
  if (!uploaded) return uploaded.error();
  // Copied before the next line moves the answer away.
  outcome.share = {place->server, uploaded->id, uploaded->secret};
  outcome.uploaded = std::move(*uploaded);
  // The key is refused only now, with the tafel already on the server, so the upload is taken
  // back. The result of that is dropped in favour of the message about the path.
  if (!place->file->Set(place->key, outcome.share)) {
    (void)client.Withdraw(outcome.share.id, outcome.share.secret);
    return Plain("a tafel whose path holds a line end cannot be shared: " + *tafel.path);
  }
  if (Status saved = place->file->Save(); !saved) {
    // A share whose secret is lost could never be withdrawn.
    (void)client.Withdraw(outcome.share.id, outcome.share.secret);
    return FileError(saved.error());
  }
  return outcome;
}

// Asks the server first and forgets the share afterwards, because the secret is needed for the
// request. On any failure but a 404 the entry stays, and the command can be repeated.
ServiceResult<WithdrawOutcome> WithdrawTafel(const SharingContext& context,
                                             const std::string& tafel_path) {
  ServiceResult<Place> place = FindShared(context, tafel_path);
  if (!place) return place.error();
  ServiceClient client(place->server, *context.transport);
  WithdrawOutcome outcome{place->server, place->share->id, false};
  ServiceResult<Done> done = client.Withdraw(place->share->id, place->share->secret);
  if (!done) {
    if (done.error().status != 404) return done.error();
    outcome.was_gone = true;
  }
  // Reached after a 404 too. If this save fails, the entry is still on disk, and a second run that
  // gets a 404 can remove it.
  place->file->Forget(place->key);
  if (Status saved = place->file->Save(); !saved) return FileError(saved.error());
  return outcome;
}

// Only a share on the chosen server counts: a tafel shared elsewhere has its bytes matched as
// unshared lines here. The shared flag tells the formatters which of the two lists was filled.
ServiceResult<ServerMatches> MatchOnServer(const SharingContext& context, const SharedTafel& tafel,
                                           int slack) {
  ServiceResult<Place> place = Find(context, tafel.path);
  if (!place) return place.error();
  ServiceClient client(place->server, *context.transport);
  ServerMatches matches;
  matches.server = place->server;
  if (place->share) {
    matches.shared = true;
    matches.id = place->share->id;
    ServiceResult<std::vector<TafelMatches>> found =
        client.Matches(place->share->id, place->share->secret, slack);
    if (!found) return found.error();
    matches.tafels = std::move(*found);
    return matches;
  }
  ServiceResult<std::vector<AnonymousMatch>> found = client.MatchUnshared(tafel.bytes, slack);
  if (!found) return found.error();
  matches.lines = std::move(*found);
  return matches;
}

ServiceResult<std::string> MatchOnServerTsv(const SharingContext& context, const SharedTafel& tafel,
                                            int slack) {
  ServiceResult<Place> place = Find(context, tafel.path);
  if (!place) return place.error();
  ServiceClient client(place->server, *context.transport);
  // The server's TSV is passed on as it came; only the unshared answer is formatted here.
  if (place->share) return client.MatchesTsv(place->share->id, place->share->secret, slack);
  ServiceResult<std::vector<AnonymousMatch>> found = client.MatchUnshared(tafel.bytes, slack);
  if (!found) return found.error();
  return FormatUnsharedTsv(*found);
}

ServiceResult<std::vector<ReceivedMessage>> ReadMessages(const SharingContext& context,
                                                         const std::string& tafel_path) {
  ServiceResult<Place> place = FindShared(context, tafel_path);
  if (!place) return place.error();
  ServiceClient client(place->server, *context.transport);
  return client.Messages(place->share->id, place->share->secret);
}

// Sends under the tafel's own share, so it must be shared on the chosen server.
ServiceResult<std::string> WriteMessage(const SharingContext& context,
                                        const std::string& tafel_path, const std::string& to,
                                        const std::string& text_utf8) {
  ServiceResult<Place> place = FindShared(context, tafel_path);
  if (!place) return place.error();
  ServiceClient client(place->server, *context.transport);
  return client.SendMessage(place->share->id, place->share->secret, to, text_utf8);
}

std::string FormatUnsharedReport(const std::string& server,
                                 const std::vector<AnonymousMatch>& lines) {
  constexpr std::size_t kLineColumn = 25;
  std::string out = EscapeControlBytes(server) + " (not shared: the lines of other tafels)\n";
  // The heading pieces are as wide as the row pieces below: " Mine " covers the 5 digits and a
  // space, "Theirs " the 7 spaces, "Kind  " 5 and a space, "Years     " 9 and a space. Change one
  // only together with the other.
  out += " Mine " + Column("", kLineColumn) + "Theirs " + Column("", kLineColumn + 1) +
         "Kind  Years     Tafels\n";
  int tafels = 0;
  for (const AnonymousMatch& m : lines) {
    tafels += m.researchers;
    // Text is escaped before Column sees it, so the width applies to what is printed.
    std::string row = RightAligned(m.mine.number, 5) + " " +
                      Column(EscapeControlBytes(m.mine.text), kLineColumn) + "       " +
                      Column(EscapeControlBytes(m.theirs), kLineColumn) + " " +
                      Column(MatchKindName(m.match.kind), 5) + " " +
                      Column(OverlapText(m.match), 9) + " " + RightAligned(m.researchers, 6);
    out += Trimmed(std::move(row)) + "\n";
    if (m.match.shared_places.empty()) continue;
    std::string places = "      Places:";
    for (const std::string& word : m.match.shared_places) places += " " + EscapeControlBytes(word);
    out += places + "\n";
  }
  out += "\n" + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
         " of other tafels found.\n";
  return out;
}

// Writes seven fields a row: id, my line, their line, kind, from, to, places. The id and their
// line stay empty, as an unshared match has neither.
std::string FormatUnsharedTsv(const std::vector<AnonymousMatch>& lines) {
  std::string out;
  for (const AnonymousMatch& m : lines) {
    out += "\t" + std::to_string(m.mine.number) + "\t\t";
    out += MatchKindName(m.match.kind);
    out += '\t';
    // Without an overlap the tab alone is written, leaving from and to empty, so places is still
    // the seventh field.
    if (m.match.overlap) {
      out += std::to_string(m.match.overlap->from) + '\t' + std::to_string(m.match.overlap->to);
    } else {
      out += '\t';
    }
    out += '\t';
    for (std::size_t i = 0; i < m.match.shared_places.size(); ++i) {
      if (i > 0) out += ' ';
      out += EscapeControlBytes(m.match.shared_places[i]);
    }
    out += '\n';
  }
  return out;
}

// Two tafels with 3 and 1 matches give "2 tafels with matches, 4 matches found."
std::string FormatServerSummary(const ServerMatches& matches) {
  std::size_t count = 0;
  for (const TafelMatches& tafel : matches.tafels) count += tafel.matches.size();
  return "On " + EscapeControlBytes(matches.server) + ": " + std::to_string(matches.tafels.size()) +
         (matches.tafels.size() == 1 ? " tafel" : " tafels") + " with matches, " +
         std::to_string(count) + (count == 1 ? " match" : " matches") + " found.\n";
}

// Goes by the shared flag, not by which list has entries: a shared tafel without matches gets just
// the summary, with zeros.
std::string FormatServerReport(const ServerMatches& matches) {
  if (!matches.shared) return FormatUnsharedReport(matches.server, matches.lines);
  std::string out;
  for (const TafelMatches& tafel : matches.tafels) out += FormatMatchReport(tafel) + "\n";
  return out + FormatServerSummary(matches);
}

}  // namespace kinfold
