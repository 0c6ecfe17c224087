/*
 * Speaks a JSON-over-HTTP API through the given HttpTransport and turns every answer into a typed
 * value or a ServiceError. A public method builds its request, hands it to Call with the statuses
 * it accepts, then picks the body apart with the small field readers; a missing required piece
 * becomes BadAnswer. Matches goes further: it gathers numbered lines from all pages and lets
 * MatchRemoteLines run the local matcher over them again. The client holds only the server address
 * and the transport, so calls do not depend on each other, but most need the id and secret that
 * Upload returned.
 */
#include "share/service_client.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/cp437.h"
#include "host/lines.h"

namespace kinfold {
namespace {

using Json = nlohmann::json;

// Pages of matches read at most: a server that always says there is one more
// cannot keep the client reading.
constexpr int kMostPages = 100000;

std::string WithoutTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A path segment of the address: an id from a file or a server can add no
// segment or query of its own.
std::string Escaped(std::string_view segment) {
  // Upper-case hex digits, indexed by one half of a byte at a time: "/" is 0x2F, so it takes
  // entries 2 and 15 and comes out as "%2F".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned, since a negative char from 0x80 up would give an index outside
  // kHex after the shift.
  for (unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // "." and ".." would climb the path.
  if (out == "." || out == "..") return out == "." ? "%2E" : "%2E%2E";
  return out;
}

// Parsing runs with exceptions turned off: malformed text gives a discarded value, which becomes
// nothing here, so a bad body ends as an error result and not as a throw.
std::optional<Json> ParseJson(std::string_view body) {
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// A value that is not an object, a missing key and a value of another type all give nothing, so
// callers can pass any JSON value without checking it first.
std::optional<std::string> StringField(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The number is read as 64 bits and then checked against int: 3000000000 gives nothing instead of
// a wrapped value. A number written as 2.0 is a floating one to the parser and gives nothing too.
std::optional<int> IntField(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  const std::int64_t value = found->get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Absent, null or not a boolean all count as false; callers cannot tell these from a false that
// was sent.
bool BoolField(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// A year field: a number, or null (nothing) when there is no overlap.
bool YearField(const Json& object, const char* key, std::optional<int>& year) {
  // The return value says whether the field is well formed, not whether there is a year: a missing
  // or null field returns true with year empty, while "1850" as a string returns false.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    year.reset();
    return true;
  }
  year = IntField(object, key);
  return year.has_value();
}

// The pointer leads into the given object and is good only while that object lives. Null means
// there is no such array; an empty array gives a pointer, so callers can tell "no matches" from a
// malformed answer.
const Json* ArrayField(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return nullptr;
  return &*found;
}

std::vector<ServiceFinding> Findings(const Json& object, const char* key) {
  std::vector<ServiceFinding> findings;
  const Json* list = ArrayField(object, key);
  if (list == nullptr) return findings;
  for (const Json& item : *list) {
    ServiceFinding finding;
    finding.line = IntField(item, "line").value_or(0);
    finding.rule = StringField(item, "rule").value_or("");
    finding.message = StringField(item, "message").value_or("");
    findings.push_back(std::move(finding));
  }
  return findings;
}

// The parts of a match that the local matcher gives too. The gap of a slack
// match is told by the lines' own years.
bool ReadLineMatch(const Json& item, const std::string& mine, const std::string& theirs,
                   LineMatch& match) {
  // False means the answer is malformed, and match may then be partly filled; the caller drops it.
  // An absent kind compares unequal to both words and so ends in the refusal as well.
  const std::optional<std::string> kind = StringField(item, "kind");
  if (kind == "same") {
    match.kind = MatchKind::kSame;
  } else if (kind == "sound") {
    match.kind = MatchKind::kSound;
  } else {
    return false;
  }
  std::optional<int> from, to;
  if (!YearField(item, "from", from) || !YearField(item, "to", to)) return false;
  // An overlap has both ends or none. This check is what allows *to to be read below when only
  // from is tested.
  if (from.has_value() != to.has_value()) return false;
  if (from) match.overlap = LineYears{*from, *to};
  const std::optional<MatchedLineFields> a = ParseDataLine(mine);
  const std::optional<MatchedLineFields> b = ParseDataLine(theirs);
  // A gap needs an overlap from the server and a year range on both lines, and then that the two
  // ranges do not touch: 1800 to 1810 against 1815 to 1820 is a gap because 1810 < 1815, while
  // 1800 to 1815 against 1815 to 1820 is not.
  match.gap = match.overlap && a && b && a->range && b->range &&
              (a->range->to < b->range->from || b->range->to < a->range->from);
  // The list of places may be missing, but once it is there each entry must be a string.
  if (const Json* places = ArrayField(item, "places")) {
    for (const Json& place : *places) {
      if (!place.is_string()) return false;
      match.shared_places.push_back(Utf8ToCp437Lenient(place.get<std::string>()));
    }
  }
  return true;
}

// Reads item[key], an object with the text under "line" and the count under "number". With
// with_number false the number is not looked at and stays as it was. Only the lower bound is
// checked here; MatchRemoteLines checks the upper one before it sizes anything by the number.
bool ReadNumberedLine(const Json& item, const char* key, bool with_number, RemoteLine& line) {
  if (!item.is_object()) return false;
  const auto found = item.find(key);
  if (found == item.end()) return false;
  const std::optional<std::string> text = StringField(*found, "line");
  if (!text) return false;
  line.text = Utf8ToCp437Lenient(*text);
  if (!with_number) return true;
  const std::optional<int> number = IntField(*found, "number");
  if (!number || *number < 1) return false;
  line.number = *number;
  return true;
}

// Used by Call only when the body carries no "error" text of the server's own.
std::string StatusWords(int status) {
  switch (status) {
    case 400:
      return "the request was not understood";
    case 401:
    case 403:
      return "not allowed";
    case 404:
      return "not found (the tafel was withdrawn, or its secret is wrong)";
    case 413:
      return "the tafel is too large";
    case 429:
      return "too many requests";
    case 503:
      return "the service is not available";
    default:
      return "HTTP status " + std::to_string(status);
  }
}

// Every field of each TSV line with its control bytes shown, so nothing a
// server sends acts on the terminal.
std::string CleanTsv(std::string_view body) {
  std::string out;
  for (std::string_view line : SplitLines(body)) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      // For the last field tab is npos, and the huge count that gives is cut by substr to the rest
      // of the line. Tabs are added back outside the escaping so that the columns, empty ones too,
      // stay where they were.
      out += EscapeControlBytes(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      out += '\t';
      start = tab + 1;
    }
    out += '\n';
  }
  return out;
}

// The highest line number of a tafel a server may name: a larger one would
// only make the lines laid out for the matcher take memory for nothing.
constexpr int kMostLineNumber = 2'000'000;

}  // namespace

// Rebuilds just enough of each tafel for the matcher to work on: named lines stand at their own
// numbers and the gaps between them are empty, so the numbers in the result are the real ones.
std::optional<std::vector<TafelMatches>> MatchRemoteLines(const std::vector<RemoteLine>& mine,
                                                          const std::vector<RemoteTafel>& tafels,
                                                          int slack) {
  // My lines at their numbers, the others empty, as the matcher numbers a
  // tafel's lines.
  int most = 0;
  for (const RemoteLine& line : mine) {
    if (line.number < 1 || line.number > kMostLineNumber) return std::nullopt;
    most = std::max(most, line.number);
  }
  std::vector<std::string_view> my_lines(static_cast<std::size_t>(most));
  // The entries are views into the texts of mine, which therefore has to stay unchanged while the
  // matcher is in use. A number given more than once keeps the last text.
  for (const RemoteLine& line : mine) my_lines[line.number - 1] = line.text;
  const Matcher matcher(my_lines, slack);

  std::vector<TafelMatches> found;
  for (const RemoteTafel& tafel : tafels) {
    int last = 0;
    for (const RemoteLine& line : tafel.theirs) {
      if (line.number < 1 || line.number > kMostLineNumber) return std::nullopt;
      last = std::max(last, line.number);
    }
    // Pointers spare a copy of each text; null marks a number the server did not name.
    std::vector<const std::string*> at(static_cast<std::size_t>(last), nullptr);
    for (const RemoteLine& line : tafel.theirs) at[line.number - 1] = &line.text;
    std::string text;
    // Each slot adds exactly one line end, named or not, which keeps the count right: text A at 2
    // and B at 5 become "\nA\n\n\nB\n".
    for (const std::string* line : at) {
      // A line end inside a line would move every line after it.
      if (line != nullptr && line->find_first_of("\r\n") == std::string::npos) text += *line;
      text += '\n';
    }
    TafelMatches matches = matcher.MatchText(text, tafel.id);
    // The local matcher decides: a tafel the server listed is left out when the matcher finds
    // nothing in it.
    if (matches.matches.empty()) continue;
    matches.header_lines.clear();
    if (!tafel.name.empty()) matches.header_lines.push_back("N " + tafel.name);
    found.push_back(std::move(matches));
  }
  // The path is the tafel id here. The stable sort keeps entries with equal ids in the order the
  // server sent them.
  std::stable_sort(found.begin(), found.end(),
                   [](const TafelMatches& a, const TafelMatches& b) { return a.path < b.path; });
  return found;
}

// Accepts the scheme in any letter case and asks for at least one character of host after it.
bool IsServerAddress(std::string_view text) {
  std::string_view rest;
  const std::string lower = AsciiUpper(text);
  if (lower.starts_with("HTTP://")) {
    rest = text.substr(7);
  } else if (lower.starts_with("HTTPS://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || rest[0] == '/') return false;
  // Paths are appended to this text, so a "?" or "#" in it would turn "/api/..." into part of a
  // query or fragment. Blanks and control bytes are refused as well, while bytes from 0x80 up pass
  // because the comparison is unsigned.
  return std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\x7f' || c == '?' || c == '#';
  });
}

std::string DescribeFinding(const ServiceFinding& finding) {
  std::string text = "line " + std::to_string(finding.line) + ": ";
  if (!finding.rule.empty()) text += finding.rule + ": ";
  return text + finding.message;
}

// Tries the whole text first; only when that fails is it walked character by character, so one bad
// character costs a "?" and not the rest of the text.
std::string Utf8ToCp437Lenient(std::string_view text) {
  if (std::optional<std::string> exact = Utf8ToCp437(text)) return *exact;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte tell the length: 0xE2 >> 4 is 14, so three bytes. A
    // continuation byte such as 0xA9 fits no case and gets 0.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    // A byte that cannot begin a character, or a character cut off by the end of the text, costs
    // one "?" and one byte. The length test also keeps the substr below from coming out short.
    if (length == 0 || i + length > text.size()) {
      out += '?';
      ++i;
      continue;
    }
    const std::optional<std::string> one = Utf8ToCp437(text.substr(i, length));
    if (one) {
      out += *one;
      i += length;
    } else {
      // The lead byte and the continuation bytes after it are passed over together, so a
      // three-byte character without a counterpart becomes one "?" and not three. A plain byte
      // that follows is kept.
      out += '?';
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

ServiceClient::ServiceClient(std::string server, HttpTransport& transport)
    : server_(WithoutTrailingSlashes(std::move(server))), transport_(transport) {}

std::string ServiceClient::Url(std::string_view path) const { return server_ + std::string(path); }

// Sends one request and returns the response only when its status is in wanted. Anything else
// becomes a ServiceError, so callers deal with the body of an expected answer alone.
ServiceResult<HttpResponse> ServiceClient::Call(HttpRequest request,
                                                std::initializer_list<int> wanted) {
  HttpResponse response;
  TransportError failed;
  // Without an answer there is no status to report, so these errors carry 0.
  if (!transport_.Send(request, response, failed)) {
    switch (failed.failure) {
      case TransportFailure::kUnreachable:
        return ServiceError{ServiceFailure::kUnreachable, 0,
                            "cannot reach " + server_ + ": " + failed.message};
      case TransportFailure::kTimedOut:
        return ServiceError{ServiceFailure::kTimedOut, 0,
                            server_ + " did not answer in time: " + failed.message};
      case TransportFailure::kStopped:
        return ServiceError{ServiceFailure::kStopped, 0, "stopped before " + server_ + " answered"};
      default:
        return ServiceError{ServiceFailure::kOther, 0, server_ + ": " + failed.message};
    }
  }
  if (std::find(wanted.begin(), wanted.end(), response.status) != wanted.end()) return response;
  const std::optional<Json> json = ParseJson(response.body);
  const std::optional<std::string> said = json ? StringField(*json, "error") : std::nullopt;
  ServiceError error{ServiceFailure::kStatus, response.status,
                     server_ + " answered " + std::to_string(response.status) + ": " +
                         (said ? *said : StatusWords(response.status))};
  if (response.status == 429 && !response.retry_after.empty()) {
    error.message += "; try again in " + response.retry_after + " seconds";
  }
  // A 422 counts as a refusal only when its body is JSON, for that is where the reasons are;
  // otherwise it stays a kStatus error.
  if (response.status == 422 && json) {
    error.failure = ServiceFailure::kRefused;
    error.message = said ? *said : "the tafel was refused";
    error.reasons = Findings(*json, "reasons");
  } else if (response.status >= 200 && response.status < 300) {
    error.failure = ServiceFailure::kBadAnswer;
  }
  return error;
}

namespace {

ServiceError BadAnswer(const std::string& server, int status) {
  return {ServiceFailure::kBadAnswer, status,
          "the answer of " + server + " is not one of the matching service"};
}

}  // namespace

// Sends no secret, since the answer is what brings it.
ServiceResult<Uploaded> ServiceClient::Upload(std::string_view tafel, bool hidden) {
  HttpRequest request{"POST", Url(hidden ? "/api/tafels?hidden=1" : "/api/tafels"),
                      "application/octet-stream", std::string(tafel), ""};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {201});
  if (!answer) return answer.error();
  const std::optional<Json> json = ParseJson(answer->body);
  Uploaded uploaded;
  const std::optional<std::string> id = json ? StringField(*json, "id") : std::nullopt;
  const std::optional<std::string> secret = json ? StringField(*json, "secret") : std::nullopt;
  // Replace, Withdraw and the other calls on a shared tafel need both id and secret, so an answer
  // lacking either is an error. Passing this check also proves that json holds a value for the
  // lines below.
  if (!id || id->empty() || !secret || secret->empty()) return BadAnswer(server_, answer->status);
  uploaded.id = *id;
  uploaded.secret = *secret;
  uploaded.lines = IntField(*json, "lines").value_or(0);
  uploaded.hidden = BoolField(*json, "hidden");
  uploaded.warnings = Findings(*json, "warnings");
  return uploaded;
}

// An empty hidden sends no query at all, which is how "leave it as it was" reaches the server. The
// secret in the result stays empty; the caller goes on using the one it passed in.
ServiceResult<Uploaded> ServiceClient::Replace(const std::string& id, const std::string& secret,
                                               std::string_view tafel, std::optional<bool> hidden) {
  std::string path = "/api/tafels/" + Escaped(id);
  if (hidden) path += *hidden ? "?hidden=1" : "?hidden=0";
  HttpRequest request{"PUT", Url(path), "application/octet-stream", std::string(tafel), secret};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200});
  if (!answer) return answer.error();
  const std::optional<Json> json = ParseJson(answer->body);
  if (!json || !json->is_object()) return BadAnswer(server_, answer->status);
  Uploaded uploaded;
  // The answer has to be an object, but its fields may be missing: the id then falls back to the
  // one given.
  uploaded.id = StringField(*json, "id").value_or(id);
  uploaded.lines = IntField(*json, "lines").value_or(0);
  uploaded.hidden = BoolField(*json, "hidden");
  uploaded.warnings = Findings(*json, "warnings");
  return uploaded;
}

// The body is not read, so a 204 without one is as good as a 200.
ServiceResult<Done> ServiceClient::Withdraw(const std::string& id, const std::string& secret) {
  HttpRequest request{"DELETE", Url("/api/tafels/" + Escaped(id)), "", "", secret};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200, 204});
  if (!answer) return answer.error();
  return Done{};
}

// Takes only ids, names, numbers and texts from the server. What kind of match each one is comes
// from the local matcher, which gets the same slack as the server. An error on any page gives up
// the pages read before it.
ServiceResult<std::vector<TafelMatches>> ServiceClient::Matches(const std::string& id,
                                                                const std::string& secret,
                                                                int slack) {
  std::vector<RemoteLine> mine;
  std::vector<RemoteTafel> others;
  // Starting pages at 1 makes sure the first page is asked for; each answer then sets the count
  // anew. If the first says 3, pages 2 and 3 follow; an answer without a count sets it to 1 and
  // ends the loop.
  for (int page = 1, pages = 1; page <= pages && page <= kMostPages; ++page) {
    HttpRequest request{"GET",
                        Url("/api/tafels/" + Escaped(id) + "/matches?slack=" +
                            std::to_string(slack) + "&page=" + std::to_string(page)),
                        "", "", secret};
    ServiceResult<HttpResponse> answer = Call(std::move(request), {200});
    if (!answer) return answer.error();
    const std::optional<Json> json = ParseJson(answer->body);
    const Json* results = json ? ArrayField(*json, "results") : nullptr;
    if (results == nullptr) return BadAnswer(server_, answer->status);
    pages = IntField(*json, "pages").value_or(1);
    for (const Json& result : *results) {
      RemoteTafel tafel;
      const std::optional<std::string> other = StringField(result, "id");
      const Json* matches = ArrayField(result, "matches");
      if (!other || other->empty() || matches == nullptr) {
        return BadAnswer(server_, answer->status);
      }
      tafel.id = *other;
      tafel.name = Utf8ToCp437Lenient(StringField(result, "name").value_or(""));
      for (const Json& item : *matches) {
        RemoteLine my_line, their_line;
        if (!ReadNumberedLine(item, "mine", true, my_line) ||
            !ReadNumberedLine(item, "theirs", true, their_line)) {
          return BadAnswer(server_, answer->status);
        }
        // Lines of mine from all tafels go into one list, where a line that meets several tafels
        // appears several times; MatchRemoteLines puts them all in the same slot.
        mine.push_back(std::move(my_line));
        tafel.theirs.push_back(std::move(their_line));
      }
      others.push_back(std::move(tafel));
    }
  }
  std::optional<std::vector<TafelMatches>> tafels = MatchRemoteLines(mine, others, slack);
  // The answers are gone by now, but each page that got this far had status 200.
  if (!tafels) return BadAnswer(server_, 200);
  return std::move(*tafels);
}

ServiceResult<std::string> ServiceClient::MatchesTsv(const std::string& id,
                                                     const std::string& secret, int slack) {
  HttpRequest request{
      "GET", Url("/api/tafels/" + Escaped(id) + "/matches.tsv?slack=" + std::to_string(slack)), "",
      "", secret};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200});
  if (!answer) return answer.error();
  // Only the beginning is compared, in any letter case, so a parameter such as "; charset=utf-8"
  // after the type does no harm.
  if (!AsciiUpper(answer->content_type).starts_with("TEXT/TAB-SEPARATED-VALUES")) {
    return BadAnswer(server_, answer->status);
  }
  return CleanTsv(answer->body);
}

