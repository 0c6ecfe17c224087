/*
 * Looks up parts of a request on demand: nothing is cached, so each call scans the stored target
 * or headers again. Query cuts the raw target into pairs first and only then runs names and values
 * through PercentDecode, so an escaped "&" or "=" stays inside its value. A missing item and a bad
 * escape both end as nullopt.
 */
#include "service/http_message.h"

namespace kinfold {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: at i = 0, "%41" passes (2 < 3) and "%4" fails.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view HttpRequest::Path() const {
  const std::string_view t = target;
  // With no "?", npos makes substr take the whole target. The view points into target and must not
  // outlive it.
  return t.substr(0, t.find('?'));
}

std::optional<std::string> HttpRequest::Query(std::string_view name) const {
  const std::string_view t = target;
  const std::size_t mark = t.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view rest = t.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // npos + 1 wraps to 0, so without this test the last pair would repeat forever.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::optional<std::string> key = PercentDecode(pair.substr(0, eq));
    // A name that does not decode is skipped, and the search goes on.
    if (!key || *key != name) continue;
    // A bare name, as in "?a", gives an empty string. The first match decides, even if its value
    // fails to decode.
    return PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::Header(std::string_view lower_name) const {
  for (const auto& [key, value] : headers) {
    if (key == lower_name) return value;
  }
  return std::nullopt;
}

std::string_view StatusReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Content";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "";
  }
}

}  // namespace kinfold
