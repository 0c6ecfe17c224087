// The JSON API: plain functions of a request and the service.
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "host/cp437.h"
#include "host/lines.h"
#include "match/match_report.h"
#include "service/pages.h"
#include "service/secrets.h"
#include "service/service.h"
#include "service/tafel_admission.h"
#include "service/tafel_matching.h"

namespace kinfold {
namespace {

using nlohmann::json;

// 2,000 characters of four UTF-8 bytes each are 8,000 bytes, so the longest message sent unescaped
// fits with room for the JSON around it.
constexpr std::size_t kMessageBodyLimit = 16 * 1024;
// For paths outside /api/. Percent-encoding turns one byte into three, so a tafel of full size
// still fits in a form encoded that way.
constexpr std::size_t kPageBodyLimit = 4 * kMaxTafelBytes;
// Counted in code points by CodePoints, not in bytes.
constexpr std::size_t kMaxMessageCharacters = 2000;
// The offsets in SummaryPageAnswer and GetMatches and the page count in PageWriter all rest on
// this one value; they must keep agreeing.
constexpr int kResearchersPerPage = 20;
// The TSV export is sent in pieces of about this size.
constexpr std::size_t kTsvPieceBytes = 64 << 10;
// Two tafels may write to each other when they match with no slack (or
// when the other one wrote first).
constexpr int kMessageSlack = 0;

// Writes compact JSON. Bytes that are not UTF-8 become the replacement character; the library's
// default handler would throw on them.
std::string Dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The line end after the JSON is part of the body; PageWriter::Finish adds the same one.
HttpResponse Json(int status, const json& value) {
  HttpResponse r;
  r.status = status;
  r.content_type = "application/json";
  r.body = Dump(value) + "\n";
  return r;
}

HttpResponse NoContent() {
  HttpResponse r;
  r.status = 204;
  return r;
}

// retry_after goes out as a plain number, which HTTP reads as seconds.
HttpResponse TooMany(int retry_after, std::string_view message) {
  HttpResponse r = JsonError(429, message);
  r.headers.emplace_back("Retry-After", std::to_string(retry_after));
  return r;
}

// HTTP asks a 405 answer to list the methods that do work, hence the Allow header.
HttpResponse MethodNotAllowed(std::string_view allow) {
  HttpResponse r = JsonError(405, "that method is not allowed here");
  r.headers.emplace_back("Allow", std::string(allow));
  return r;
}

json FindingsJson(const std::vector<AdmissionFinding>& findings) {
  json list = json::array();
  for (const AdmissionFinding& f : findings) {
    list.push_back({{"line", f.line}, {"rule", f.rule}, {"message", f.message}});
  }
  return list;
}

// Only the reasons are sent here; warnings go out with an accepted tafel.
HttpResponse Refused(const Admission& admission) {
  return Json(422,
              {{"error", "the tafel was refused"}, {"reasons", FindingsJson(admission.reasons)}});
}

// Splits at each slash after the first character: "/api/tafels/x" gives "api", "tafels", "x". A
// slash at the end gives a last, empty segment, and an empty path gives no segments. The views
// point into path's bytes, which must outlive them.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 1;
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    out.push_back(path.substr(at, slash == std::string_view::npos ? slash : slash - at));
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return out;
}

// A query parameter of 0-9999, default when absent; nothing when bad.
std::optional<int> NumberParam(const HttpRequest& request, std::string_view name, int fallback,
                               int low) {
  const std::optional<std::string> text = request.Query(name);
  // The fallback is returned without a test against low, so a caller must pass one that is in
  // range.
  if (!text) return fallback;
  const std::optional<std::uint64_t> value = DigitsValue(*text, 4);
  if (!value || static_cast<int>(*value) < low) return std::nullopt;
  return static_cast<int>(*value);
}

// Nothing means a value that is neither yes nor no, which callers answer with 400. The fallback
// differs by caller: false for a new tafel, the stored setting for a replaced one.
std::optional<bool> HiddenParam(const HttpRequest& request, bool fallback) {
  const std::optional<std::string> text = request.Query("hidden");
  if (!text) return fallback;
  if (*text == "1" || *text == "true") return true;
  if (*text == "0" || *text == "false") return false;
  return std::nullopt;
}

bool TafelContentType(const HttpRequest& request) {
  const std::optional<std::string> type = request.Header("content-type");
  if (!type) return true;
  // Parameters are cut off and case is evened out: "text/plain; charset=utf-8" is compared as
  // "TEXT/PLAIN". Without a semicolon, find gives npos and substr keeps the whole value.
  const std::string base = AsciiUpper(type->substr(0, type->find(';')));
  const std::string trimmed = StripTrailingBlanks(TrimLeadingBlanks(base));
  return trimmed == "TEXT/PLAIN" || trimmed == "APPLICATION/OCTET-STREAM" || trimmed.empty();
}

// A missing header passes, as in TafelContentType, but an empty one does not.
bool JsonContentType(const HttpRequest& request) {
  const std::optional<std::string> type = request.Header("content-type");
  if (!type) return true;
  const std::string base = AsciiUpper(type->substr(0, type->find(';')));
  return StripTrailingBlanks(TrimLeadingBlanks(base)) == "APPLICATION/JSON";
}

// Formats seconds since 1970 as UTC, so 0 gives "1970-01-01T00:00:00Z". gmtime_r fills the local
// tm rather than a shared one, so that concurrent requests do not disturb each other.
std::string IsoTime(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Wall-clock time, kept with a message and later shown through IsoTime. The rate limits take their
// time from service.now() instead.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Builds one match as a JSON tree. Line texts and places are code page 437 and must be converted,
// since JSON text is UTF-8. PageWriter::Match writes the same fields by hand, so a change here
// usually needs one there.
json MatchJson(const TafelMatches& tafel, const FoundMatch& m, bool with_their_number) {
  json theirs = {{"line", Cp437ToUtf8(tafel.Theirs(m))}};
  if (with_their_number) theirs["number"] = m.theirs_number;
  json places = json::array();
  for (std::string_view p : tafel.SharedPlaces(m)) places.push_back(Cp437ToUtf8(p));
  // Without an overlap both "from" and "to" are null; one is never null alone.
  const std::optional<LineYears> overlap = m.overlap();
  const MyLine& mine = tafel.Mine(m);
  return {{"mine", {{"number", mine.number}, {"line", Cp437ToUtf8(mine.text)}}},
          {"theirs", theirs},
          {"kind", std::string(MatchKindName(m.kind()))},
          {"from", overlap ? json(overlap->from) : json(nullptr)},
          {"to", overlap ? json(overlap->to) : json(nullptr)},
          {"gap", m.gap()},
          {"places", places}};
}

// The request's secret for the tafel, checked: the record, or the answer
// to give instead (401, 404, 429).
struct Owner {
  // Authorize sets exactly one of the two members. Callers test refusal first and may then
  // dereference tafel without a further check.
  std::optional<TafelRecord> tafel;
  std::optional<HttpResponse> refusal;
};

// Checks the header, then the client's count of failures, then the secret itself. A wrong secret,
// an unknown or malformed id and a header of another scheme all end in the same 404, so the answer
// does not tell whether the id exists. with_bytes is passed on to the store; the handlers that
// match the tafel's text ask for it.
Owner Authorize(const HttpRequest& request, Service& service, const std::string& id,
                bool with_bytes) {
  const std::optional<std::string> header = request.Header("authorization");
  if (!header) {
    HttpResponse r = JsonError(401, "this needs the tafel's secret (Authorization: Bearer SECRET)");
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return {std::nullopt, r};
  }
  const auto now = service.now();
  // Tested before the lookup and the hash, so a client over the limit costs neither; it gets 429
  // even when its secret is right.
  if (const int wait = service.limiter.RetryAfter(LimitKind::kFailedSecret, request.client, now)) {
    return {std::nullopt, TooMany(wait, "too many wrong secrets; try again later")};
  }
  std::string_view secret = *header;
  // "Bearer " is seven characters, so more than seven leaves at least one for the secret. The
  // scheme's case does not matter. Any other scheme leaves an empty secret, and bearer then keeps
  // the store from being asked.
  const bool bearer = secret.size() > 7 && AsciiUpper(secret.substr(0, 7)) == "BEARER ";
  secret = bearer ? TrimLeadingBlanks(secret.substr(7)) : std::string_view();
  std::optional<TafelRecord> tafel;
  if (bearer && LooksLikeId(id)) tafel = service.store.Find(id, with_bytes);
  // An unknown id costs a hash too, so that both answers take as long.
  const bool good = SecretMatches(secret, tafel ? tafel->secret_hash : std::string(32, '\0')) &&
                    tafel.has_value();
  // Only failures are counted; a correct secret uses up nothing of the client's allowance.
  if (!good) {
    service.limiter.Count(LimitKind::kFailedSecret, request.client, now);
    return {std::nullopt, JsonError(404, "no tafel has that id and secret")};
  }
  return {std::move(tafel), std::nullopt};
}

// Tests and counts in one step, so an upload counts when it is tried, not when it succeeds. Both
// callers place it after the type, size and hidden checks and before AdmitTafel: a 413 costs
// nothing, a tafel refused with 422 does.
std::optional<HttpResponse> UploadLimit(const HttpRequest& request, Service& service) {
  const auto now = service.now();
  if (const int wait = service.limiter.RetryAfter(LimitKind::kUpload, request.client, now)) {
    return TooMany(wait, "too many uploads from this address; try again later");
  }
  service.limiter.Count(LimitKind::kUpload, request.client, now);
  return std::nullopt;
}

// Creates a tafel without needing a secret and hands out a new id and secret. The cheap checks
// come first, then the upload limit, then admission; nothing is stored until the tafel is
// admitted.
HttpResponse PostTafel(const HttpRequest& request, Service& service) {
  if (!TafelContentType(request)) {
    return JsonError(415, "send the tafel as text/plain or application/octet-stream");
  }
  const std::optional<bool> hidden = HiddenParam(request, false);
  if (!hidden) return JsonError(400, "hidden is 0 or 1");
  if (request.body.size() > kMaxTafelBytes)
    return JsonError(413, "the tafel is larger than 64 KiB");
  if (auto limited = UploadLimit(request, service)) return *limited;
  Admission admission = AdmitTafel(request.body, *hidden);
  if (!admission.accepted()) return Refused(admission);
  const std::string id = NewTafelId(), secret = NewSecret();
  // Built from the admitted bytes, the ones Insert is given, and not from the request body.
  const SummaryBuild summary = BuildSummary(service.store, admission.tafel.bytes, id);
  // The store is given only the hash, so the answer below is the one place where the client gets
  // its secret.
  service.store.Insert(id, HashSecret(secret), admission.tafel, summary);
  HttpResponse r = Json(201, {{"id", id},
                              {"secret", secret},
                              {"lines", admission.tafel.lines.size()},
                              {"hidden", *hidden},
                              {"warnings", FindingsJson(admission.warnings)}});
  r.headers.emplace_back("Location", "/api/tafels/" + id);
  // The body holds the secret, so no cache may keep it.
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// Replaces the tafel under the same id; the secret stays as it is, so none is returned. The size
// is checked before the secret, so an oversized body gets 413 whoever sends it.
HttpResponse PutTafel(const HttpRequest& request, Service& service, const std::string& id) {
  if (!TafelContentType(request)) {
    return JsonError(415, "send the tafel as text/plain or application/octet-stream");
  }
  if (request.body.size() > kMaxTafelBytes)
    return JsonError(413, "the tafel is larger than 64 KiB");
  Owner owner = Authorize(request, service, id, false);
  if (owner.refusal) return *owner.refusal;
  // Must follow Authorize: a request without the parameter keeps the setting of the stored record.
  const std::optional<bool> hidden = HiddenParam(request, owner.tafel->hidden);
  if (!hidden) return JsonError(400, "hidden is 0 or 1");
  if (auto limited = UploadLimit(request, service)) return *limited;
  Admission admission = AdmitTafel(request.body, *hidden);
  if (!admission.accepted()) return Refused(admission);
  const SummaryBuild summary = BuildSummary(service.store, admission.tafel.bytes, id);
  // Authorize found the tafel a moment ago, but it can be removed by another request while
  // admission and the summary run. The answer is then the one an unknown id gets.
  if (!service.store.Replace(id, admission.tafel, summary)) {
    return JsonError(404, "no tafel has that id and secret");
  }
  return Json(200, {{"id", id},
                    {"lines", admission.tafel.lines.size()},
                    {"hidden", *hidden},
                    {"warnings", FindingsJson(admission.warnings)}});
}

HttpResponse DeleteTafel(const HttpRequest& request, Service& service, const std::string& id) {
  Owner owner = Authorize(request, service, id, false);
  if (owner.refusal) return *owner.refusal;
  // A second delete that passed Authorize at the same time can find nothing left to remove, and
  // gets 404.
  if (!service.store.Remove(id)) return JsonError(404, "no tafel has that id and secret");
  return NoContent();
}

// Every match as `tafel match --tsv` writes it, streamed as it is found:
// the matching starts with the first piece asked for, so that a database
// that cannot answer is still a 503.
HttpResponse MatchesTsv(TafelStore& store, std::string mine, const std::string& id, int slack,
                        unsigned workers) {
  // All that the producer needs after MatchesTsv has returned. The store is held by reference and
  // must outlive the response.
  struct Export {
    TafelStore& store;
    std::string mine, id;
    int slack;
    unsigned workers;
    std::unique_ptr<StoredMatchStream> stream;
  };
  // The stream is a unique_ptr and cannot be copied; behind a shared_ptr the producer can be, and
  // its copies continue one export.
  auto e = std::make_shared<Export>(Export{store, std::move(mine), id, slack, workers, nullptr});
  HttpResponse r;
  r.content_type = "text/tab-separated-values";
  // Each call appends to piece and returns true while more may follow. False marks the end, but
  // piece can still hold text from that last call that has to be sent.
  r.producer = [e](std::string& piece) {
    if (!e->stream) {
      StoredMatchOptions options;
      options.slack = e->slack;
      options.workers = e->workers;
      options.render = [](const TafelMatches& tafel) { return FormatMatchesTsv(tafel); };
      e->stream = std::make_unique<StoredMatchStream>(e->store, e->mine, e->id, options);
      // Nothing here reads the text again once the stream exists, so its memory is given back for
      // the rest of the export.
      e->mine = std::string();
    }
    // A threshold and not a cap: the step that passes 64 KiB is still added whole, so a piece can
    // be larger.
    while (piece.size() < kTsvPieceBytes) {
      // Both callbacks append to the same piece: the first takes text that is already formatted,
      // the second formats each match itself.
      if (!e->stream->Next([&](std::string_view text) { piece += text; },
                           [&](const TafelMatches& tafel, std::span<const FoundMatch> part, bool) {
                             for (const FoundMatch& m : part) {
                               AppendMatchTsv(tafel.path, tafel, m, piece);
                             }
                           })) {
        return false;
      }
    }
    return true;
  };
  return r;
}

// Whether the bytes are UTF-8 as the JSON writer takes it.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
    // continuation byte such as 0x80 fits no case and gives 0, which is refused below.
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    // The second test catches a sequence cut off by the end of the text and keeps the loop below
    // inside it.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// A page of researchers written straight as JSON text, exactly as Dump
// writes the same values (compact, keys in byte order): a page holds a
// thousand matches and more, and a tree of them cost most of its time.
class PageWriter {
 public:
  // The page's numbers come first, its researchers as they are written.
  PageWriter(int page, int researchers) {
    // Rounds up: 41 researchers give (41 + 19) / 20 = 3 pages, and none give 0.
    const int pages = (researchers + kResearchersPerPage - 1) / kResearchersPerPage;
    results_ = "{\"page\":";
    Number(page);
    results_ += ",\"pages\":";
    Number(pages);
    results_ += ",\"researchers\":";
    Number(researchers);
    results_ += ",\"results\":[";
  }

  // Appends one element of "results"; call it in the order the page should show. The keys go out
  // as id, matches, name, which is the byte order Dump would use.
  void Researcher(const std::string& id, const std::string& name, const TafelMatches& found) {
    // first_ lives across calls and places the comma between researchers, while the local flag
    // below starts afresh for each list of matches.
    results_ += first_ ? "{\"id\":" : ",{\"id\":";
    first_ = false;
    String(id);
    results_ += ",\"matches\":[";
    bool first = true;
    for (const FoundMatch& m : found.matches) {
      if (!first) results_ += ',';
      first = false;
      Match(found, m);
    }
    results_ += "],\"name\":";
    String(name);
    results_ += '}';
  }

  // Closes the array and the object and moves the text out, so it must be the last call on a
  // writer and made only once.
  HttpResponse Finish() {
    HttpResponse r;
    r.status = 200;
    r.content_type = "application/json";
    results_ += "]}\n";
    r.body = std::move(results_);
    return r;
  }

 private:
  // Writes the object that MatchJson builds when it includes their line number. The keys must stay
  // sorted by hand: from, gap, kind, mine, places, theirs, to. That order is why overlap is tested
  // twice, at the start and at the end.
  void Match(const TafelMatches& tafel, const FoundMatch& m) {
    const std::optional<LineYears> overlap = m.overlap();
    const MyLine& mine = tafel.Mine(m);
    results_ += "{\"from\":";
    if (overlap) {
      Number(overlap->from);
    } else {
      results_ += "null";
    }
    results_ += m.gap() ? ",\"gap\":true,\"kind\":" : ",\"gap\":false,\"kind\":";
    String(MatchKindName(m.kind()));
    results_ += ",\"mine\":{\"line\":";
    Cp437String(mine.text);
    results_ += ",\"number\":";
    Number(mine.number);
    results_ += "},\"places\":[";
    bool first = true;
    for (std::string_view p : tafel.SharedPlaces(m)) {
      if (!first) results_ += ',';
      first = false;
      Cp437String(p);
    }
    results_ += "],\"theirs\":{\"line\":";
    Cp437String(tafel.Theirs(m));
    results_ += ",\"number\":";
    Number(m.theirs_number);
    results_ += "},\"to\":";
    if (overlap) {
      Number(overlap->to);
    } else {
      results_ += "null";
    }
    results_ += '}';
  }

  void Number(std::int64_t n) {
    // The longest 64-bit value has 20 characters with its sign, so to_chars cannot run out of room
    // and its error needs no test.
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), n);
    results_.append(digits, end);
  }

  // Text of code page 437, as UTF-8.
  void Cp437String(std::string_view bytes) {
    // The conversion appends, so the buffer must be emptied first. Reusing one buffer spares an
    // allocation for each line.
    scratch_.clear();
    AppendCp437AsUtf8(bytes, scratch_);
    String(scratch_);
  }

  // As Dump escapes a string: quotes, backslashes and control characters;
  // other text as it is, a run at a time. Bytes that are not UTF-8 go
  // through Dump itself.
  void String(std::string_view s) {
    if (!ValidUtf8(s)) {
      results_ += Dump(json(std::string(s)));
      return;
    }
    results_ += '"';
    // at is the start of the run not yet written. For a"b the quote at index 1 flushes "a", writes
    // the escape and sets at to 2; the append after the loop then adds "b".
    std::size_t at = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // As unsigned values the bytes of a UTF-8 sequence lie above 0x20 and are left alone; as
      // signed ones they would pass for control characters.
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      results_.append(s.data() + at, i - at);
      at = i + 1;
      switch (c) {
        case '"':
          results_ += "\\\"";
          break;
        case '\\':
          results_ += "\\\\";
          break;
        case '\b':
          results_ += "\\b";
          break;
        case '\t':
          results_ += "\\t";
          break;
        case '\n':
          results_ += "\\n";
          break;
        case '\f':
          results_ += "\\f";
          break;
        case '\r':
          results_ += "\\r";
          break;
        default: {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
          results_ += code;
        }
      }
    }
    results_.append(s.data() + at, s.size() - at);
    results_ += '"';
  }

