// The server loop in this process, with handlers of the test's own: the
// streamed body and its back-pressure, workers that keep writes apart from
// reads, the request's time, 100-continue, HEAD, and the connections of
// one address.
#include "service/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/http_client.h"
#include "service/service.h"
#include "service/tafel_store.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::HttpConnection;
using testing::HttpResult;
using testing::TempDir;

// A server on a free loopback port running on a thread of its own, stopped
// as SIGTERM stops it when the fixture goes.
class LiveServer {
 public:
  LiveServer(ServerOptions options, HttpServer::Handler handler)
      : store_(OpenTafelStore(dir_ / "t.sqlite", 2, 1)),
        service_(*store_, ServiceLimits{}),
        server_(
            service_, Adjust(std::move(options)),
            [this](std::string_view line) {
              std::lock_guard lock(mutex_);
              log_.emplace_back(line);
            },
            std::move(handler)) {
    port_ = server_.Listen();
    runner_ = std::thread([this] { server_.Run(); });
  }
  ~LiveServer() {
    server_.Stop();
    runner_.join();
  }

  unsigned short port() const { return port_; }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // The log line of a path, waiting a moment for it (it is written as the
  // answer ends).
  std::string LogLine(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
      for (const std::string& line : Log()) {
        if (line.find(" " + path + " ") != std::string::npos) return line;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return "";
  }

 private:
  static ServerOptions Adjust(ServerOptions o) {
    o.host = "127.0.0.1";
    o.port = 0;
    return o;
  }
  TempDir dir_;
  std::unique_ptr<TafelStore> store_;
  Service service_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  HttpServer server_;
  unsigned short port_ = 0;
  std::thread runner_;
};

HttpResponse Text(std::string body) {
  HttpResponse r;
  r.content_type = "text/plain";
  r.body = std::move(body);
  return r;
}

// A streamed answer of the given pieces; a call past them throws when
// `throw_at` says so.
HttpResponse Pieces(std::vector<std::string> pieces, int throw_at = -1,
                    std::shared_ptr<std::atomic<int>> calls = nullptr) {
  HttpResponse r;
  r.content_type = "text/plain";
  auto at = std::make_shared<std::size_t>(0);
  if (!calls) calls = std::make_shared<std::atomic<int>>(0);
  r.producer = [pieces = std::move(pieces), at, throw_at, calls](std::string& piece) {
    if (static_cast<int>((*calls)++) == throw_at) throw std::runtime_error("the disk went away");
    piece = pieces[*at];
    return ++*at < pieces.size();
  };
  return r;
}

std::string Get(std::string_view path, std::string_view version = "1.1") {
  return "GET " + std::string(path) + " HTTP/" + std::string(version) + "\r\nHost: x\r\n\r\n";
}

TEST(HttpServerStream, BodiesMadePieceByPieceArriveWholeAndKeepTheConnection) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  LiveServer server({}, [&](const HttpRequest& r) {
    if (r.Path() == "/plain") return Text("plain");
    // An empty piece in the middle sends nothing (it would end the body),
    // and the last call's piece is sent too.
    return Pieces({"one,", "", "two,", std::string(100000, 'x'), "end"}, -1, calls);
  });
  HttpConnection c(server.port());
  ASSERT_TRUE(c.Send(Get("/stream")));
  HttpResult r = c.Read();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("transfer-encoding"), "chunked");
  EXPECT_FALSE(r.Header("content-length"));
  EXPECT_FALSE(r.cut);
  EXPECT_EQ(r.body, "one,two," + std::string(100000, 'x') + "end");
  EXPECT_NE(server.LogLine("/stream").find(" GET /stream 200 "), std::string::npos);
  // The same connection goes on to the next request.
  ASSERT_TRUE(c.Send(Get("/plain")));
  EXPECT_EQ(c.Read().body, "plain");

  // HEAD: the head only; the producer is never asked.
  *calls = 0;
  ASSERT_TRUE(c.Send("HEAD /stream HTTP/1.1\r\nHost: x\r\n\r\n"));
  r = c.Read(seconds(5), true);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("transfer-encoding"), "chunked");
  ASSERT_TRUE(c.Send(Get("/plain")));
  EXPECT_EQ(c.Read().body, "plain");
  EXPECT_EQ(*calls, 0);

  // HTTP/1.0 knows no chunks: the body as it is, ended by the close.
  HttpConnection old(server.port());
  ASSERT_TRUE(old.Send(Get("/stream", "1.0")));
  r = old.Read();
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.Header("transfer-encoding"));
  EXPECT_EQ(r.body, "one,two," + std::string(100000, 'x') + "end");
}