// The tafel has no id on the server, so no secret is sent. Unlike Matches, this takes the kind,
// years and places from the answer.
ServiceResult<std::vector<AnonymousMatch>> ServiceClient::MatchUnshared(std::string_view tafel,
                                                                        int slack) {
  HttpRequest request{"POST", Url("/api/match?slack=" + std::to_string(slack)),
                      "application/octet-stream", std::string(tafel), ""};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200});
  if (!answer) return answer.error();
  const std::optional<Json> json = ParseJson(answer->body);
  const Json* matches = json ? ArrayField(*json, "matches") : nullptr;
  if (matches == nullptr) return BadAnswer(server_, answer->status);
  std::vector<AnonymousMatch> found;
  for (const Json& item : *matches) {
    AnonymousMatch m;
    RemoteLine theirs;
    // The order counts: ReadLineMatch works out the gap from the two texts that the calls before
    // it have read. Their line comes without a number, hence the false.
    if (!ReadNumberedLine(item, "mine", true, m.mine) ||
        !ReadNumberedLine(item, "theirs", false, theirs) ||
        !ReadLineMatch(item, m.mine.text, theirs.text, m.match)) {
      return BadAnswer(server_, answer->status);
    }
    m.theirs = std::move(theirs.text);
    // The line is held by somebody, so a missing count is taken as 1.
    m.researchers = IntField(item, "researchers").value_or(1);
    found.push_back(std::move(m));
  }
  return found;
}