  std::string results_;
  bool first_ = true;
  std::string scratch_;  // a line's text as UTF-8
};

// A page at no slack from the tafel's summary: only the researchers shown
// are matched. A tafel without one (an imported one) gets it first.
// Nothing when the summary cannot be kept (the tafel changed meanwhile).
std::optional<HttpResponse> SummaryPageAnswer(Service& service, const TafelRecord& tafel,
                                              int page) {
  // Page 3 starts at researcher 40. Callers pass a page from 1 to 9999, so the product stays far
  // inside an int.
  const int first = (page - 1) * kResearchersPerPage;
  std::optional<SummaryPage> shown =
      service.store.ReadSummary(tafel.id, first, kResearchersPerPage);
  // No summary is kept yet, so build it, save it and read it back; the page is then made the same
  // way in both cases. Giving up here is no error: GetMatches goes on to match the whole store.
  if (!shown) {
    const SummaryBuild summary = BuildSummary(service.store, tafel.bytes, tafel.id);
    if (!service.store.SaveSummary(tafel.id, summary)) return std::nullopt;
    shown = service.store.ReadSummary(tafel.id, first, kResearchersPerPage);
    if (!shown) return std::nullopt;
  }
  // The tafel as the summary knows it: a replace since the secret was
  // checked shows the new version whole.
  const Matcher matcher(SplitLines(shown->bytes), 0);
  // The count comes from the summary, so the page total covers all researchers though only this
  // page's are matched.
  PageWriter writer(page, shown->researchers);
  for (const SummaryPage::Researcher& r : shown->page) {
    writer.Researcher(r.id, r.name, matcher.MatchText(r.bytes, r.id));
  }
  return writer.Finish();
}

