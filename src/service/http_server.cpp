// The server loop: accepts connections and reads requests with Beast,
// hands each whole request to HandleRequest, writes the answer and keeps
// the connection for the next one. Everything about sockets lives here.
#include "service/http_server.h"

#include <time.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/lines.h"

namespace kinfold {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kLingerTime{1};  // reading what a refused client still sends

std::string UtcNow() {
  const time_t t = time(nullptr);
  struct tm tm {};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

class HttpServer::Impl {
 public:
  Impl(Service& service, ServerOptions options, std::function<void(std::string_view)> log)
      : service_(service),
        options_(std::move(options)),
        log_(std::move(log)),
        acceptor_(io_),
        signals_(io_, SIGTERM, SIGINT),
        control_(asio::make_strand(io_)),
        drain_timer_(control_) {}

  unsigned short Listen() {
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options_.host, ec);
    if (ec) throw std::runtime_error("not an IP address: " + options_.host);
    const tcp::endpoint endpoint(address, options_.port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      throw std::runtime_error("cannot listen on " + options_.host + ":" +
                               std::to_string(options_.port) + ": " + ec.message());
    }
    return acceptor_.local_endpoint().port();
  }

  void Run() {
    signals_.async_wait(asio::bind_executor(control_, [this](const beast::error_code& ec, int) {
      if (!ec) Drain();
    }));
    Accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < options_.threads; ++i) threads.emplace_back([this] { io_.run(); });
    io_.run();
    for (std::thread& t : threads) t.join();
    stopped_ = true;
  }

  class Session;

  void Accept() {
    // The acceptor is touched only on the control strand, where the drain
    // closes it.
    acceptor_.async_accept(
        asio::make_strand(io_),
        asio::bind_executor(control_, [this](beast::error_code ec, tcp::socket s) {
          if (ec) {
            if (!acceptor_.is_open()) return;  // closed by the drain
          } else {
            Opened(std::move(s));
          }
          if (acceptor_.is_open()) Accept();
        }));
  }

  void Opened(tcp::socket socket);
  void Drain();
  void Closed(Session* session);
  void CheckDrained();

  void Log(const std::string& method, std::string_view path, int status, Clock::time_point start) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    log_(UtcNow() + " " + EscapeControlBytes(method) + " " + EscapeControlBytes(path) + " " +
         std::to_string(status) + " " + std::to_string(ms) + " ms");
  }

  Service& service_;
  ServerOptions options_;
  std::function<void(std::string_view)> log_;
  std::atomic<bool> draining_{false};
  std::atomic<bool> stopped_{false};  // Run returned: sessions left are only destroyed
  // Declared before the context, so that the sessions its handlers still
  // hold can leave the registry as the context is destroyed.
  std::mutex sessions_mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  // The drain and its timer, one at a time.
  asio::strand<asio::io_context::executor_type> control_;
  asio::steady_timer drain_timer_;
};

