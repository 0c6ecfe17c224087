#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/service.h"

namespace kinfold {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port
  int threads = 1;             // workers answering requests that only read
  int write_threads = 2;       // workers of their own for those that change the store
  int io_threads = 1;          // reading requests and writing answers
  int max_connections = 512;   // past it a new connection gets 503
  // Open connections from one client address; past it 429. The trusted
  // proxies have no such cap.
  int max_connections_per_address = 64;
  // Peers whose X-Forwarded-For names the client (its last address).
  std::vector<std::string> trusted_proxies;
  std::size_t header_limit = 8 * 1024;
  std::chrono::milliseconds request_timeout{10000};  // the whole request, from its first byte
  std::chrono::milliseconds idle_timeout{5000};      // between requests on one connection
  std::chrono::milliseconds drain_timeout{10000};    // for requests in flight after SIGTERM
};

// The HTTP/1.1 server: Boost.Beast on Asio, asynchronous, every connection
// bounded in header size, body size (also chunked, counted as it arrives),
// time per request and idle time. The io threads read requests and write
// answers; the handler runs on a pool of workers, those that change the
// store on a pool of their own, so that writes are answered however long
// the reads take.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // log: one line per request (without its line end). handler: the
  // answer to a request, HandleRequest on the service unless given.
  HttpServer(Service& service, ServerOptions options, std::function<void(std::string_view)> log,
             Handler handler = {});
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
  // What SIGTERM does, from any thread.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kinfold