// Serves matches in three ways: from the summary at no slack, as a TSV stream, or by matching the
// whole store at any other slack. Both parameters are checked before the secret, so a bad one gets
// 400 and counts no failure. The TSV export is not paged, though a bad page is refused there too.
HttpResponse GetMatches(const HttpRequest& request, Service& service, const std::string& id,
                        bool tsv) {
  const std::optional<int> slack = NumberParam(request, "slack", 0, 0);
  if (!slack) return JsonError(400, "slack is a number of years, 0-9999");
  const std::optional<int> page = NumberParam(request, "page", 1, 1);
  if (!page) return JsonError(400, "page is a number from 1");
  Owner owner = Authorize(request, service, id, true);
  if (owner.refusal) return *owner.refusal;
  // Summaries are matched at slack 0, so a wider slack cannot be answered from one.
  if (!tsv && *slack == 0) {
    if (std::optional<HttpResponse> answer = SummaryPageAnswer(service, *owner.tafel, *page)) {
      return *answer;
    }
  }
  if (tsv) {
    return MatchesTsv(service.store, std::move(owner.tafel->bytes), id, *slack,
                      service.match_workers);
  }
  std::vector<ResearcherMatches> found = MatchStored(service.store, owner.tafel->bytes, id, *slack);
  // Ranking needs every researcher found, so it comes before the page is cut out.
  RankResearchers(found);
  // The clamp makes a page past the end an empty one: with 45 researchers, page 4 asks for 60 and
  // gets first = end = 45. The answer is still 200 with the true totals.
  const std::size_t first =
      std::min(found.size(), static_cast<std::size_t>(*page - 1) * kResearchersPerPage);
  const std::size_t end = std::min(found.size(), first + kResearchersPerPage);
  // Names are looked up only for the researchers on this page.
  NameResearchers(service.store, std::span(found).subspan(first, end - first));
  PageWriter writer(*page, static_cast<int>(found.size()));
  for (std::size_t i = first; i < end; ++i)
    writer.Researcher(found[i].id, found[i].name, found[i].found);
  return writer.Finish();
}