class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
  ~Session() { server_.Closed(this); }

  void Start(bool refuse) {
    if (refuse) {
      Respond(JsonError(503, "the server has too many connections; try again shortly"), false, 11,
              "", "");
      return;
    }
    WaitForNext(server_.options_.request_timeout);
  }

  // Called on the session's strand by the drain: a connection between
  // requests is closed now, one inside a request after its answer.
  void StopIfIdle() {
    if (idle_) {
      beast::error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
      stream_.close();
    }
  }

  auto executor() { return stream_.get_executor(); }

 private:
  // Before a request: its first byte must come within the time (the idle
  // time between requests); from there the request has its own time.
  void WaitForNext(std::chrono::milliseconds timeout) {
    idle_ = true;
    if (server_.draining_) return Close();
    if (buffer_.size() > 0) return ReadHeader();
    stream_.expires_after(timeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    idle_ = false;
    start_ = Clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options_.header_limit));
    parser_->body_limit(BodyLimit("", "/"));
    stream_.expires_after(server_.options_.request_timeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Failed(ec);
    const auto& header = parser_->get();
    const std::string target(header.target());
    const std::string_view path = std::string_view(target).substr(0, target.find('?'));
    parser_->body_limit(BodyLimit(header.method_string(), path));
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code e, std::size_t) { self->OnRequest(e); });
  }

  void Failed(beast::error_code ec) {
    if (ec == http::error::header_limit) {
      return Respond(JsonError(431, "the request's header is larger than 8 KiB"), false, 0, "", "");
    }
    if (ec == http::error::body_limit) {
      return Respond(JsonError(413, "the body is larger than this route takes"), false, 0, Method(),
                     Path());
    }
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof || !parser_ || !parser_->got_some()) {
      return Close();
    }
    return Respond(JsonError(400, "the request cannot be read as HTTP/1.1"), false, 0, "", "");
  }

  std::string Method() const {
    return parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string())
                                                : std::string("-");
  }
  std::string Path() const {
    if (!parser_ || !parser_->is_header_done()) return "-";
    const std::string target(parser_->get().target());
    return target.substr(0, target.find('?'));
  }

  void OnRequest(beast::error_code ec) {
    if (ec) return Failed(ec);
    http::request<http::string_body> message = parser_->release();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.emplace_back(AsciiLower(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    beast::error_code endpoint_error;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(endpoint_error);
    request.client = endpoint_error ? "-" : peer.address().to_string();
    const HttpResponse response = HandleRequest(request, server_.service_);
    const std::string path(request.Path());
    Respond(response, message.keep_alive() && !server_.draining_, message.version(), request.method,
            path);
  }

  static std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }

  void Respond(const HttpResponse& response, bool keep_alive, unsigned version,
               const std::string& method, const std::string& path) {
    auto out = std::make_shared<http::response<http::string_body>>();
    out->version(version == 10 ? 10 : 11);
    out->result(static_cast<unsigned>(response.status));
    out->set(http::field::server, "tafeld");
    if (!response.content_type.empty()) out->set(http::field::content_type, response.content_type);
    out->set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response.headers) out->set(name, value);
    out->body() = response.body;
    out->keep_alive(keep_alive);
    out->prepare_payload();
    if (!method.empty()) {
      server_.service_.metrics.Record(RouteName(method, path), response.status,
                                      std::chrono::duration<double>(Clock::now() - start_).count());
      server_.Log(method, path, response.status, start_);
    }
    stream_.expires_after(server_.options_.request_timeout);
    http::async_write(
        stream_, *out,
        [self = shared_from_this(), out, keep_alive](beast::error_code ec, std::size_t) {
          if (ec) return self->Close();
          if (keep_alive) return self->WaitForNext(self->server_.options_.idle_timeout);
          self->Linger();
        });
  }

  // After a last answer: no more from us, and what the client still sends
  // is read and dropped for a moment, so that it reads the answer rather
  // than a reset.
  void Linger() {
    idle_ = true;
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    if (linger_until_ == Clock::time_point{}) linger_until_ = Clock::now() + kLingerTime;
    const auto left = linger_until_ - Clock::now();
    if (left <= Clock::duration::zero()) return Close();
    stream_.expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(left));
    stream_.async_read_some(asio::buffer(discard_),
                            [self = shared_from_this()](beast::error_code e, std::size_t) {
                              if (e) return self->Close();
                              self->Linger();
                            });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point linger_until_{};
  std::array<char, 4096> discard_{};
  bool idle_ = false;
};

void HttpServer::Impl::Opened(tcp::socket socket) {
  auto session = std::make_shared<Session>(*this, std::move(socket));
  bool refuse = false;
  {
    std::lock_guard lock(sessions_mutex_);
    refuse = sessions_.size() >= static_cast<std::size_t>(options_.max_connections);
    sessions_.emplace(session.get(), session);
  }
  session->Start(refuse);
}

void HttpServer::Impl::Closed(Session* session) {
  bool last = false;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.erase(session);
    last = sessions_.empty();
  }
  if (last && draining_ && !stopped_) asio::post(control_, [this] { CheckDrained(); });
}

void HttpServer::Impl::CheckDrained() {
  std::lock_guard lock(sessions_mutex_);
  if (sessions_.empty()) drain_timer_.cancel();
}

void HttpServer::Impl::Drain() {
  draining_ = true;
  beast::error_code ec;
  acceptor_.close(ec);
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(sessions_mutex_);
    for (auto& [pointer, weak] : sessions_) {
      if (auto s = weak.lock()) open.push_back(std::move(s));
    }
  }
  if (open.empty()) return;
  drain_timer_.expires_after(options_.drain_timeout);
  drain_timer_.async_wait([this](const beast::error_code& e) {
    if (!e) io_.stop();  // requests still running after the drain time are cut off
  });
  for (auto& s : open) {
    asio::post(s->executor(), [s] { s->StopIfIdle(); });
  }
  open.clear();
  CheckDrained();
}

HttpServer::HttpServer(Service& service, ServerOptions options,
                       std::function<void(std::string_view)> log)
    : impl_(std::make_unique<Impl>(service, std::move(options), std::move(log))) {}
HttpServer::~HttpServer() = default;
unsigned short HttpServer::Listen() { return impl_->Listen(); }
void HttpServer::Run() { impl_->Run(); }

}  // namespace kinfold
