#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinfold {

// A request as the handlers see it, whatever carried it: the server loop
// fills one from the socket, the tests build them by hand.
struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: the path and the query
  // Header names in lower case, values as sent, in the order they came.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string client;  // the peer's address, the key of the per-client limits

  // The target up to its "?".
  std::string_view Path() const;
  // The value of a query parameter, percent-decoded ("+" is a blank); the
  // first of several. Nothing when it is absent or badly encoded.
  std::optional<std::string> Query(std::string_view name) const;
  // The first header of that name (lower case).
  std::optional<std::string> Header(std::string_view lower_name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;  // empty for a body-less answer
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the content type

  // A body too large to hold, made piece by piece while it is sent (then
  // `body` is ignored). The server calls it on a worker thread, one call at
  // a time, with `piece` empty; it appends the next piece and returns true
  // while more may follow, false with the last one (which may be empty).
  // The server asks for the next piece only while few are waiting to be
  // sent, so a slow reader holds back the producer, not the memory.
  // The first piece is asked for before anything is sent: if that call
  // throws, the client gets the error's status (503 when the database does
  // not answer, else 500). A later throw ends the connection without the
  // body's end, so the client cannot take the part for the whole.
  // Sent with chunked transfer encoding (to an HTTP/1.0 client: until the
  // connection closes).
  using Producer = std::function<bool(std::string& piece)>;
  Producer producer;
};

// "%41+b" as "A b"; nothing for a bad escape.
std::optional<std::string> PercentDecode(std::string_view text);

// The reason phrase of a status ("Not Found").
std::string_view StatusReason(int status);

}  // namespace kinfold
