// The server loop: accepts connections and reads requests with Beast on
// the io threads, hands each whole request to a worker, writes the answer
// (whole, or piece by piece as a producer makes it) and keeps the
// connection for the next one. Everything about sockets lives here.
#include "service/http_server.h"

#include <time.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
// Pieces of a streamed body made and not yet sent, at most: the producer
// waits for the reader beyond them.
constexpr std::size_t kMaxQueuedPieces = 4;
// The socket's own expiry, after the request's time: only a backstop, the
// request's timer answers 408 before it.
constexpr std::chrono::seconds kBackstop{5};
// A request handled for this long gives back the memory it freed.
constexpr std::chrono::milliseconds kLongRequest{50};

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// An address as the server writes it ("::ffff:1.2.3.4" stays as it is);
// empty when the text is none.
std::string NormalAddress(std::string_view text) {
  beast::error_code ec;
  const asio::ip::address a = asio::ip::make_address(std::string(text), ec);
  return ec ? std::string() : a.to_string();
}

// The client a trusted proxy names: the last address of its
// X-Forwarded-For (the one it added itself; those before it came from the
// client and prove nothing).
std::string ForwardedClient(const HttpRequest& request) {
  std::string_view last;
  for (const auto& [name, value] : request.headers) {
    if (name == "x-forwarded-for") last = value;
  }
  const std::size_t comma = last.rfind(',');
  std::string_view item = comma == std::string_view::npos ? last : last.substr(comma + 1);
  while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
  while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
  return NormalAddress(item);
}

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
  Impl(Service& service, ServerOptions options, std::function<void(std::string_view)> log,
       Handler handler)
      : service_(service),
        options_(std::move(options)),
        log_(std::move(log)),
        handler_(std::move(handler)),
        acceptor_(io_),
        signals_(io_, SIGTERM, SIGINT),
        control_(asio::make_strand(io_)),
        drain_timer_(control_) {
    if (!handler_) handler_ = [this](const HttpRequest& r) { return HandleRequest(r, service_); };
    for (const std::string& p : options_.trusted_proxies) {
      const std::string a = NormalAddress(p);
      if (!a.empty()) trusted_.insert(a);
    }
  }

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
    readers_.emplace(static_cast<std::size_t>(std::max(1, options_.threads)));
    writers_.emplace(static_cast<std::size_t>(std::max(1, options_.write_threads)));
    Accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < options_.io_threads; ++i) threads.emplace_back([this] { io_.run(); });
    io_.run();
    for (std::thread& t : threads) t.join();
    stopped_ = true;
    // What the workers still run finishes; what waits for them is dropped.
    readers_->stop();
    writers_->stop();
    readers_->join();
    writers_->join();
  }

  void Stop() {
    asio::post(control_, [this] { Drain(); });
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
  void Closed(Session* session, const std::string& address);
  void CheckDrained();

  bool Trusted(const std::string& address) const { return trusted_.contains(address); }

  void Log(const std::string& method, std::string_view path, int status, Clock::time_point start,
           std::string_view note = {}) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    log_(UtcNow() + " " + EscapeControlBytes(method) + " " + EscapeControlBytes(path) + " " +
         std::to_string(status) + " " + std::to_string(ms) + " ms" + std::string(note));
  }

  Service& service_;
  ServerOptions options_;
  std::function<void(std::string_view)> log_;
  Handler handler_;
  std::unordered_set<std::string> trusted_;
  std::atomic<bool> draining_{false};
  std::atomic<bool> stopped_{false};  // Run returned: sessions left are only destroyed
  // Declared before the context, so that the sessions its handlers still
  // hold can leave the registry as the context is destroyed.
  std::mutex sessions_mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::unordered_map<std::string, int> per_address_;  // open connections by client address
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  // The drain and its timer, one at a time.
  asio::strand<asio::io_context::executor_type> control_;
  asio::steady_timer drain_timer_;
  // After the context, so that they are gone (and the sessions their work
  // held with them) before it is.
  std::optional<asio::thread_pool> readers_;
  std::optional<asio::thread_pool> writers_;
};

