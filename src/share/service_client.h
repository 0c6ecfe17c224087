#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "match/matcher.h"
#include "share/http_transport.h"

namespace kinfold {

// A remark of the server on one line of an uploaded tafel (line 0 is the
// file as a whole).
struct ServiceFinding {
  int line = 0;
  std::string rule;
  std::string message;
};

enum class ServiceFailure {
  kUnreachable,
  kTimedOut,
  kStopped,
  kRefused,    // 422: the tafel was refused, for the reasons given
  kStatus,     // any other answer that is not a success
  kBadAnswer,  // an answer that is not what the API promises
  kOther,
};

// Why a call of the service failed, in words for the user. The message names
// the server, never the secret.
struct ServiceError {
  ServiceError() = default;
  ServiceError(ServiceFailure f, int s, std::string m, std::vector<ServiceFinding> r = {})
      : failure(f), status(s), message(std::move(m)), reasons(std::move(r)) {}

  ServiceFailure failure = ServiceFailure::kOther;
  int status = 0;  // the HTTP status, when there was an answer
  std::string message;
  std::vector<ServiceFinding> reasons;  // of a refusal
};

template <typename T>
class [[nodiscard]] ServiceResult {
 public:
  ServiceResult(T value) : state_(std::move(value)) {}             // NOLINT(runtime/explicit)
  ServiceResult(ServiceError error) : state_(std::move(error)) {}  // NOLINT(runtime/explicit)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const ServiceError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, ServiceError> state_;
};

struct Done {};

// What the server answered to an upload or a replacement.
struct Uploaded {
  std::string id;
  std::string secret;  // only from an upload
  int lines = 0;
  bool hidden = false;
  std::vector<ServiceFinding> warnings;
};

// A line of a tafel as the server tells it: its number from 1 and its text.
struct RemoteLine {
  int number = 0;
  std::string text;
};

// The lines of one other tafel that meet mine, as the server tells them.
struct RemoteTafel {
  std::string id;
  std::string name;  // the text of its N line after "N "
  std::vector<RemoteLine> theirs;
};

// The matches between my lines and each other tafel's lines, found by the
// matcher as `tafel match` finds them: the server names the lines, the rules
// that make them a match are the program's own. One TafelMatches per tafel
// with matches, its id as the path and "N " + its name as its one header
// line, in byte order of the ids. A line number past the largest a tafel may
// have is refused (nothing).
std::optional<std::vector<TafelMatches>> MatchRemoteLines(const std::vector<RemoteLine>& mine,
                                                          const std::vector<RemoteTafel>& tafels,
                                                          int slack);

// A line of other tafels that meets one of mine, from a match that stores
// nothing: no ids, names or line numbers of theirs.
struct AnonymousMatch {
  RemoteLine mine;
  std::string theirs;
  LineMatch match;
  int researchers = 0;  // how many tafels hold that line
};

struct ReceivedMessage {
  std::string id;
  std::string from;  // the sender's tafel id
  std::string name;  // the sender's N line text, code page 437
  std::string text;  // as sent, UTF-8
  std::string sent;  // "2026-12-25T21:00:00Z"
};

// The calls of the matching service's API on one server. Tafel texts go up
// as their bytes and come back as code page 437; a message's text is UTF-8.
class ServiceClient {
 public:
  // server: "https://host[:port][/prefix]", the part before "/api".
  ServiceClient(std::string server, HttpTransport& transport);

  ServiceResult<Uploaded> Upload(std::string_view tafel, bool hidden);
  // hidden: set or clear it, or leave it as it was.
  ServiceResult<Uploaded> Replace(const std::string& id, const std::string& secret,
                                  std::string_view tafel, std::optional<bool> hidden);
  ServiceResult<Done> Withdraw(const std::string& id, const std::string& secret);
  // The matches of a shared tafel, every page, one TafelMatches per other
  // tafel: its id as the path and "N " + its name as its one header line,
  // in byte order of the ids, each in the matcher's order.
  ServiceResult<std::vector<TafelMatches>> Matches(const std::string& id, const std::string& secret,
                                                   int slack);
  // The same as `tafel match --tsv` lines, the other tafel's id first.
  ServiceResult<std::string> MatchesTsv(const std::string& id, const std::string& secret,
                                        int slack);
  // The matches of a tafel that is not shared; the server keeps nothing.
  ServiceResult<std::vector<AnonymousMatch>> MatchUnshared(std::string_view tafel, int slack);
  ServiceResult<std::string> SendMessage(const std::string& id, const std::string& secret,
                                         const std::string& to, const std::string& text_utf8);
  ServiceResult<std::vector<ReceivedMessage>> Messages(const std::string& id,
                                                       const std::string& secret);

  const std::string& server() const { return server_; }

 private:
  ServiceResult<HttpResponse> Call(HttpRequest request, std::initializer_list<int> wanted);
  std::string Url(std::string_view path) const;

  std::string server_;
  HttpTransport& transport_;
};

// Whether a text can be a server's address: "http://" or "https://" and a
// host.
bool IsServerAddress(std::string_view text);

// "line 12: length: the line is longer than 79 characters"
std::string DescribeFinding(const ServiceFinding& finding);

// UTF-8 text as bytes of code page 437, a character it lacks (or a byte that
// is not UTF-8) as "?".
std::string Utf8ToCp437Lenient(std::string_view text);

}  // namespace kinfold