// Matches a tafel sent in the body without storing it and without asking for a secret. Matches are
// merged into rows while they stream in, so the answer tells how many researchers hold a line but
// not who they are.
HttpResponse PostMatch(const HttpRequest& request, Service& service) {
  if (!TafelContentType(request)) {
    return JsonError(415, "send the tafel as text/plain or application/octet-stream");
  }
  const std::optional<int> slack = NumberParam(request, "slack", 0, 0);
  if (!slack) return JsonError(400, "slack is a number of years, 0-9999");
  if (request.body.size() > kMaxTafelBytes)
    return JsonError(413, "the tafel is larger than 64 KiB");
  const Admission admission = AdmitTafel(request.body, false);
  if (!admission.accepted()) return Refused(admission);
  // Identical lines of theirs, met by the same line of mine, are one row
  // with the number of researchers holding them.
  struct Row {
    // Only used for sorting. One row can stand for lines with different numbers, so the number is
    // zeroed to keep the order from depending on which tafel came first.
    FoundMatch order;  // the match, its line number of theirs left out
    json match;
    int researchers = 0;
  };
  // The key is the index of my line and the raw text of theirs. The same text met by two of my
  // lines gives two rows.
  std::map<std::pair<std::uint32_t, std::string>, Row> rows;
  // The rows one tafel has added to, so far: a researcher counts once.
  std::set<std::pair<std::uint32_t, std::string>> seen;
  StoredMatchOptions options;
  options.slack = *slack;
  options.workers = service.match_workers;
  // No render option is set, so matches arrive through the second callback and the first can stay
  // empty.
  StoredMatchStream stream(service.store, request.body, "", options);
  while (
      stream.Next({}, [&](const TafelMatches& tafel, std::span<const FoundMatch> part, bool first) {
        // A tafel's matches can come in several parts; first marks the opening one. Clearing on
        // each part would count a researcher twice when a line repeats across parts.
        if (first) seen.clear();
        for (const FoundMatch& m : part) {
          auto key = std::make_pair(m.mine, std::string(tafel.Theirs(m)));
          // If one tafel holds a line twice and two others hold it once, the row counts 3
          // researchers, not 4.
          if (!seen.insert(key).second) continue;
          Row& row = rows[key];
          // The old value is tested, so only the first researcher builds the JSON; later ones just
          // raise the count.
          if (row.researchers++ == 0) {
            row.order = m;
            row.order.theirs_number = 0;
            row.match = MatchJson(tafel, m, false);
          }
        }
      })) {
  }
  std::vector<Row> sorted;
  for (auto& [key, row] : rows) sorted.push_back(std::move(row));
  // Sorts by match first and puts the row with more researchers ahead among equals. What still
  // ties keeps the map's key order, so the same rows always come out in the same sequence.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
    // Only operator< is used: when neither match is less than the other they rank equal, and the
    // count decides.
    if (a.order < b.order) return true;
    if (b.order < a.order) return false;
    return a.researchers > b.researchers;
  });
  json matches = json::array();
  for (Row& row : sorted) {
    // Added last, because the count is final only when the stream has ended.
    row.match["researchers"] = row.researchers;
    matches.push_back(std::move(row.match));
  }
  return Json(200, {{"matches", matches}});
}

