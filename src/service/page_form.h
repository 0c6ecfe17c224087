#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinfold {

// One field of a submitted form: its name, its value, and for a file the
// name the browser gave it (nothing for other fields).
struct FormField {
  std::string name;
  std::string value;
  std::optional<std::string> filename;
};

// The fields of a form as the browser sent it, in order.
class FormData {
 public:
  FormData() = default;
  explicit FormData(std::vector<FormField> fields) : fields_(std::move(fields)) {}

  // The value of the first field of that name, or "" when there is none.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  const std::vector<FormField>& fields() const { return fields_; }

 private:
  std::vector<FormField> fields_;
};

// Decodes an application/x-www-form-urlencoded body (or query): fields
// parted by "&", "+" a blank, %XX a byte. A malformed escape is kept as it
// stands.
FormData ParseUrlEncoded(std::string_view body);

// Decodes a multipart/form-data body whose boundary the Content-Type names;
// nothing when the type has no boundary or the body does not end with its
// closing boundary, or a part lacks its form-data name.
std::optional<FormData> ParseMultipart(std::string_view content_type, std::string_view body);

// Either kind, by its Content-Type; nothing for another type or a malformed
// body.
std::optional<FormData> ParseForm(std::string_view content_type, std::string_view body);

// Whether a POST that changes something may come from this browser: a
// browser tells where the form was, in Sec-Fetch-Site or, when it is too
// old for that, in Origin, and it must be this site. host is the Host
// header. A request with neither header comes from no browser's form (a
// script or an old client) and passes.
bool SameOriginPost(std::string_view host, std::optional<std::string_view> origin,
                    std::optional<std::string_view> sec_fetch_site);

}  // namespace kinfold