class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  enum class Refusal { kNone, kServerFull, kAddressFull };

  Session(Impl& server, tcp::socket socket, std::string address)
      : server_(server),
        stream_(std::move(socket)),
        request_timer_(stream_.get_executor()),
        address_(std::move(address)) {}
  ~Session() { server_.Closed(this, address_); }

  void Start(Refusal refusal) {
    if (refusal == Refusal::kServerFull) {
      return Respond(JsonError(503, "the server has too many connections; try again shortly"),
                     false);
    }
    if (refusal == Refusal::kAddressFull) {
      HttpResponse r = JsonError(429, "too many connections from this address; try again shortly");
      r.headers.emplace_back("Retry-After", "10");
      return Respond(std::move(r), false);
    }
    WaitForNext(server_.options_.request_timeout);
  }

  // Called on the session's strand by the drain: a connection between
  // requests is closed now, one inside a request after its answer.
  void StopIfIdle() {
    if (idle_) Close();
  }

  auto executor() { return stream_.get_executor(); }

 private:
  // Before a request: its first byte must come within the time (the idle
  // time between requests); from there the request has its own time.
  void WaitForNext(std::chrono::milliseconds timeout) {
    idle_ = true;
    method_.clear();
    path_.clear();
    head_ = false;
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
    // The request's time: past it, what is being read is given up and the
    // client told so with 408.
    reading_ = true;
    timed_out_ = false;
    stream_.expires_after(server_.options_.request_timeout + kBackstop);
    request_timer_.expires_after(server_.options_.request_timeout);
    request_timer_.async_wait(
        [self = shared_from_this(), generation = ++generation_](beast::error_code ec) {
          if (ec || !self->reading_ || generation != self->generation_) return;
          self->timed_out_ = true;
          self->stream_.cancel();
        });
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Failed(ec);
    const auto& header = parser_->get();
    const std::string target(header.target());
    const std::string_view path = std::string_view(target).substr(0, target.find('?'));
    const std::size_t limit = BodyLimit(header.method_string(), path);
    parser_->body_limit(limit);
    const auto length = parser_->content_length();
    if (length && *length > limit) return Failed(http::error::body_limit);
    // A client that waits before sending its body is told to go on, or
    // (above) refused at once.
    const auto expect = header.find(http::field::expect);
    if (expect != header.end() && header.version() == 11 &&
        AsciiLower(expect->value()) == "100-continue" && !parser_->is_done()) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = shared_from_this()](beast::error_code e, std::size_t) {
                          if (e) return self->Failed(e);
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code e, std::size_t) { self->OnRequest(e); });
  }

  void Failed(beast::error_code ec) {
    reading_ = false;
    request_timer_.cancel();
    method_ = Method();
    path_ = Path();
    if (timed_out_) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(server_.options_.request_timeout);
      return Respond(
          JsonError(408, "the request did not arrive within " +
                             std::to_string(std::max<long long>(1, seconds.count())) + " s"),
          false);
    }
    if (ec == http::error::header_limit) {
      method_.clear();
      return Respond(JsonError(431, "the request's header is larger than 8 KiB"), false);
    }
    if (ec == http::error::body_limit) {
      return Respond(JsonError(413, "the body is larger than this route takes"), false);
    }
    method_.clear();
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::eof || !parser_ || !parser_->got_some()) {
      return Close();
    }
    return Respond(JsonError(400, "the request cannot be read as HTTP/1.1"), false);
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
    reading_ = false;
    request_timer_.cancel();
    http::request<http::string_body> message = parser_->release();
    parser_.reset();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.emplace_back(AsciiLower(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    request.client = address_;
    if (server_.Trusted(address_)) {
      const std::string forwarded = ForwardedClient(request);
      if (!forwarded.empty()) request.client = forwarded;
    }
    method_ = request.method;
    path_ = std::string(request.Path());
    version_ = message.version();
    keep_alive_ = message.keep_alive();
    // HEAD is answered as GET, without the body.
    head_ = request.method == "HEAD";
    if (head_) request.method = "GET";
    pool_ = ChangesStore(request.method, path_) ? &*server_.writers_ : &*server_.readers_;
    asio::post(*pool_, [self = shared_from_this(), request = std::move(request)] {
      self->Handle(request);
    });
  }

  // On a worker: the answer, and the first piece of a streamed body.
  void Handle(const HttpRequest& request) {
    const auto began = Clock::now();
    HttpResponse response = server_.handler_(request);
#ifdef __GLIBC__
    // A long request (an upload matched against the whole library, the
    // first page of an imported tafel) frees much when it ends, and the
    // allocator would keep it for this thread until its next such request.
    // Given back at once, it does not add up over the workers. Short ones
    // reuse theirs at once and are left alone: trimming costs them.
    if (Clock::now() - began >= kLongRequest) malloc_trim(0);
#endif
    std::string first;
    bool more = false;
    if (response.producer && !head_) {
      try {
        more = response.producer(first);
      } catch (const StoreUnavailable&) {
        response = JsonError(503, "the database is busy or unavailable; try again shortly");
        response.headers.emplace_back("Retry-After", "5");
      } catch (...) {
        response = JsonError(500, "the answer could not be made");
      }
    }
    asio::post(stream_.get_executor(), [self = shared_from_this(), response = std::move(response),
                                        first = std::move(first), more]() mutable {
      if (self->closed_) return;
      if (self->server_.draining_) self->keep_alive_ = false;
      if (response.producer && !self->head_) {
        return self->StartStream(std::move(response), std::move(first), more);
      }
      self->Respond(std::move(response), self->keep_alive_);
    });
  }

  template <class Body>
  void SetHead(http::response<Body>& out, const HttpResponse& response, bool keep_alive) {
    out.version(version_ == 10 ? 10 : 11);
    out.result(static_cast<unsigned>(response.status));
    out.set(http::field::server, "tafeld");
    if (!response.content_type.empty()) out.set(http::field::content_type, response.content_type);
    out.set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response.headers) out.set(name, value);
    out.keep_alive(keep_alive);
  }

  // Counted in /metrics and logged, when a request has a method.
  void Finished(int status, std::string_view note = {}) {
    if (method_.empty()) return;
    server_.service_.metrics.Record(RouteName(method_, path_), status,
                                    std::chrono::duration<double>(Clock::now() - start_).count());
    server_.Log(method_, path_, status, start_, note);
  }

  void AfterAnswer(bool keep_alive) {
    if (keep_alive) return WaitForNext(server_.options_.idle_timeout);
    Linger();
  }

  void Respond(HttpResponse response, bool keep_alive) {
    Finished(response.status);
    stream_.expires_after(server_.options_.request_timeout);
    if (head_) {
      auto out = std::make_shared<http::response<http::empty_body>>();
      SetHead(*out, response, keep_alive);
      if (!response.producer) {
        out->content_length(response.body.size());
      } else if (version_ == 11) {
        out->chunked(true);
      }
      // The head alone: a chunked message written whole would end with its
      // last chunk.
      auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*out);
      http::async_write_header(stream_, *serializer,
                               [self = shared_from_this(), out, serializer, keep_alive](
                                   beast::error_code ec, std::size_t) {
                                 if (ec) return self->Close();
                                 self->AfterAnswer(keep_alive);
                               });
      return;
    }
    auto out = std::make_shared<http::response<http::string_body>>();
    SetHead(*out, response, keep_alive);
    out->body() = std::move(response.body);
    out->prepare_payload();
    http::async_write(
        stream_, *out,
        [self = shared_from_this(), out, keep_alive](beast::error_code ec, std::size_t) {
          if (ec) return self->Close();
          self->AfterAnswer(keep_alive);
        });
  }

  // A streamed body: the head now, then every piece as it is made (chunked;
  // to HTTP/1.0 as it is, the end being the connection's).
  void StartStream(HttpResponse response, std::string first, bool more) {
    chunked_ = version_ == 11;
    if (!chunked_) keep_alive_ = false;
    status_ = response.status;
    producer_ = std::make_shared<HttpResponse::Producer>(std::move(response.producer));
    pieces_.clear();
    if (!first.empty()) pieces_.push_back(std::move(first));
    done_ = !more;
    writing_ = true;
    auto head = std::make_shared<http::response<http::empty_body>>();
    SetHead(*head, response, keep_alive_);
    if (chunked_) head->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
    stream_.expires_after(server_.options_.request_timeout);
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), head, serializer](beast::error_code ec, std::size_t) {
          if (ec) return self->StreamBroken(" (client gone)");
          self->WriteNextPiece();
        });
  }

  // Asks a worker for the next piece while few wait to be sent.
  void MaybeProduce() {
    if (producing_ || done_ || closed_ || pieces_.size() >= kMaxQueuedPieces) return;
    producing_ = true;
    asio::post(*pool_, [self = shared_from_this(), producer = producer_] {
      std::string piece;
      bool more = false, failed = false;
      try {
        more = (*producer)(piece);
      } catch (...) {
        failed = true;
      }
      asio::post(self->stream_.get_executor(),
                 [self, piece = std::move(piece), more, failed]() mutable {
                   self->Produced(std::move(piece), more, failed);
                 });
    });
  }

  void Produced(std::string piece, bool more, bool failed) {
    producing_ = false;
    if (closed_) return;
    if (failed) return StreamBroken(" (cut off: the body could not be made)");
    if (!piece.empty()) pieces_.push_back(std::move(piece));
    if (!more) done_ = true;
    if (!writing_) return WriteNextPiece();
    MaybeProduce();
  }

  void WriteNextPiece() {
    if (closed_) return;
    if (pieces_.empty() && !done_) {
      writing_ = false;
      return MaybeProduce();
    }
    writing_ = true;
    MaybeProduce();
    stream_.expires_after(server_.options_.request_timeout);
    auto written = [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->StreamBroken(" (client gone)");
      if (!self->pieces_.empty()) {
        self->pieces_.pop_front();
        return self->WriteNextPiece();
      }
      self->EndStream();
    };
    if (pieces_.empty()) {  // done: the last chunk
      if (!chunked_) return EndStream();
      return asio::async_write(stream_, http::make_chunk_last(), std::move(written));
    }
    if (chunked_)
      return asio::async_write(stream_, http::make_chunk(asio::buffer(pieces_.front())),
                               std::move(written));
    asio::async_write(stream_, asio::buffer(pieces_.front()), std::move(written));
  }

  void EndStream() {
    writing_ = false;
    producer_.reset();
    Finished(status_);
    AfterAnswer(keep_alive_);
  }

  // The body cannot go on: the connection ends without its last chunk.
  void StreamBroken(std::string_view why) {
    Finished(status_, why);
    method_.clear();
    pieces_.clear();
    producer_.reset();
    Close();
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
    closed_ = true;
    reading_ = false;
    request_timer_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  Impl& server_;
  beast::tcp_stream stream_;
  asio::steady_timer request_timer_;
  const std::string address_;  // the peer's
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point linger_until_{};
  std::array<char, 4096> discard_{};
  bool idle_ = false;
  bool closed_ = false;
  // The request being read, and whether its time ran out.
  bool reading_ = false;
  bool timed_out_ = false;
  std::uint64_t generation_ = 0;
  // The request being answered.
  std::string method_, path_;  // for the log; no method, no log line
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  asio::thread_pool* pool_ = nullptr;  // where it is handled
  // A streamed body.
  std::shared_ptr<HttpResponse::Producer> producer_;
  std::deque<std::string> pieces_;  // made, not yet sent; the first being written
  int status_ = 200;
  bool chunked_ = true;
  bool producing_ = false;  // a worker makes the next piece
  bool writing_ = false;    // a piece (or the head, or the end) is being written
  bool done_ = false;       // the producer gave its last piece
};