// Text a person wrote: no control characters but line ends and tabs.
bool PlainText(const std::string& text) {
  // Read as unsigned, so the bytes of UTF-8 text, all 128 or more, pass; as signed values they
  // would be below 32. 127 is the delete character.
  for (unsigned char c : text) {
    if ((c < 32 && c != '\n' && c != '\r' && c != '\t') || c == 127) return false;
  }
  return true;
}

std::size_t CodePoints(const std::string& text) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once. The
  // text comes from the JSON parser, which refuses invalid UTF-8.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Sends a message from the tafel id to another one. The sender's bytes are loaded with the secret
// check because permission rests on matching the two tafels.
HttpResponse PostMessage(const HttpRequest& request, Service& service, const std::string& id) {
  if (!JsonContentType(request)) return JsonError(415, "send the message as application/json");
  if (request.body.size() > kMessageBodyLimit) return JsonError(413, "the message is too large");
  Owner owner = Authorize(request, service, id, true);
  if (owner.refusal) return *owner.refusal;
  // With exceptions off, a syntax error gives a discarded value, which the next test turns into a
  // 400.
  const json body = json::parse(request.body, nullptr, false);
  // contains must come before [] here: body is const, and reading a missing key of a const object
  // is undefined.
  if (body.is_discarded() || !body.is_object() || !body.contains("to") || !body["to"].is_string() ||
      !body.contains("text") || !body["text"].is_string()) {
    return JsonError(400, "send {\"to\": TAFEL_ID, \"text\": TEXT}");
  }
  const std::string to = body["to"].get<std::string>();
  const std::string text = body["text"].get<std::string>();
  if (text.empty() || CodePoints(text) > kMaxMessageCharacters) {
    return JsonError(400, "a message holds 1 to 2,000 characters");
  }
  if (!PlainText(text)) return JsonError(400, "a message holds no control characters");
  const auto now = service.now();
  if (const int wait = service.limiter.RetryAfter(LimitKind::kMessage, request.client, now)) {
    return TooMany(wait, "too many messages from this address; try again later");
  }
  // Stays empty for a malformed id, for the sender's own and for one the store does not find. All
  // of them get the same 403 as a tafel that does not match.
  std::optional<TafelRecord> other;
  if (LooksLikeId(to) && to != id) other = service.store.Find(to, true);
  // A hidden tafel cannot be reached by matching, only in reply to a message it sent. For a
  // visible one the match is tried first and HasWritten is asked only if that fails.
  const bool allowed =
      other && ((!other->hidden && TafelsMatch(owner.tafel->bytes, other->bytes, kMessageSlack)) ||
                service.store.HasWritten(to, id));
  if (!allowed) return JsonError(403, "you can write only to a tafel that matches yours");
  // Counted only once the message is allowed, so a 403 uses up nothing of the allowance.
  service.limiter.Count(LimitKind::kMessage, request.client, now);
  // The empty string is the sender's name, which is not filled in here; the recipient's list shows
  // from_name as the store returns it.
  MessageRecord message{NewMessageId(), id, "", text, UnixNow()};
  service.store.AddMessage(to, message);
  return Json(201, {{"id", message.id}});
}

