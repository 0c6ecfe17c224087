#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "host/error.h"

namespace kinfold {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string content_type;  // of the body, when there is one
  std::string body;
  // Sent only as "Authorization: Bearer SECRET", never in the address.
  std::string bearer;
};

struct HttpResponse {
  int status = 0;
  std::string content_type;
  std::string retry_after;
  std::string body;
};

// Why a request got no answer.
enum class TransportFailure {
  kUnreachable,  // no connection, a name that does not resolve, a broken TLS handshake
  kTimedOut,
  kStopped,  // the caller's keep_going said no
  kRefusedRedirect,
  kOther,
};

struct TransportError {
  TransportFailure failure = TransportFailure::kOther;
  std::string message;
};

// Where the requests of the client go. The real one speaks HTTP and HTTPS;
// tests put canned answers behind it.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // The answer, whatever its status, or why there was none.
  virtual bool Send(const HttpRequest& request, HttpResponse& response, TransportError& error) = 0;
};

struct CurlSettings {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds total_timeout{std::chrono::seconds(60)};
  // Asked while a request waits; false stops it (Esc in kinfold).
  std::function<bool()> keep_going;
  // The largest answer taken in.
  std::size_t answer_limit = std::size_t{256} << 20;
};

// The settings with the timeouts of KINFOLD_CONNECT_TIMEOUT and
// KINFOLD_REQUEST_TIMEOUT (seconds) when they are set to a number.
CurlSettings CurlSettingsFromEnvironment();

// HTTP and HTTPS through libcurl: certificates and host names checked, a
// proxy from the usual environment variables (http_proxy, https_proxy,
// no_proxy ...), a redirect followed only to the same scheme, host and
// port, with the same request.
class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlSettings settings = {});
  bool Send(const HttpRequest& request, HttpResponse& response, TransportError& error) override;

 private:
  CurlSettings settings_;
};

}  // namespace kinfold
