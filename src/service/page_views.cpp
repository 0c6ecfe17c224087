/*
 * Holds the HTML of the pages as mustache templates, together with the stylesheet, and fills them
 * from JSON. RenderPage turns the values into template data, adds the shared pieces as partials
 * and renders the template that ViewTemplate picks. The templates and the JSON are tied only by
 * key names, so a key renamed on one side leaves a gap in the page rather than a compile error.
 * Values stand in double braces throughout, which mustache escapes for HTML; triple braces would
 * put a researcher's text into the page as markup.
 */
#include "service/page_views.h"

#include <kainjow/mustache.hpp>
#include <stdexcept>
#include <vector>

namespace kinfold {
namespace {

namespace mustache = kainjow::mustache;

// The frame of every page. The stylesheet is the server's own; nothing else
// is loaded.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}} - Kinfold tafels</title>
<link rel="stylesheet" href="/style.css">
</head>
<body>
<header><a href="/">Kinfold tafels</a></header>
<main>
<h1>{{title}}</h1>
{{#notice}}<p class="notice" id="notice">{{notice}}</p>
{{/notice}})";

// Closes the main, body and html elements that frame_head opens, so a page has to take in both,
// this one last.
constexpr std::string_view kFoot = R"(</main>
<footer>Lines match when their Soundex codes are equal and their years meet, as
<code>tafel match</code> finds them. Only the N line of a tafel is ever shown to
other researchers; they reach you only through messages here.</footer>
</body>
</html>
)";

// The fields that carry a tafel: a file, or its text pasted.
constexpr std::string_view kTafelFields = R"(<p><label for="file">Tafel file</label>
<input type="file" id="file" name="file" accept=".tt,.TT,text/plain"></p>
<p><label for="text">or paste its text</label><br>
<textarea id="text" name="text" rows="12" cols="80" spellcheck="false"></textarea></p>
)";

// The id and secret a form sends along, in its body.
constexpr std::string_view kMe = R"(<input type="hidden" name="id" value="{{me.id}}">
<input type="hidden" name="secret" value="{{me.secret}}">
<input type="hidden" name="slack" value="{{me.slack}}">
)";

// Repeats its row for each entry of findings, which needs line, rule and message. The table head
// appears even for an empty list, so the pages that show warnings wrap this piece in has_warnings.
constexpr std::string_view kFindings = R"(<table class="findings">
<thead><tr><th>Line</th><th>Rule</th><th>What to mend</th></tr></thead>
<tbody>
{{#findings}}<tr><td class="num">{{line}}</td><td>{{rule}}</td><td>{{message}}</td></tr>
{{/findings}}</tbody>
</table>
)";

// The share form has to be multipart, as a browser otherwise sends only the name of a chosen file
// and not its content. The matches form uses the default URL encoding; ParseForm reads either. An
// unticked checkbox is not sent at all, so it is the presence of the field hidden that carries the
// choice.
constexpr std::string_view kHome = R"({{>frame_head}}<section>
<h2>Share a tafel</h2>
<p>Upload your Tiny Tafel, or paste its text. You get an id and a secret, and
see at once who shares your lines.</p>
<form method="post" action="/share" enctype="multipart/form-data" accept-charset="utf-8" id="share-form">
{{>form_tafel}}<p><input type="checkbox" id="hidden" name="hidden" value="1">
<label for="hidden">Hidden: I see my matches and can write, but appear in no one else's</label></p>
<p><button type="submit" id="share">Share</button></p>
</form>
</section>
<section>
<h2>my matches</h2>
<form method="post" action="/matches" accept-charset="utf-8" id="matches-form">
<p><label for="id">Id</label> <input id="id" name="id" required size="24" autocomplete="username"></p>
<p><label for="secret">Secret</label> <input id="secret" name="secret" type="password" required size="48" autocomplete="current-password"></p>
<p><label for="slack">Years of slack</label> <input id="slack" name="slack" type="number" min="0" max="9999" value="0"></p>
<p><button type="submit" id="show">Show my matches</button></p>
</form>
</section>
{{>frame_foot}})";