// Lists the messages sent to this tafel, since PostMessage files each one under its recipient.
HttpResponse GetMessages(const HttpRequest& request, Service& service, const std::string& id) {
  Owner owner = Authorize(request, service, id, false);
  if (owner.refusal) return *owner.refusal;
  json list = json::array();
  for (const MessageRecord& m : service.store.Messages(id)) {
    list.push_back({{"id", m.id},
                    {"from", m.from},
                    {"name", m.from_name},
                    {"text", m.text},
                    {"sent", IsoTime(m.sent)}});
  }
  return Json(200, {{"messages", list}});
}

HttpResponse DeleteMessage(const HttpRequest& request, Service& service, const std::string& id,
                           const std::string& message_id) {
  Owner owner = Authorize(request, service, id, false);
  if (owner.refusal) return *owner.refusal;
  // A malformed message id is turned away before the store is asked and gets the same answer as
  // one that is not there.
  if (!LooksLikeId(message_id) || !service.store.RemoveMessage(id, message_id)) {
    return JsonError(404, "no such message");
  }
  return NoContent();
}

HttpResponse GetSurnames(Service& service, std::string_view code) {
  // The length is tested first, so CodeNumber sees only texts of four characters; other lengths
  // take the same 400 as a bad code.
  const int number = code.size() == 4 ? CodeNumber(code) : -1;
  if (number < 0) return JsonError(400, "a code is a letter and three digits, such as K400");
  json list = json::array();
  for (const SurnameCount& s : service.store.Surnames(number)) {
    list.push_back({{"surname", s.surname},
                    {"tafels", s.tafels},
                    {"lines", s.lines},
                    {"earliest", s.earliest ? json(*s.earliest) : json(nullptr)},
                    {"latest", s.latest ? json(*s.latest) : json(nullptr)}});
  }
  // The code is written back from its number, not echoed from the request.
  return Json(200, {{"code", CodeText(number)}, {"surnames", list}});
}

