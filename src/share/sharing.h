#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/data_sets.h"
#include "share/service_client.h"
#include "share/share_file.h"

namespace kinfold {

// What every sharing command needs: how requests travel, the server named
// for this one command (nothing: the share's own, else KINFOLD.INI's), and
// where the settings and the shares are.
struct SharingContext {
  HttpTransport* transport = nullptr;
  std::optional<std::string> server;
  std::string settings_path = std::string(kSettingsFileName);
  // Empty: SharesFilePath().
  std::string shares_path;
};

// The tafel a command is about: where it is (nothing for a document that
// has no name yet) and its bytes as the server is to read them.
struct SharedTafel {
  std::optional<std::string> path;
  std::string bytes;
};

struct ShareOutcome {
  std::string server;
  Share share;
  bool replaced = false;  // it was shared before, and its lines are replaced
  Uploaded uploaded;
};

// Uploads the tafel, or replaces its lines when it was shared before on the
// same server, and keeps its id and secret in the shares file. hidden: hide
// or show it; nothing shows a new share and leaves a replaced one as it was.
ServiceResult<ShareOutcome> ShareTafel(const SharingContext& context, const SharedTafel& tafel,
                                       std::optional<bool> hidden);

struct WithdrawOutcome {
  std::string server;
  std::string id;
  bool was_gone = false;  // the server no longer knew it; the share is forgotten all the same
};

// Withdraws the tafel from its server and forgets its share.
ServiceResult<WithdrawOutcome> WithdrawTafel(const SharingContext& context,
                                             const std::string& tafel_path);

struct ServerMatches {
  std::string server;
  bool shared = false;
  std::string id;                     // of my share, when shared
  std::vector<TafelMatches> tafels;   // when shared: by the other tafels' ids
  std::vector<AnonymousMatch> lines;  // when not: the lines of others, no ids
};

// The matches of the tafel on the server: of its share when it is shared
// there, else of its lines, which the server does not keep.
ServiceResult<ServerMatches> MatchOnServer(const SharingContext& context, const SharedTafel& tafel,
                                           int slack);
// The same as `tafel match --tsv` lines (the other tafel's id first; for a
// tafel that is not shared, an empty id and their line number).
ServiceResult<std::string> MatchOnServerTsv(const SharingContext& context, const SharedTafel& tafel,
                                            int slack);

// The messages the shared tafel received, oldest first.
ServiceResult<std::vector<ReceivedMessage>> ReadMessages(const SharingContext& context,
                                                         const std::string& tafel_path);
// Sends text (UTF-8) from the shared tafel to the other tafel `to`.
ServiceResult<std::string> WriteMessage(const SharingContext& context,
                                        const std::string& tafel_path, const std::string& to,
                                        const std::string& text_utf8);

// The report of a match of lines that are not shared: one row per line of
// theirs, with the number of tafels that hold it, then a summary.
std::string FormatUnsharedReport(const std::string& server,
                                 const std::vector<AnonymousMatch>& lines);
std::string FormatUnsharedTsv(const std::vector<AnonymousMatch>& lines);
// "On https://s: 4 tafels with matches, 9 matches found."
std::string FormatServerSummary(const ServerMatches& matches);
// The whole report of a match on the server, as `tafel match` prints it.
std::string FormatServerReport(const ServerMatches& matches);

}  // namespace kinfold
