#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kinfold {

// The pages of the web page, each a template of its own, built into the
// program. Every value is written escaped (& < > " ' become entities).
enum class PageView {
  kHome,       // the forms to share a tafel and to see one's matches
  kShared,     // a tafel just stored: its id, its secret, its warnings
  kRefused,    // a tafel not stored, with the reasons
  kMatches,    // one tafel's matches, messages, replace and withdraw
  kWithdrawn,  // a tafel withdrawn
  kError,      // any other answer: a title and a sentence
};

// The page, from the values of the view: JSON as the API answers (the
// templates read its fields by name, "a.b" for a field of a field), and
// the keys each view adds (see page_views.cpp).
std::string RenderPage(PageView view, const nlohmann::json& values);

// The one stylesheet of the pages, served from the server itself.
std::string_view PageStylesheet();

// Every template's text, for the test that none writes a value unescaped.
struct PageTemplate {
  std::string_view name;
  std::string_view text;
};
const std::vector<PageTemplate>& PageTemplates();

}  // namespace kinfold