HttpResponse Text(int status, std::string body, std::string type = "text/plain; charset=utf-8") {
  HttpResponse r;
  r.status = status;
  r.content_type = std::move(type);
  r.body = std::move(body);
  return r;
}

// Picks the handler by the number of segments and their fixed words. A known path with a wrong
// method ends in 405 with the methods it takes; whatever matches no route falls through to the 404
// at the end.
HttpResponse HandleApi(const HttpRequest& request, Service& service) {
  const std::string_view method = request.method;
  const std::vector<std::string_view> s = Segments(request.Path());
  // s[0] is "api".
  if (s.size() == 2 && s[1] == "tafels") {
    if (method != "POST") return MethodNotAllowed("POST");
    return PostTafel(request, service);
  }
  if (s.size() == 2 && s[1] == "match") {
    if (method != "POST") return MethodNotAllowed("POST");
    return PostMatch(request, service);
  }
  if (s.size() == 3 && s[1] == "surnames") {
    if (method != "GET") return MethodNotAllowed("GET");
    return GetSurnames(service, s[2]);
  }
  // An empty id, as in "/api/tafels/", is no route and gets 404, not 405.
  if (s.size() >= 3 && s[1] == "tafels" && !s[2].empty()) {
    const std::string id(s[2]);
    if (s.size() == 3) {
      if (method == "PUT") return PutTafel(request, service, id);
      if (method == "DELETE") return DeleteTafel(request, service, id);
      return MethodNotAllowed("PUT, DELETE");
    }
    if (s.size() == 4 && (s[3] == "matches" || s[3] == "matches.tsv")) {
      if (method != "GET") return MethodNotAllowed("GET");
      return GetMatches(request, service, id, s[3] == "matches.tsv");
    }
    if (s.size() == 4 && s[3] == "messages") {
      if (method == "POST") return PostMessage(request, service, id);
      if (method == "GET") return GetMessages(request, service, id);
      return MethodNotAllowed("GET, POST");
    }
    if (s.size() == 5 && s[3] == "messages") {
      if (method != "DELETE") return MethodNotAllowed("DELETE");
      return DeleteMessage(request, service, id, std::string(s[4]));
    }
  }
  return JsonError(404, "no such route");
}

}  // namespace

