#include "service/pages.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/cp437.h"
#include "service/page_form.h"
#include "service/page_views.h"

namespace kinfold {
namespace {

using json = nlohmann::json;

// The page loads its stylesheet from this server and nothing else; its
// forms go to this server only; no other site may frame it.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'; "
    "base-uri 'none'";

HttpResponse Page(int status, PageView view, const json& values) {
  HttpResponse r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = RenderPage(view, values);
  r.headers = {{"Content-Security-Policy", kPolicy},
               {"X-Content-Type-Options", "nosniff"},
               {"X-Frame-Options", "DENY"},
               // Other sites learn nothing of where a link came from; this
               // one keeps a true Origin on its own forms.
               {"Referrer-Policy", "same-origin"},
               // The pages show secrets: no cache keeps them.
               {"Cache-Control", "no-store"}};
  return r;
}

HttpResponse ErrorPage(int status, std::string_view title, std::string_view message) {
  return Page(status, PageView::kError, {{"title", title}, {"message", message}});
}

// An answer of the API that is not what the page asked for, as a page: its
// status, its sentence, and the wait it asks for.
HttpResponse ApiErrorPage(const HttpResponse& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  std::string message = body.is_object() ? body.value("error", "") : "";
  if (message.empty()) message = "the request failed";
  message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  if (message.back() != '.') message += '.';
  std::string title = "Not done";
  if (answer.status == 404) {
    title = "No such tafel";
    message = "No tafel has this id and secret.";
  } else if (answer.status == 429) {
    title = "Too many requests";
  } else if (answer.status == 503) {
    title = "Try again shortly";
  } else if (answer.status == 413) {
    title = "Too large";
  }
  HttpResponse page = ErrorPage(answer.status, title, message);
  for (const auto& [name, value] : answer.headers)
    if (name == "Retry-After") page.headers.emplace_back(name, value);
  return page;
}

HttpResponse SeeOther(std::string_view location) {
  HttpResponse r;
  r.status = 303;
  r.headers = {{"Location", std::string(location)}, {"Cache-Control", "no-store"}};
  return r;
}

// Ids are URL-safe; anything else names no tafel, and never reaches a path.
bool ValidId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A whole number of a form, within its bounds; the fallback when it is
// empty or not a number.
int FormNumber(const FormData& form, std::string_view name, int fallback, int low, int high) {
  const std::string text = form.Get(name);
  if (text.empty() || text.size() > 6) return fallback;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    n = n * 10 + (c - '0');
  }
  return n < low ? low : n > high ? high : n;
}

// What the page knows of the researcher's own tafel, sent along in every
// form.
struct Owner {
  std::string id, secret;
  int slack = 0;
  json Values() const { return {{"id", id}, {"secret", secret}, {"slack", std::to_string(slack)}}; }
};

std::string Lines(int n) { return n == 1 ? "1 line" : std::to_string(n) + " lines"; }

class PageRoutes {
 public:
  PageRoutes(const HttpRequest& request, Service& service) : request_(request), service_(service) {}

  HttpResponse Answer() {
    const std::string_view path = request_.Path();
    const bool form_route = path == "/share" || path == "/matches" || path == "/write" ||
                            path == "/messages/delete" || path == "/replace" || path == "/withdraw";
    if (path == "/" || path == "/style.css") {
      if (request_.method != "GET" && request_.method != "HEAD") return NotAllowed("GET");
      if (path == "/style.css") return Stylesheet();
      return Page(200, PageView::kHome, {{"title", "Share your tafel"}});
    }
    if (!form_route) {
      return ErrorPage(404, "Not found", "There is no such page here.");
    }
    // A form reloaded or bookmarked: its fields are gone, start again.
    if (request_.method == "GET" || request_.method == "HEAD") return SeeOther("/");
    if (request_.method != "POST") return NotAllowed("POST");
    const std::optional<std::string> origin = request_.Header("origin");
    const std::optional<std::string> site = request_.Header("sec-fetch-site");
    if (!SameOriginPost(request_.Header("host").value_or(""),
                        origin ? std::optional<std::string_view>(*origin) : std::nullopt,
                        site ? std::optional<std::string_view>(*site) : std::nullopt)) {
      return ErrorPage(403, "Refused",
                       "This form was sent from another site. Open this page and send it from "
                       "here.");
    }
    std::optional<FormData> form =
        ParseForm(request_.Header("content-type").value_or(""), request_.body);
    if (!form) return ErrorPage(400, "Not understood", "The form came in a way it cannot be read.");
    form_ = std::move(*form);
    if (path == "/share") return Share();
    owner_ = {form_.Get("id"), form_.Get("secret"), FormNumber(form_, "slack", 0, 0, 9999)};
    if (!ValidId(owner_.id) || owner_.secret.empty()) {
      return ErrorPage(404, "No such tafel", "No tafel has this id and secret.");
    }
    if (path == "/matches") return Matches(FormNumber(form_, "page", 1, 1, 1000000), "");
    if (path == "/write") return Write();
    if (path == "/messages/delete") return DeleteMessage();
    if (path == "/replace") return Replace();
    return Withdraw();
  }