// Reads the id and secret twice under different keys: id and secret at the top level for display,
// me.id and me.secret for the hidden fields of the form. Both sets have to be in the values. The
// text adds no noun after lines, so that value has to bring its own, as in "12 lines".
constexpr std::string_view kShared =
    R"({{>frame_head}}<p>{{lines}} stored{{#hidden}}, hidden from other researchers{{/hidden}}.</p>
<dl class="keep">
<dt>Id</dt><dd><code id="tafel-id">{{id}}</code></dd>
<dt>Secret</dt><dd><code id="tafel-secret">{{secret}}</code></dd>
</dl>
<p class="keep-note">keep this: it replaces or withdraws your tafel</p>
{{#has_warnings}}<h2>Warnings</h2>
<p>The tafel is stored; other programs may read these lines wrongly.</p>
{{>table_findings}}{{/has_warnings}}<form method="post" action="/matches" accept-charset="utf-8">
{{>form_me}}<p><button type="submit" id="show">Show my matches</button></p>
</form>
{{>frame_foot}})";

// The template puts the full stop after error, so the value comes without one.
constexpr std::string_view kRefused =
    R"({{>frame_head}}<p>{{error}}. Nothing was stored; mend these lines and try again.</p>
{{>table_findings}}<p><a href="/">Back</a></p>
{{>frame_foot}})";

