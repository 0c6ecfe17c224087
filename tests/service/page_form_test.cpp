#include "service/page_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "service/page_views.h"

namespace kinfold {
namespace {

std::string Fields(const FormData& form) {
  std::string out;
  for (const FormField& f : form.fields()) {
    out += f.name + "=" + f.value;
    if (f.filename) out += " (" + *f.filename + ")";
    out += ";";
  }
  return out;
}

TEST(PageForm, MultipartBodiesAsBrowsersSendThem) {
  const std::string type = "multipart/form-data; boundary=----Bx7";
  struct Case {
    std::string content_type, body;
    std::optional<std::string> fields;  // nothing: refused
  };
  const std::vector<Case> cases = {
      // A file with CR LF lines and an empty text field; the file's bytes
      // are kept exactly, its last line end too.
      {type,
       "------Bx7\r\nContent-Disposition: form-data; name=\"file\"; filename=\"MY.TT\"\r\n"
       "Content-Type: application/octet-stream\r\n\r\nN Me\r\nS530 1800 1850 SMITH\r\n\r\n"
       "------Bx7\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\n\r\n------Bx7--\r\n",
       "file=N Me\r\nS530 1800 1850 SMITH\r\n (MY.TT);text=;"},
      // A quoted boundary, a preamble, a header name in another case, a
      // field whose value holds the boundary without a line end before it.
      {"multipart/form-data; charset=utf-8; boundary=\"a b\"",
       "ignored\r\n--a b\r\ncontent-disposition: form-data; name=x\r\n\r\n1--a b2\r\n--a b--",
       "x=1--a b2;"},
      // An empty file input: a file name of nothing.
      {type,
       "------Bx7\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\n\r\n"
       "------Bx7--",
       "file= ();"},
      {type, "------Bx7\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n------Bx7",
       std::nullopt},  // no closing boundary
      {type, "------Bx7\r\nContent-Disposition: form-data\r\n\r\n1\r\n------Bx7--", std::nullopt},
      {type, "------Bx7\nContent-Disposition: form-data; name=\"a\"\n\n1\n------Bx7--",
       std::nullopt},  // bare LF line ends
      {type, "", std::nullopt},
      {"multipart/form-data", "--\r\n\r\n--", std::nullopt},  // no boundary named
  };
  for (const Case& c : cases) {
    const std::optional<FormData> form = ParseForm(c.content_type, c.body);
    SCOPED_TRACE(c.body);
    ASSERT_EQ(form.has_value(), c.fields.has_value());
    if (form) {
      EXPECT_EQ(Fields(*form), *c.fields);
    }
  }
}

TEST(PageForm, UrlEncodedBodies) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"id=abc&secret=x%2By%3D%26z&slack=0", "id=abc;secret=x+y=&z;slack=0;"},
      {"text=one+two%0D%0Athree&&confirm", "text=one two\r\nthree;confirm=;"},
      {"a=%zz&b=%4&c=%e2%82%ac", "a=%zz;b=%4;c=\xe2\x82\xac;"},  // bad escapes kept
  };
  for (const auto& [body, fields] : cases) {
    const std::optional<FormData> form =
        ParseForm("application/x-www-form-urlencoded;charset=UTF-8", body);
    ASSERT_TRUE(form) << body;
    EXPECT_EQ(Fields(*form), fields) << body;
  }
  EXPECT_FALSE(ParseForm("text/plain", "a=1"));
  EXPECT_EQ(ParseUrlEncoded("a=1&a=2").Get("a"), "1");
  EXPECT_EQ(ParseUrlEncoded("a=1").Get("b"), "");
}

TEST(PageForm, OnlyFormsOfThisSiteChangeAnything) {
  struct Case {
    std::optional<std::string> origin, site;
    bool passes;
  };
  const std::string host = "127.0.0.1:8080";
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", "same-origin", true},
      {"https://127.0.0.1:8080", std::nullopt, true},  // behind a TLS proxy
      {std::nullopt, "same-origin", true},
      {"null", "same-origin", true},       // a page that sends no referrer
      {std::nullopt, std::nullopt, true},  // not a browser's form
      {"http://evil.example", "cross-site", false},
      {"http://127.0.0.1:8080", "cross-site", false},
      {"http://127.0.0.1:8080", "same-site", false},  // another port or subdomain
      {std::nullopt, "none", false},
      {"http://evil.example", std::nullopt, false},
      {"http://127.0.0.1:8081", std::nullopt, false},
      {"null", std::nullopt, false},
      {"http://127.0.0.1:8080/", std::nullopt, false},
      {"ftp://127.0.0.1:8080", std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> origin, site;
    if (c.origin) origin = *c.origin;
    if (c.site) site = *c.site;
    EXPECT_EQ(SameOriginPost(host, origin, site), c.passes)
        << c.origin.value_or("-") << " " << c.site.value_or("-");
  }
}

// The pages write every value escaped: a template never asks for a value
// unescaped, and hostile texts from other researchers' tafels and messages
// come out as text.
TEST(PageViews, EveryValueIsEscaped) {
  for (const PageTemplate& t : PageTemplates()) {
    EXPECT_EQ(t.text.find("{{{"), std::string_view::npos) << t.name;
    EXPECT_EQ(t.text.find("{{&"), std::string_view::npos) << t.name;
  }
  const std::string evil = "<script>alert(1)</script>\"'&";
  const nlohmann::json values = {
      {"title", "my matches"},
      {"me", {{"id", "ID1"}, {"secret", "s\"><b>"}, {"slack", "0"}}},
      {"has_results", true},
      {"results",
       {{{"id", "ID2"},
         {"name", evil},
         {"matches",
          {{{"mine", {{"number", 1}, {"line", evil}}},
            {"theirs", {{"number", 2}, {"line", evil}}},
            {"kind", "same"},
            {"years", "1700-1850"},
            {"places_text", evil}}}}}}},
      {"messages", {{{"id", "M1"}, {"from", "ID2"}, {"name", evil}, {"text", evil}}}}};
  const std::string page = RenderPage(PageView::kMatches, values);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&apos;&amp;"), std::string::npos);
  EXPECT_NE(page.find("value=\"s&quot;&gt;&lt;b&gt;\""), std::string::npos);
}

}  // namespace
}  // namespace kinfold