 private:
  HttpResponse NotAllowed(std::string_view allow) {
    HttpResponse r = ErrorPage(405, "Not allowed", "This page does not take that method.");
    r.headers.emplace_back("Allow", std::string(allow));
    return r;
  }

  HttpResponse Stylesheet() {
    HttpResponse r;
    r.content_type = "text/css; charset=utf-8";
    r.body = std::string(PageStylesheet());
    r.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "max-age=3600"}};
    return r;
  }

  // The same request an API client would send, answered by the same code.
  HttpResponse Api(std::string method, std::string target, std::string body = "",
                   std::string content_type = "") {
    HttpRequest api;
    api.method = std::move(method);
    api.target = std::move(target);
    api.body = std::move(body);
    api.client = request_.client;
    if (!owner_.secret.empty())
      api.headers.emplace_back("authorization", "Bearer " + owner_.secret);
    if (!content_type.empty()) api.headers.emplace_back("content-type", std::move(content_type));
    if (const auto host = request_.Header("host")) api.headers.emplace_back("host", *host);
    return HandleRequest(api, service_);
  }

  // The tafel of a form: the file chosen, else the text pasted (typed as
  // Unicode, kept as code page 437 like a file); an error page when there
  // is neither or the text holds a character a tafel cannot.
  std::optional<std::string> TafelBytes(HttpResponse& error) {
    for (const FormField& f : form_.fields()) {
      if (f.name == "file" && f.filename && !f.value.empty()) return f.value;
    }
    const std::string text = form_.Get("text");
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      error = ErrorPage(400, "No tafel", "Choose a tafel file or paste its text.");
      return std::nullopt;
    }
    std::optional<std::string> bytes = Utf8ToCp437(text);
    if (!bytes) {
      error = ErrorPage(422, "Not a tafel",
                        "The pasted text holds a character that a Tiny Tafel cannot hold (code "
                        "page 437).");
      return std::nullopt;
    }
    return bytes;
  }

  static json Findings(const json& list) { return list.is_array() ? list : json::array(); }

  HttpResponse Share() {
    HttpResponse error;
    const std::optional<std::string> bytes = TafelBytes(error);
    if (!bytes) return error;
    const bool hidden = form_.Has("hidden");
    const HttpResponse answer =
        Api("POST", hidden ? "/api/tafels?hidden=1" : "/api/tafels", *bytes, "text/plain");
    json body = json::parse(answer.body, nullptr, false);
    if (answer.status == 422 && body.is_object()) return Refused(body);
    if (answer.status != 201 || !body.is_object()) return ApiErrorPage(answer);
    owner_ = {body.value("id", ""), body.value("secret", ""), 0};
    body["title"] = "Your tafel is shared";
    body["lines"] = Lines(body.value("lines", 0));
    body["findings"] = Findings(body["warnings"]);
    body["has_warnings"] = !body["findings"].empty();
    body["me"] = owner_.Values();
    return Page(201, PageView::kShared, body);
  }

  HttpResponse Refused(json body) {
    body["title"] = "Your tafel was not stored";
    body["findings"] = Findings(body["reasons"]);
    std::string error = body.value("error", "the tafel was refused");
    if (!error.empty())
      error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
    body["error"] = error;
    return Page(422, PageView::kRefused, body);
  }

  // The tafel's matches, messages, and the forms to write, replace and
  // withdraw; notice tells what the last form did.
  HttpResponse Matches(int page, const std::string& notice, json warnings = json::array()) {
    const std::string base = "/api/tafels/" + owner_.id;
    const HttpResponse answer = Api("GET", base + "/matches?slack=" + std::to_string(owner_.slack) +
                                               "&page=" + std::to_string(page));
    json values = json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !values.is_object()) return ApiErrorPage(answer);
    const HttpResponse messages = Api("GET", base + "/messages");
    const json received = json::parse(messages.body, nullptr, false);
    if (messages.status != 200 || !received.is_object()) return ApiErrorPage(messages);

    for (json& researcher : values["results"]) {
      for (json& m : researcher["matches"]) {
        std::string years;
        if (m["from"].is_number() && m["to"].is_number()) {
          years = std::to_string(m["from"].get<int>());
          if (m["to"] != m["from"]) years += "-" + std::to_string(m["to"].get<int>());
        }
        m["years"] = years;
        std::string places;
        for (const json& p : m["places"])
          places += (places.empty() ? "" : " ") + p.get<std::string>();
        m["places_text"] = places;
      }
    }
    const int pages = values.value("pages", 1), current = values.value("page", 1);
    const int researchers = values.value("researchers", 0);
    values["title"] = "my matches";
    values["has_results"] = researchers > 0;
    values["researchers"] = researchers == 1 ? "1 researcher shares"
                                             : std::to_string(researchers) + " researchers share";
    values["slack_years"] = owner_.slack > 0 ? json(std::to_string(owner_.slack)) : json(false);
    values["pager"] = pages > 1;
    values["previous"] = current > 1 ? json(current - 1) : json(false);
    values["next"] = current < pages ? json(current + 1) : json(false);
    values["messages"] = received.value("messages", json::array());
    for (json& m : values["messages"]) {
      // "2026-12-25T21:00:00Z" as "2026-12-25 21:00 UTC"
      std::string sent = m.value("sent", "");
      if (sent.size() == 20 && sent[10] == 'T')
        sent = sent.substr(0, 10) + " " + sent.substr(11, 5) + " UTC";
      m["sent"] = sent;
    }
    values["me"] = owner_.Values();
    if (!notice.empty()) values["notice"] = notice;
    values["has_warnings"] = !warnings.empty();
    values["findings"] = std::move(warnings);
    return Page(200, PageView::kMatches, values);
  }

  // A sentence of the API's error for a notice: capitalised, with its stop.
  static std::string Sentence(const HttpResponse& answer) {
    const json body = json::parse(answer.body, nullptr, false);
    std::string s = body.is_object() ? body.value("error", "") : "";
    if (s.empty()) return "It did not work.";
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (s.back() != '.') s += '.';
    return s;
  }

  HttpResponse Write() {
    const std::string to = form_.Get("to");
    const int page = FormNumber(form_, "page", 1, 1, 1000000);
    if (!ValidId(to)) return Matches(page, "There is no such researcher to write to.");
    const json message = {{"to", to}, {"text", form_.Get("text")}};
    const HttpResponse answer =
        Api("POST", "/api/tafels/" + owner_.id + "/messages",
            message.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    if (answer.status == 503) return ApiErrorPage(answer);
    if (answer.status != 201) return Matches(page, "Not sent. " + Sentence(answer));
    return Matches(page, "Your message to " + NameOf(to, page) + " was sent.");
  }

  // The N line of a researcher on the given page of matches, or the id.
  std::string NameOf(const std::string& id, int page) {
    const HttpResponse answer =
        Api("GET", "/api/tafels/" + owner_.id + "/matches?slack=" + std::to_string(owner_.slack) +
                       "&page=" + std::to_string(page));
    const json values = json::parse(answer.body, nullptr, false);
    if (values.is_object()) {
      for (const json& r : values.value("results", json::array()))
        if (r.value("id", "") == id) return r.value("name", id);
    }
    return id;
  }

  HttpResponse DeleteMessage() {
    const std::string message = form_.Get("message");
    if (!ValidId(message)) return Matches(1, "There is no such message.");
    const HttpResponse answer = Api("DELETE", "/api/tafels/" + owner_.id + "/messages/" + message);
    if (answer.status == 503 || answer.status == 429) return ApiErrorPage(answer);
    // A wrong secret shows as such when the matches are asked for.
    return Matches(1,
                   answer.status == 204 ? "The message is deleted." : "There is no such message.");
  }

  HttpResponse Replace() {
    HttpResponse error;
    const std::optional<std::string> bytes = TafelBytes(error);
    if (!bytes) return error;
    // Whether others see it changes only when the researcher says so.
    const std::string visibility = form_.Get("visibility");
    const std::string query = visibility == "hidden"    ? "?hidden=1"
                              : visibility == "visible" ? "?hidden=0"
                                                        : "";
    const HttpResponse answer =
        Api("PUT", "/api/tafels/" + owner_.id + query, *bytes, "text/plain");
    const json body = json::parse(answer.body, nullptr, false);
    if (answer.status == 422 && body.is_object()) return Refused(body);
    if (answer.status != 200 || !body.is_object()) return ApiErrorPage(answer);
    std::string notice = "Your tafel is replaced: " + Lines(body.value("lines", 0)) + " stored";
    if (body.value("hidden", false)) notice += ", hidden from other researchers";
    return Matches(1, notice + ".", Findings(body["warnings"]));
  }

  HttpResponse Withdraw() {
    if (!form_.Has("confirm")) return Matches(1, "Tick the box to withdraw the tafel.");
    const HttpResponse answer = Api("DELETE", "/api/tafels/" + owner_.id);
    if (answer.status != 204) return ApiErrorPage(answer);
    return Page(200, PageView::kWithdrawn,
                {{"title", "Your tafel is withdrawn"}, {"id", owner_.id}});
  }

  const HttpRequest& request_;
  Service& service_;
  FormData form_;
  Owner owner_;
};

}  // namespace

HttpResponse HandlePage(const HttpRequest& request, Service& service) {
  HttpResponse response = PageRoutes(request, service).Answer();
  // A HEAD is answered as its GET, without the body.
  if (request.method == "HEAD") response.body.clear();
  return response;
}

}  // namespace kinfold