TEST(HttpServerStream, ASlowReaderHoldsTheProducerBackAndAGoneOneEndsIt) {
  constexpr int kPieces = 400;  // of 1 MiB: what an unheld producer would make at once
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto released = std::make_shared<std::atomic<bool>>(false);
  LiveServer server({}, [&](const HttpRequest&) {
    HttpResponse r;
    r.content_type = "text/plain";
    // Destroyed with the producer.
    std::shared_ptr<void> guard(nullptr, [released](void*) { *released = true; });
    r.producer = [calls, guard](std::string& piece) {
      piece.assign(1 << 20, 'p');
      return ++*calls < kPieces;
    };
    return r;
  });
  HttpConnection c(server.port());
  ASSERT_TRUE(c.Send(Get("/big")));
  std::this_thread::sleep_for(seconds(1));
  // What the sockets' buffers hold on loopback (a few MiB each way) and
  // the few pieces queued; not the 400.
  const int made = *calls;
  EXPECT_LT(made, 40);
  EXPECT_GT(made, 0);
  c.Close();
  for (int i = 0; i < 300 && !*released; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(*released);
  EXPECT_LT(*calls, 40);
  const std::string line = server.LogLine("/big");
  EXPECT_NE(line.find(" 200 "), std::string::npos) << line;
  EXPECT_NE(line.find("client gone"), std::string::npos) << line;
}

TEST(HttpServerStream, AProducerThatFailsIsAnErrorBeforeTheHeadAndACutAfterIt) {
  LiveServer server({}, [&](const HttpRequest& r) {
    if (r.Path() == "/gone") {
      HttpResponse s;
      s.producer = [](std::string&) -> bool { throw StoreUnavailable("the database is gone"); };
      return s;
    }
    return Pieces({"a", "b", "c", "d"}, r.Path() == "/first" ? 0 : 2);
  });
  struct Case {
    const char* path;
    int status;
    bool cut;
    std::string body;
  };
  for (const Case& k : {Case{"/gone", 503, false, ""}, Case{"/first", 500, false, ""},
                        Case{"/third", 200, true, "ab"}}) {
    HttpConnection c(server.port());
    ASSERT_TRUE(c.Send(Get(k.path)));
    const HttpResult r = c.Read(seconds(5));
    EXPECT_EQ(r.status, k.status) << k.path;
    EXPECT_EQ(r.cut, k.cut) << k.path;
    if (k.cut) {
      EXPECT_EQ(r.body, k.body);
      EXPECT_TRUE(c.ClosedWithin(seconds(2)));
      EXPECT_NE(server.LogLine(k.path).find("cut off"), std::string::npos);
    } else {
      EXPECT_NE(r.body.find("\"error\""), std::string::npos) << k.path;
    }
  }
}

TEST(HttpServerWorkers, WritesAreAnsweredWhileEveryReaderIsBusy) {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::atomic<int> waiting{0};
  ServerOptions options;
  options.threads = 1;
  options.write_threads = 1;
  LiveServer server(options, [&](const HttpRequest& r) {
    if (r.Path() == "/slow") {
      ++waiting;
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return open; });
      return Text("read");
    }
    return Text(r.method + " done");
  });
  auto release = [&] {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  };
  HttpConnection a(server.port()), b(server.port());
  ASSERT_TRUE(a.Send(Get("/slow")));
  ASSERT_TRUE(b.Send(Get("/slow")));  // waits for the one reader
  for (int i = 0; i < 200 && waiting == 0; ++i) std::this_thread::sleep_for(milliseconds(5));
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    HttpConnection w(server.port());
    ASSERT_TRUE(w.Send(std::string(method) +
                       " /api/tafels/x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
    const HttpResult r = w.Read(seconds(3));
    EXPECT_EQ(r.body, std::string(method) + " done") << method;
  }
  // Matching a tafel in the body is a read: it waits with the others.
  HttpConnection m(server.port());
  ASSERT_TRUE(m.Send("POST /api/match HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_EQ(m.Read(milliseconds(300)).status, 0);
  release();
  EXPECT_EQ(a.Read(seconds(5)).body, "read");
  EXPECT_EQ(b.Read(seconds(5)).body, "read");
  EXPECT_EQ(m.Read(seconds(5)).body, "POST done");
}

TEST(HttpServerLimits, ARequestThatDoesNotArriveInTimeIsAnswered408) {
  ServerOptions options;
  options.request_timeout = milliseconds(400);
  LiveServer server(options, [](const HttpRequest&) { return Text("ok"); });
  struct Case {
    const char* what;
    std::string sent;
  };
  for (const Case& k : {Case{"half a header", "GET / HTTP/1.1\r\nHost: x\r\n"},
                        Case{"half a body",
                             "POST /api/tafels HTTP/1.1\r\nHost: x\r\n"
                             "Content-Length: 10\r\n\r\nN A"},
                        Case{"a chunked body that stops",
                             "POST /api/tafels HTTP/1.1\r\nHost: x\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n"
                             "3\r\nN A\r\n"}}) {
    HttpConnection c(server.port());
    ASSERT_TRUE(c.Send(k.sent));
    const auto start = std::chrono::steady_clock::now();
    const HttpResult r = c.Read(seconds(5));
    EXPECT_EQ(r.status, 408) << k.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(2)) << k.what;
    EXPECT_EQ(r.Header("connection"), "close") << k.what;
    EXPECT_TRUE(c.ClosedWithin(seconds(3))) << k.what;
  }
  // A connection that sent nothing is closed at its idle time, unanswered.
  HttpConnection idle(server.port());
  EXPECT_TRUE(idle.ClosedWithin(seconds(3)));
}

TEST(HttpServerLimits, AClientThatExpectsToContinueIsToldToOrRefusedAtOnce) {
  LiveServer server({}, [](const HttpRequest& r) { return Text("got " + r.body); });
  HttpConnection c(server.port());
  ASSERT_TRUE(
      c.Send("POST /api/tafels HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
             "Expect: 100-continue\r\n\r\n"));
  EXPECT_EQ(c.Read(seconds(3)).status, 100);
  ASSERT_TRUE(c.Send("hello"));
  EXPECT_EQ(c.Read(seconds(3)).body, "got hello");

  // Too large for the route: refused before the body, without a 100.
  HttpConnection big(server.port());
  ASSERT_TRUE(
      big.Send("POST /api/tafels HTTP/1.1\r\nHost: x\r\nContent-Length: 10485760\r\n"
               "Expect: 100-continue\r\n\r\n"));
  EXPECT_EQ(big.Read(seconds(3)).status, 413);
}

TEST(HttpServerLimits, HeadIsAnsweredAsGetWithoutTheBody) {
  LiveServer server({}, [](const HttpRequest& r) { return Text(r.method + " of " + r.target); });
  HttpConnection c(server.port());
  ASSERT_TRUE(c.Send("HEAD /page?x=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
  const HttpResult head = c.Read(seconds(3), true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), std::to_string(std::string("GET of /page?x=1").size()));
  EXPECT_EQ(head.Header("content-type"), "text/plain");
  // Nothing of the body followed: the next answer on the connection is whole.
  ASSERT_TRUE(c.Send(Get("/next")));
  EXPECT_EQ(c.Read(seconds(3)).body, "GET of /next");
  EXPECT_NE(server.LogLine("/page").find(" HEAD /page 200 "), std::string::npos);
}

TEST(HttpServerLimits, OneAddressCannotHoldEveryConnectionAndATrustedProxyNamesTheClient) {
  ServerOptions options;
  options.max_connections_per_address = 3;
  options.trusted_proxies = {"127.0.0.3"};
  LiveServer server(options, [](const HttpRequest& r) { return Text(r.client); });
  auto ask = [&](const char* from, std::string headers = "") {
    HttpConnection c(server.port(), from);
    c.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n");
    return c.Read(seconds(3));
  };
  std::vector<std::unique_ptr<HttpConnection>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<HttpConnection>(server.port(), "127.0.0.1"));
    ASSERT_TRUE(held.back()->Send("GET / HTTP/1.1\r\n"));  // and no more
  }
  std::this_thread::sleep_for(milliseconds(100));
  const HttpResult refused = ask("127.0.0.1");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.Header("retry-after"), "10");
  EXPECT_EQ(ask("127.0.0.2").body, "127.0.0.2");
  // A connection given back is a place for the next.
  held.pop_back();
  int status = 0;
  for (int i = 0; i < 50 && status != 200; ++i) {
    std::this_thread::sleep_for(milliseconds(20));
    status = ask("127.0.0.1").status;
  }
  EXPECT_EQ(status, 200);

  // The proxy's connections are not capped, and its last forwarded address
  // is the client; anyone else's X-Forwarded-For is theirs to invent.
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<HttpConnection>(server.port(), "127.0.0.3"));
    ASSERT_TRUE(held.back()->Send("GET / HTTP/1.1\r\n"));
  }
  struct Case {
    const char* from;
    std::string forwarded;
    std::string client;
  };
  for (const Case& k :
       {Case{"127.0.0.3", "203.0.113.9, 198.51.100.7", "198.51.100.7"},
        Case{"127.0.0.3", "2001:db8::1", "2001:db8::1"},
        Case{"127.0.0.3", "not an address", "127.0.0.3"}, Case{"127.0.0.3", "", "127.0.0.3"},
        Case{"127.0.0.2", "198.51.100.7", "127.0.0.2"}}) {
    const HttpResult r =
        ask(k.from, k.forwarded.empty() ? "" : "X-Forwarded-For: " + k.forwarded + "\r\n");
    EXPECT_EQ(r.status, 200) << k.from << " " << k.forwarded;
    EXPECT_EQ(r.body, k.client) << k.from << " " << k.forwarded;
  }
}

}  // namespace
}  // namespace kinfold