ServiceResult<std::string> ServiceClient::SendMessage(const std::string& id,
                                                      const std::string& secret,
                                                      const std::string& to,
                                                      const std::string& text_utf8) {
  const Json body = {{"to", to}, {"text", text_utf8}};
  // With the replace handler, bytes that are not valid UTF-8 are sent as U+FFFD; by default dump
  // would throw on them.
  HttpRequest request{"POST", Url("/api/tafels/" + Escaped(id) + "/messages"), "application/json",
                      body.dump(-1, ' ', false, Json::error_handler_t::replace), secret};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200, 201});
  if (!answer) return answer.error();
  const std::optional<Json> json = ParseJson(answer->body);
  // The status already says that the message was accepted, so an answer without an id gives an
  // empty string and not an error.
  return json ? StringField(*json, "id").value_or("") : std::string();
}

ServiceResult<std::vector<ReceivedMessage>> ServiceClient::Messages(const std::string& id,
                                                                    const std::string& secret) {
  HttpRequest request{"GET", Url("/api/tafels/" + Escaped(id) + "/messages"), "", "", secret};
  ServiceResult<HttpResponse> answer = Call(std::move(request), {200});
  if (!answer) return answer.error();
  const std::optional<Json> json = ParseJson(answer->body);
  const Json* list = json ? ArrayField(*json, "messages") : nullptr;
  if (list == nullptr) return BadAnswer(server_, answer->status);
  std::vector<ReceivedMessage> messages;
  for (const Json& item : *list) {
    ReceivedMessage m;
    const std::optional<std::string> from = StringField(item, "from");
    const std::optional<std::string> text = StringField(item, "text");
    // A message needs a sender and a text, and one without them fails the whole call. The id, name
    // and time may be missing and are then empty.
    if (!from || !text) return BadAnswer(server_, answer->status);
    m.id = StringField(item, "id").value_or("");
    m.from = *from;
    m.name = Utf8ToCp437Lenient(StringField(item, "name").value_or(""));
    m.text = *text;
    m.sent = StringField(item, "sent").value_or("");
    messages.push_back(std::move(m));
  }
  return messages;
}

}  // namespace kinfold
