/*
 * Sends one HTTP request through libcurl and blocks until there is an answer or a reason for
 * having none. Send sets up a fresh handle and performs it in a loop, one pass for each redirect
 * it agrees to follow. While a pass runs, libcurl calls OnBody, OnHeader and OnProgress, which
 * fill the response and leave flags in a Transfer shared with Send. Send reads those flags before
 * the curl code, because the code alone does not say why a callback gave up.
 */
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "host/lines.h"
#include "share/http_transport.h"

namespace kinfold {
namespace {

constexpr int kMostRedirects = 5;

void InitialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Zero counts as unset, because libcurl takes a total timeout of 0 as no limit at all. A value of
// "30" becomes 30,000 ms.
std::optional<std::chrono::milliseconds> SecondsFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> seconds = DigitsValue(text, 6);
  if (!seconds || *seconds == 0) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

// Lives on the stack of Send and owns neither pointer. A callback sets a flag just before it makes
// libcurl abort.
struct Transfer {
  const CurlSettings* settings = nullptr;
  HttpResponse* response = nullptr;
  bool too_large = false;
  bool stopped = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // The limit itself still fits: with a limit of 100 and 90 bytes held, a piece of 10 is taken and
  // one of 11 is refused whole. Returning 0 for a piece that has bytes makes libcurl end the
  // transfer with a write error.
  if (transfer->response->body.size() + bytes > transfer->settings->answer_limit) {
    transfer->too_large = true;
    return 0;
  }
  transfer->response->body.append(data, bytes);
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  constexpr std::string_view kRetryAfter = "RETRY-AFTER:";
  // libcurl hands over one header line at a time, line end included. A line shorter than the key
  // gives a shorter substr and simply does not match.
  if (AsciiUpper(line.substr(0, kRetryAfter.size())) == kRetryAfter) {
    transfer->response->retry_after =
        StripTrailingBlanks(TrimLeadingBlanks(line.substr(kRetryAfter.size())));
    while (!transfer->response->retry_after.empty() &&
           (transfer->response->retry_after.back() == '\r' ||
            transfer->response->retry_after.back() == '\n')) {
      transfer->response->retry_after.pop_back();
    }
  }
  return size * count;
}

// libcurl calls this regularly even while no data moves, so a stop also works during a silent
// wait. A result other than 0 aborts the transfer; an empty keep_going never does.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->settings->keep_going && !transfer->settings->keep_going()) {
    transfer->stopped = true;
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// "scheme://host:port" of an address, with the scheme's own port filled in;
// nothing for an address that cannot be read.
std::optional<std::string> Origin(const std::string& url) {
  std::unique_ptr<CURLU, CurlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
      return std::nullopt;
    }
    origin += AsciiUpper(text);
    origin += '|';
    curl_free(text);
  }
  return origin;
}

TransportFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportFailure::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransportFailure::kStopped;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_URL_MALFORMAT:
      return TransportFailure::kUnreachable;
    default:
      return TransportFailure::kOther;
  }
}

}  // namespace

CurlSettings CurlSettingsFromEnvironment() {
  CurlSettings settings;
  // A variable that gives no value leaves the default of CurlSettings in place.
  if (auto t = SecondsFromEnvironment("KINFOLD_CONNECT_TIMEOUT")) settings.connect_timeout = *t;
  if (auto t = SecondsFromEnvironment("KINFOLD_REQUEST_TIMEOUT")) settings.total_timeout = *t;
  return settings;
}

CurlTransport::CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {
  InitialiseCurl();
}

// Returns true for any HTTP status, 404 and 500 included; false means that error is filled in, and
// response may then hold part of an answer.
bool CurlTransport::Send(const HttpRequest& request, HttpResponse& response,
                         TransportError& error) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    error = {TransportFailure::kOther, "cannot start a request"};
    return false;
  }
  std::unique_ptr<curl_slist, CurlDeleter> headers;
  auto add_header = [&](const std::string& header) {
    // Appending returns the head of the list, so ownership is released to the call and taken back
    // from its result.
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  };
  add_header("Accept: application/json, text/tab-separated-values, text/plain");
  // A header name with nothing after the colon removes the one libcurl would add itself, so a
  // large body is not held back waiting for "100 Continue".
  add_header("Expect:");
  if (!request.content_type.empty()) add_header("Content-Type: " + request.content_type);
  if (!request.bearer.empty()) add_header("Authorization: Bearer " + request.bearer);

  CURL* c = curl.get();
  char message[CURL_ERROR_SIZE] = "";
  Transfer transfer{&settings_, &response};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are left to the loop below, which compares origins before anything is sent on.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_timeout.count()));
  // The limit holds for each perform, not for the whole call: with 60 seconds and five redirects
  // followed, six requests may take up to 360 seconds.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "kinfold");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  // Without this libcurl keeps progress reports off and never calls OnProgress.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.method != "GET" && request.method != "DELETE") {
    // libcurl keeps the pointer and does not copy the body, so request must stay unchanged until
    // Send returns. The explicit size lets a body with NUL bytes go out whole. POSTFIELDS also
    // implies POST, which the CUSTOMREQUEST above overrides for a method such as PUT.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  const std::optional<std::string> origin = Origin(request.url);
  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    // Each pass starts empty, otherwise the body and Retry-After of a redirect would mix with the
    // final answer.
    response = HttpResponse();
    message[0] = '\0';
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      if (transfer.too_large) {
        error = {
            TransportFailure::kOther,
            "the answer is larger than " + std::to_string(settings_.answer_limit >> 20) + " MB"};
      } else if (transfer.stopped) {
        error = {TransportFailure::kStopped, "stopped"};
      } else {
        // libcurl does not fill the message buffer for every error, hence the general text as a
        // fallback.
        error = {FailureOf(code), message[0] != '\0' ? message : curl_easy_strerror(code)};
      }
      return false;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
      response.content_type = type;
    }
    char* location = nullptr;
    // libcurl gives the target as an absolute address, even when the Location header was relative.
    // A 3xx answer without one, such as 304, is returned as the answer.
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    if (status < 300 || status >= 400 || location == nullptr) return true;
    // The secret goes along with the request: only to the same server, and
    // never from HTTPS down to HTTP.
    const std::string next = location;
    // The test of origin itself matters: two unreadable addresses would both give nothing and
    // compare equal.
    if (!origin || Origin(next) != origin) {
      error = {TransportFailure::kRefusedRedirect,
               "the server sends the request on to " + next + ", another host; not followed"};
      return false;
    }
    // The count starts at 0, so five redirects are followed and the sixth is refused.
    if (redirects == kMostRedirects) {
      error = {TransportFailure::kOther,
               "more than " + std::to_string(kMostRedirects) + " redirects"};
      return false;
    }
    // Only the address changes; method, body and headers stay set on the handle and go out again,
    // whichever 3xx status came back.
    url = next;
  }
}

}  // namespace kinfold