// Gives errors one shape, an object with "error"; a tafel refused at admission adds its reasons to
// it.
HttpResponse JsonError(int status, std::string_view message) {
  return Json(status, {{"error", std::string(message)}});
}

// Chooses the largest body by path alone. A path ending in "/messages" gets 16 KiB and the rest of
// the API the size of one tafel. The handlers that read a body test its size again themselves.
std::size_t BodyLimit(std::string_view method, std::string_view path) {
  (void)method;
  if (path.starts_with("/api/")) {
    return path.ends_with("/messages") ? kMessageBodyLimit : kMaxTafelBytes;
  }
  return kPageBodyLimit;
}

// Reading methods are ruled out first. A POST to any other path, pages included, counts as a
// change.
bool ChangesStore(std::string_view method, std::string_view path) {
  if (method != "POST" && method != "PUT" && method != "DELETE") return false;
  // Matching a tafel in the body, and the page's form showing the matches,
  // only read.
  return path != "/api/match" && path != "/matches";
}

// Replaces the variable parts of a path by placeholders, so "/api/tafels/abc/matches" becomes
// "/api/tafels/{id}/matches". The number of different names stays small and fixed however many ids
// are asked for. A new route in HandleApi needs its name here, or it is reported as "other".
std::string RouteName(std::string_view method, std::string_view path) {
  (void)method;
  if (path == "/healthz" || path == "/metrics") return std::string(path);
  if (!path.starts_with("/api/")) return "page";
  const std::vector<std::string_view> s = Segments(path);
  if (s.size() == 2 && (s[1] == "tafels" || s[1] == "match")) return std::string(path);
  if (s.size() == 3 && s[1] == "surnames") return "/api/surnames/{code}";
  if (s.size() >= 3 && s[1] == "tafels") {
    if (s.size() == 3) return "/api/tafels/{id}";
    if (s.size() == 4 && (s[3] == "matches" || s[3] == "matches.tsv" || s[3] == "messages")) {
      return "/api/tafels/{id}/" + std::string(s[3]);
    }
    if (s.size() == 5 && s[3] == "messages") return "/api/tafels/{id}/messages/{message}";
  }
  return "other";
}

// The entry for every request: health and metrics first, then the API, then the pages. Failures of
// the store and of memory thrown by a handler become 503 answers here. A TSV producer runs only
// after this has returned, so what it throws does not reach these handlers.
HttpResponse HandleRequest(const HttpRequest& request, Service& service) {
  const std::string_view path = request.Path();
  try {
    if (path == "/healthz") {
      if (request.method != "GET" && request.method != "HEAD") return MethodNotAllowed("GET");
      return service.store.Ping() ? Text(200, "ok\n") : Text(503, "the database does not answer\n");
    }
    if (path == "/metrics") {
      if (request.method != "GET" && request.method != "HEAD") return MethodNotAllowed("GET");
      std::optional<StoreCounts> counts;
      // The counts are optional: when the store does not answer, the other metrics are still
      // rendered with 200.
      try {
        counts = service.store.Counts();
      } catch (const StoreUnavailable&) {
      }
      return Text(200, service.metrics.Render(counts), "text/plain; version=0.0.4");
    }
    // The slash matters: "/api" itself gets the API's JSON 404, while a path such as "/apis" goes
    // to the pages.
    if (path == "/api" || path.starts_with("/api/")) return HandleApi(request, service);
    return HandlePage(request, service);
  } catch (const StoreUnavailable&) {
    HttpResponse r = JsonError(503, "the database is busy or unavailable; try again shortly");
    r.headers.emplace_back("Retry-After", "5");
    return r;
  } catch (const std::bad_alloc&) {
    return JsonError(503, "the server is out of memory; try again shortly");
  }
}

}  // namespace kinfold
