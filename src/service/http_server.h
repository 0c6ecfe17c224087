#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/service.h"

namespace kinfold {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port
  int threads = 1;
  int max_connections = 512;  // past it a new connection gets 503
  std::size_t header_limit = 8 * 1024;
  std::chrono::milliseconds request_timeout{10000};  // the whole request, from its first byte
  std::chrono::milliseconds idle_timeout{5000};      // between requests on one connection
  std::chrono::milliseconds drain_timeout{10000};    // for requests in flight after SIGTERM
};

// The HTTP/1.1 server: Boost.Beast on Asio, asynchronous, every connection
// bounded in header size, body size (also chunked, counted as it arrives),
// time per request and idle time. Requests go to HandleRequest.
class HttpServer {
 public:
  // log: one line per request (without its line end).
  HttpServer(Service& service, ServerOptions options, std::function<void(std::string_view)> log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; the port bound (the one asked for, or the free one
  // given for 0). Throws std::runtime_error with the reason.
  unsigned short Listen();
  // Serves on `threads` threads until SIGTERM or SIGINT, then stops
  // accepting, lets the requests in flight finish within the drain time
  // and returns.
  void Run();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kinfold