void HttpServer::Impl::Opened(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  std::string address = ec ? std::string("-") : peer.address().to_string();
  auto session = std::make_shared<Session>(*this, std::move(socket), address);
  Session::Refusal refusal = Session::Refusal::kNone;
  {
    std::lock_guard lock(sessions_mutex_);
    int& from_address = per_address_[address];
    if (sessions_.size() >= static_cast<std::size_t>(options_.max_connections)) {
      refusal = Session::Refusal::kServerFull;
    } else if (from_address >= options_.max_connections_per_address && !Trusted(address)) {
      refusal = Session::Refusal::kAddressFull;
    }
    ++from_address;
    sessions_.emplace(session.get(), session);
  }
  session->Start(refusal);
}

void HttpServer::Impl::Closed(Session* session, const std::string& address) {
  bool last = false;
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_.erase(session);
    const auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second <= 0) per_address_.erase(it);
    last = sessions_.empty();
  }
  if (last && draining_ && !stopped_) asio::post(control_, [this] { CheckDrained(); });
}

void HttpServer::Impl::CheckDrained() {
  std::lock_guard lock(sessions_mutex_);
  if (sessions_.empty()) drain_timer_.cancel();
}

void HttpServer::Impl::Drain() {
  if (draining_.exchange(true)) return;
  beast::error_code ec;
  signals_.cancel(ec);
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
                       std::function<void(std::string_view)> log, Handler handler)
    : impl_(std::make_unique<Impl>(service, std::move(options), std::move(log),
                                   std::move(handler))) {}
HttpServer::~HttpServer() = default;
unsigned short HttpServer::Listen() { return impl_->Listen(); }
void HttpServer::Run() { impl_->Run(); }
void HttpServer::Stop() { impl_->Stop(); }

}  // namespace kinfold