// Names are looked up from the innermost section outwards. Inside results, id is the other
// researcher's and inside messages it is the message's, while me.id and page are still found at
// the top level; an entry with a key me or page of its own would hide those. Numbers arrive as
// text, so a slack_years of 0 would still open its section: only false, null or a missing key
// leaves the words out. previous and next serve both as the condition and as the page number sent.
// The textareas for writing are named text-{{id}} to keep their ids apart from each other and from
// text in form_tafel.
constexpr std::string_view kMatches =
    R"({{>frame_head}}{{#has_warnings}}<p>The tafel is stored; other programs may read these lines wrongly:</p>
{{>table_findings}}{{/has_warnings}}<p id="summary">{{#has_results}}{{researchers}} lines with
your tafel <code>{{me.id}}</code>{{#slack_years}} within {{slack_years}} years{{/slack_years}}. Page {{page}} of {{pages}}.{{/has_results}}{{^has_results}}No other
researcher shares lines with your tafel <code>{{me.id}}</code>{{#slack_years}} within {{slack_years}} years{{/slack_years}} yet.{{/has_results}}</p>
<section id="messages">
<h2>Messages received</h2>
{{#messages}}<article class="message">
<p class="from">From <span class="name">{{name}}</span> <span class="id">{{from}}</span>, {{sent}}</p>
<p class="text">{{text}}</p>
<form method="post" action="/messages/delete" accept-charset="utf-8">
{{>form_me}}<input type="hidden" name="message" value="{{id}}">
<button type="submit">Delete</button>
</form>
</article>
{{/messages}}{{^messages}}<p>None yet.</p>
{{/messages}}</section>
{{#results}}<section class="researcher" id="r-{{id}}">
<h2><span class="name">{{name}}</span> <span class="id">{{id}}</span></h2>
<table class="matches">
<thead><tr><th>Mine</th><th>My line</th><th>Theirs</th><th>Their line</th><th>Kind</th><th>Years</th><th>Shared places</th></tr></thead>
<tbody>
{{#matches}}<tr><td class="num">{{mine.number}}</td><td><code>{{mine.line}}</code></td><td class="num">{{theirs.number}}</td><td><code>{{theirs.line}}</code></td><td>{{kind}}</td><td class="years">{{years}}</td><td>{{places_text}}</td></tr>
{{/matches}}</tbody>
</table>
<form method="post" action="/write" accept-charset="utf-8" class="write">
{{>form_me}}<input type="hidden" name="to" value="{{id}}">
<input type="hidden" name="page" value="{{page}}">
<p><label for="text-{{id}}">Write to {{name}}</label><br>
<textarea id="text-{{id}}" name="text" rows="4" cols="70" maxlength="2000" required></textarea></p>
<p><button type="submit">Send</button> Your address reaches them only if you write it here.</p>
</form>
</section>
{{/results}}{{#pager}}<nav class="pager">
{{#previous}}<form method="post" action="/matches" accept-charset="utf-8">{{>form_me}}<input type="hidden" name="page" value="{{previous}}"><button type="submit" id="previous">Previous page</button></form>
{{/previous}}{{#next}}<form method="post" action="/matches" accept-charset="utf-8">{{>form_me}}<input type="hidden" name="page" value="{{next}}"><button type="submit" id="next">Next page</button></form>
{{/next}}</nav>
{{/pager}}<section>
<h2>Replace my tafel</h2>
<p>The new tafel takes the old one's place under the same id and secret.</p>
<form method="post" action="/replace" enctype="multipart/form-data" accept-charset="utf-8">
{{>form_me}}{{>form_tafel}}<p><label for="visibility">Others see it</label>
<select id="visibility" name="visibility">
<option value="keep" selected>as now</option>
<option value="visible">yes: visible in their matches</option>
<option value="hidden">no: hidden, I still see my matches and can write</option>
</select></p>
<p><button type="submit" id="replace">Replace</button></p>
</form>
</section>
<section>
<h2>Withdraw my tafel</h2>
<form method="post" action="/withdraw" accept-charset="utf-8">
{{>form_me}}<p><input type="checkbox" id="confirm" name="confirm" value="1" required>
<label for="confirm">The tafel, its lines and its messages are gone at once, for everybody.</label></p>
<p><button type="submit" id="withdraw">Withdraw</button></p>
</form>
</section>
{{>frame_foot}})";

// Takes id from the top level and carries no form_me, since no form follows that would need the id
// and secret.
constexpr std::string_view kWithdrawn =
    R"({{>frame_head}}<p>The tafel <code>{{id}}</code> is withdrawn: its lines and messages are gone.</p>
<p><a href="/">Share another</a></p>
{{>frame_foot}})";

// Needs only title and message; ViewTemplate also falls back to it.
constexpr std::string_view kError = R"({{>frame_head}}<p id="message">{{message}}</p>
<p><a href="/">Back</a></p>
{{>frame_foot}})";

// Two rules bear on content rather than looks. The h2 first-letter rule shows the heading "my
// matches" as "My matches", and pre-wrap keeps the line breaks of a message, which HTML would
// otherwise collapse into blanks.
constexpr std::string_view kStylesheet =
    R"(body { font-family: sans-serif; margin: 0; color: #222; background: #fdfdf8; }
header { background: #35506b; padding: 0.6em 1em; }
header a { color: #fff; font-weight: bold; text-decoration: none; }
main { max-width: 72em; margin: 0 auto; padding: 0 1em 2em; }
h2::first-letter { text-transform: uppercase; }
section { border-top: 1px solid #ccc; margin-top: 1.5em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
th { background: #e8ecf0; }
td.num { text-align: right; }
td.years { white-space: nowrap; }
code, textarea { font-family: monospace; }
.id { color: #666; font-family: monospace; font-size: 0.9em; }
.keep { display: grid; grid-template-columns: max-content auto; gap: 0.4em 1em; }
.keep dd { margin: 0; }
.keep code { font-size: 1.1em; background: #fff3c4; padding: 0.1em 0.3em; }
.keep-note, .notice { font-weight: bold; }
.notice { background: #e3f4e1; padding: 0.4em 0.6em; }
.message { border-left: 3px solid #35506b; padding-left: 0.6em; margin: 0.8em 0; }
.message .text { white-space: pre-wrap; }
.pager form { display: inline; }
footer { color: #666; font-size: 0.85em; max-width: 72em; margin: 0 auto; padding: 1em; }
)";

// The pieces the pages take in by name; their names are none of the
// values' keys.
const std::vector<PageTemplate> kPartials = {
    {"frame_head", kHead}, {"frame_foot", kFoot},         {"form_tafel", kTafelFields},
    {"form_me", kMe},      {"table_findings", kFindings},
};

// Copies kPartials while the program starts, so it has to stay below it: objects at namespace
// scope are initialised in the order they are defined within a source file. The list also holds
// the stylesheet, which RenderPage never renders. A new page needs an entry here as well as a case
// in ViewTemplate.
const std::vector<PageTemplate> kTemplates = [] {
  std::vector<PageTemplate> all = kPartials;
  all.insert(all.end(), {{"home", kHome},
                         {"shared", kShared},
                         {"refused", kRefused},
                         {"matches", kMatches},
                         {"withdrawn", kWithdrawn},
                         {"error", kError},
                         {"stylesheet", kStylesheet}});
  return all;
}();

std::string_view ViewTemplate(PageView view) {
  // With no default label, a compiler that checks switches over enums can warn when a new view has
  // no case. kError breaks out to the last return, which also serves a value outside the
  // enumerators.
  switch (view) {
    case PageView::kHome:
      return kHome;
    case PageView::kShared:
      return kShared;
    case PageView::kRefused:
      return kRefused;
    case PageView::kMatches:
      return kMatches;
    case PageView::kWithdrawn:
      return kWithdrawn;
    case PageView::kError:
      break;
  }
  return kError;
}

// JSON as the template's data: objects, lists and texts as they are,
// numbers as their text, true and false as themselves, null as false.
mustache::data ToData(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      mustache::data d{mustache::data::type::object};
      // Works down through nested values, which is what lets a template use dotted names such as
      // me.id or mine.line.
      for (const auto& [key, value] : j.items()) d.set(key, ToData(value));
      return d;
    }
    case nlohmann::json::value_t::array: {
      mustache::data d{mustache::data::type::list};
      // Keeps the order of the JSON array, and with it the order in which a section repeats. An
      // empty array becomes an empty list, which opens the inverted section instead, such as "None
      // yet." for messages.
      for (const nlohmann::json& value : j) d.push_back(ToData(value));
      return d;
    }
    case nlohmann::json::value_t::string:
      return mustache::data{j.get<std::string>()};
    // Booleans must not go through dump as numbers do: the text "false" would count as a value and
    // open its section.
    case nlohmann::json::value_t::boolean:
      return mustache::data{j.get<bool>() ? mustache::data::type::bool_true
                                          : mustache::data::type::bool_false};
    case nlohmann::json::value_t::null:
    // A discarded value is what the JSON library gives for a failed parse; it is treated like
    // null.
    case nlohmann::json::value_t::discarded:
      return mustache::data{mustache::data::type::bool_false};
    default:
      // Left over are mainly the signed, unsigned and floating-point numbers; 12 becomes the text
      // 12.
      return mustache::data{j.dump()};
  }
}

}  // namespace

// values has to be a JSON object, as the partials are added to it by name and the templates look
// up their keys in it.
std::string RenderPage(PageView view, const nlohmann::json& values) {
  mustache::data data = ToData(values);
  for (const PageTemplate& t : kPartials) {
    const std::string text(t.text);
    // The partials share one set of keys with the values, which is why their names must not clash.
    // The library calls the lambda only when a template names the partial, so the lambda keeps its
    // own copy of the text until then.
    data.set(std::string(t.name), mustache::partial([text] { return text; }));
  }
  mustache::mustache page{std::string(ViewTemplate(view))};
  // Catches a template that does not parse, such as one with an unclosed section. The templates
  // are constants, so this is an error in the program and not in the values, hence logic_error.
  // The check covers the page's own template and comes before any partial is expanded.
  if (!page.is_valid())
    throw std::logic_error("a page template is broken: " + page.error_message());
  return page.render(data);
}

// The view points into a constant and stays valid for the whole run. The text is handed out as it
// stands, without passing through mustache.
std::string_view PageStylesheet() { return kStylesheet; }

// Returns a reference to the list built at startup, so callers need not copy it, but code that
// runs during the initialisation of another source file may find it not yet built.
const std::vector<PageTemplate>& PageTemplates() { return kTemplates; }

}  // namespace kinfold
