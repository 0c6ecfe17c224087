/*
 * Decodes submitted HTML forms into lists of fields and judges by request headers whether a POST
 * came from a page of this site. ParseForm picks the decoder by media type; ParseMultipart cuts
 * the body at its delimiters and reads the part headers through Parameter, while ParseUrlEncoded
 * splits first and unescapes after. Names and values are copied into the FormData, so it may
 * outlive the body. Malformed multipart input gives an empty optional, whereas the URL-encoded
 * decoder takes whatever it is given.
 */
#include "service/page_form.h"

#include <algorithm>

namespace kinfold {
namespace {

// Folds ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      // %41 gives 4 * 16 + 1 = 65, the letter A. When two hex digits do not follow, the last
      // branch copies the % alone and the loop goes on with the next character.
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      // Skips the two digits; the loop's own step passes the %.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of a parameter of a header ("boundary" of a Content-Type,
// "name" of a Content-Disposition), unquoted; nothing when it is absent.
std::optional<std::string> Parameter(std::string_view header, std::string_view name) {
  // Starting at the first semicolon keeps the media type or disposition before it from being taken
  // for a parameter.
  std::size_t pos = header.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = Trim(header.substr(pos + 1));
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(rest.substr(0, eq));
    rest = Trim(rest.substr(eq + 1));
    std::string value;
    std::size_t end;
    if (!rest.empty() && rest.front() == '"') {
      end = 1;
      while (end < rest.size() && rest[end] != '"') {
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // does not end the value.
        if (rest[end] == '\\' && end + 1 < rest.size()) ++end;
        value += rest[end++];
      }
      if (end < rest.size()) ++end;
    } else {
      // Without a further semicolon find gives npos, which min turns into the end of the text.
      end = std::min(rest.find(';'), rest.size());
      value = std::string(Trim(rest.substr(0, end)));
    }
    // The value is read before the name is compared, so that a semicolon inside another
    // parameter's quotes is stepped over: filename="a;b"; name=x still yields x for name.
    if (EqualsNoCase(key, name)) return value;
    const std::size_t next = rest.find(';', end);
    if (next == std::string_view::npos) return std::nullopt;
    pos = header.size() - rest.size() + next;
  }
  return std::nullopt;
}

// The media type of a Content-Type, without its parameters.
std::string_view MediaType(std::string_view content_type) {
  return Trim(content_type.substr(0, content_type.find(';')));
}

}  // namespace

std::string FormData::Get(std::string_view name) const {
  for (const FormField& f : fields_)
    if (f.name == name) return f.value;
  return "";
}

// Tells a field sent empty from one not sent, which Get answers alike with an empty string.
bool FormData::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [name](const FormField& f) { return f.name == name; });
}

FormData ParseUrlEncoded(std::string_view body) {
  std::vector<FormField> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      // Splitting comes before unescaping, so an escaped & or = stays inside its field: a=1%262&b
      // gives a with the value 1&2 and b with an empty one.
      fields.push_back({Unescape(pair.substr(0, eq)),
                        eq == std::string_view::npos ? "" : Unescape(pair.substr(eq + 1)),
                        std::nullopt});
    }
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return FormData(std::move(fields));
}

std::optional<FormData> ParseMultipart(std::string_view content_type, std::string_view body) {
  const std::optional<std::string> boundary = Parameter(content_type, "boundary");
  // An empty boundary would leave just two dashes as the delimiter, which ordinary text may well
  // contain.
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  // The first delimiter opens the first part; what stands before it is a
  // preamble that is ignored.
  std::size_t pos;
  if (body.substr(0, delimiter.size()) == delimiter) {
    pos = delimiter.size();
  } else {
    pos = body.find("\r\n" + delimiter);
    if (pos == std::string_view::npos) return std::nullopt;
    pos += 2 + delimiter.size();
  }
  // The CR LF before a delimiter belongs to the delimiter, so it does not end up in the value of
  // the part before it.
  const std::string next_delimiter = "\r\n" + delimiter;
  std::vector<FormField> fields;
  for (;;) {
    // pos stands right after a delimiter here and never beyond the end of body, so substr cannot
    // throw. Two dashes mark the closing delimiter; what follows it is ignored.
    if (body.substr(pos, 2) == "--") return FormData(std::move(fields));
    // The rest of the delimiter line: optional blanks, then CR LF.
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const std::size_t headers_end = body.find("\r\n\r\n", pos);
    const std::size_t part_end = body.find(next_delimiter, pos);
    if (part_end == std::string_view::npos) return std::nullopt;
    std::optional<std::string> name, filename;
    // A blank line beyond part_end belongs to a later part and must not end the headers of this
    // one.
    if (headers_end != std::string_view::npos && headers_end < part_end) {
      std::string_view headers = body.substr(pos, headers_end - pos);
      while (!headers.empty()) {
        const std::size_t eol = headers.find("\r\n");
        const std::string_view line = headers.substr(0, eol);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualsNoCase(Trim(line.substr(0, colon)), "content-disposition")) {
          const std::string_view value = line.substr(colon + 1);
          if (EqualsNoCase(Trim(value.substr(0, value.find(';'))), "form-data")) {
            name = Parameter(value, "name");
            filename = Parameter(value, "filename");
          }
        }
        // The last header line has no CR LF of its own left, since headers stops ahead of the
        // blank line.
        if (eol == std::string_view::npos) break;
        headers.remove_prefix(eol + 2);
      }
      pos = headers_end + 4;
    } else if (body.substr(pos, 2) == "\r\n") {
      pos += 2;  // a part without headers
    } else {
      return std::nullopt;
    }
    // One part without a name refuses the whole form. A part without headers ends here too, as
    // name starts out unset for each part.
    if (!name) return std::nullopt;
    // The value is taken byte for byte, with no unescaping. filename stays unset for ordinary
    // fields, but is set and empty when a browser sends a file input with nothing chosen.
    fields.push_back({*name, std::string(body.substr(pos, part_end - pos)), filename});
    pos = part_end + next_delimiter.size();
  }
}

std::optional<FormData> ParseForm(std::string_view content_type, std::string_view body) {
  const std::string_view type = MediaType(content_type);
  if (EqualsNoCase(type, "application/x-www-form-urlencoded")) return ParseUrlEncoded(body);
  // The whole header goes along, since type no longer has the boundary.
  if (EqualsNoCase(type, "multipart/form-data")) return ParseMultipart(content_type, body);
  return std::nullopt;
}

// Sec-Fetch-Site, when present, decides alone: same-site and none are refused just like
// cross-site, and Origin is not looked at.
bool SameOriginPost(std::string_view host, std::optional<std::string_view> origin,
                    std::optional<std::string_view> sec_fetch_site) {
  // A browser that sends Sec-Fetch-Site says there where the form was, and
  // no page can make it lie; Origin is for browsers without it.
  if (sec_fetch_site) return EqualsNoCase(Trim(*sec_fetch_site), "same-origin");
  if (origin) {
    // scheme "://" authority, and nothing after it; "null" (a sandboxed or
    // privacy-sensitive context) is no site at all.
    const std::string_view o = Trim(*origin);
    const std::size_t scheme_end = o.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const std::string_view scheme = o.substr(0, scheme_end);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) return false;
    const std::string_view authority = o.substr(scheme_end + 3);
    if (authority.empty() || authority.find('/') != std::string_view::npos) return false;
    // The port counts as part of the authority, so an origin on port 8080 does not meet a Host
    // that names no port.
    return EqualsNoCase(authority, Trim(host));
  }
  return true;
}

}  // namespace kinfold
