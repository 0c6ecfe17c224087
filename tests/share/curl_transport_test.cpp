/*
 * Runs a ServiceClient over a CurlTransport against small servers on the loopback address and
 * checks what comes back and what was really sent. The tests that send requests follow one path:
 * the environment is cleared of proxies, a LoopbackServer is given a handler that makes its
 * answer, and a client call goes through the transport to it. The result is then judged by its
 * ServiceFailure and message, and the traffic by the requests the server recorded. The last test
 * opens no connection and checks how timeouts are read from the environment.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "share/http_transport.h"
#include "share/service_client.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::LoopbackServer;
using testing::ScopedEnv;
using namespace std::chrono_literals;

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
int ClosedPort() {
  // The address is zeroed, so its port is 0 and bind lets the kernel pick a free one; getsockname
  // then tells which. The number must be read before the close, and it comes in network byte
  // order, hence ntohs.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Short limits, so that a server which never answers costs a test about a second. Each call
// returns a fresh copy that a test may change before making its transport.
CurlSettings Quick() {
  CurlSettings settings;
  settings.connect_timeout = 2s;
  settings.total_timeout = 1s;
  return settings;
}

// No proxy of the machine's own between the test and its server.
struct NoProxy {
  // Both spellings are listed because libcurl reads either, except for plain http, where it heeds
  // only the lower-case name. The variables stay this way as long as the object lives, so tests
  // declare it before their transport.
  ScopedEnv a{"http_proxy", nullptr}, b{"https_proxy", nullptr}, c{"all_proxy", nullptr},
      d{"HTTPS_PROXY", nullptr}, e{"ALL_PROXY", nullptr}, f{"no_proxy", nullptr},
      g{"NO_PROXY", nullptr};
};

TEST(CurlTransport, ServersThatFailAreToldApart) {
  NoProxy no_proxy;
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // nothing: the server never answers
    ServiceFailure expected;
    // Text the message must contain. An empty string is found in any message, so the "garbage"
    // case checks the kind of failure alone.
    std::string says;
  };
  const Case cases[] = {
      {"503", LoopbackServer::Response(503, R"({"error": "too many connections"})"),
       ServiceFailure::kStatus, "answered 503: too many connections"},
      {"404", LoopbackServer::Response(404, "Not here", "text/plain"), ServiceFailure::kStatus,
       "answered 404"},
      {"garbage", std::string("\x16\x03\x01 this is no HTTP at all\r\n\r\n"),
       ServiceFailure::kOther, ""},
      {"garbage in a 200", LoopbackServer::Response(200, "{\"results\": 17"),
       ServiceFailure::kBadAnswer, "is not one of the matching service"},
      {"never answers", std::nullopt, ServiceFailure::kTimedOut, "did not answer in time"},
  };
  for (const Case& c : cases) {
    // The handler holds the case by reference; the server is made and destroyed within one turn of
    // the loop, so the case outlives it.
    LoopbackServer server([&](const testing::ReceivedRequest&) { return c.answer; });
    CurlTransport transport(Quick());
    ServiceClient client(server.url(), transport);
    const auto started = std::chrono::steady_clock::now();
    ServiceResult<std::vector<TafelMatches>> found = client.Matches("t1", "k", 0);
    ASSERT_FALSE(found.ok()) << c.name;
    EXPECT_EQ(found.error().failure, c.expected) << c.name << ": " << found.error().message;
    EXPECT_NE(found.error().message.find(c.says), std::string::npos)
        << c.name << ": " << found.error().message;
    // Far above the one-second limit, to leave room for a slow machine while still catching a
    // request that ignores its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.name;
  }

  CurlTransport transport(Quick());
  ServiceClient client("http://127.0.0.1:" + std::to_string(ClosedPort()), transport);
  ServiceResult<std::vector<TafelMatches>> found = client.Matches("t1", "k", 0);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().failure, ServiceFailure::kUnreachable) << found.error().message;
}

TEST(CurlTransport, SendsTheSecretInTheAuthorizationHeaderAlone) {
  NoProxy no_proxy;
  LoopbackServer server([](const testing::ReceivedRequest&) {
    return LoopbackServer::Response(200, R"({"id": "t1", "lines": 1, "warnings": []})");
  });
  CurlTransport transport(Quick());
  ServiceClient client(server.url(), transport);
  ASSERT_TRUE(client.Replace("t1", "s3cret-of-ann", "N Ann\r\n", false).ok());
  const std::vector<testing::ReceivedRequest> got = server.requests();
  // One request exactly: a repeat would send the secret twice.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].request_line, "PUT /api/tafels/t1?hidden=0 HTTP/1.1");
  EXPECT_EQ(got[0].body, "N Ann\r\n");
  int seen = 0;
  for (const std::string& header : got[0].headers) {
    if (header.find("s3cret-of-ann") != std::string::npos) {
      EXPECT_EQ(header, "Authorization: Bearer s3cret-of-ann");
      ++seen;
    }
  }
  EXPECT_EQ(seen, 1);
  // "Authorization: Bearer " is 22 characters long, so the first place the secret occurs in the
  // raw request is right behind it, not earlier, such as in the request line.
  EXPECT_EQ(got[0].raw.find("s3cret-of-ann"), got[0].raw.find("Authorization: Bearer ") + 22);
}

TEST(CurlTransport, FollowsARedirectOnlyToTheSameServer) {
  NoProxy no_proxy;
  // Declared before the server whose handler asks for its port, so it is destroyed after it.
  LoopbackServer elsewhere(
      [](const testing::ReceivedRequest&) { return LoopbackServer::Response(204, ""); });
  LoopbackServer server([&](const testing::ReceivedRequest& r) -> std::optional<std::string> {
    if (r.request_line.starts_with("DELETE /old/")) {
      return LoopbackServer::Response(
          307, "", "text/plain",
          "Location: http://127.0.0.1:" + std::to_string(elsewhere.port()) +
              "/new/api/tafels/t1\r\n");
    }
    // 307 and 308 both require the method to be kept, so the request that follows must again be a
    // DELETE. The new path matches neither prefix and gets the 204 below.
    if (r.request_line.starts_with("DELETE /moved/")) {
      return LoopbackServer::Response(308, "", "text/plain", "Location: /new/api/tafels/t1\r\n");
    }
    return LoopbackServer::Response(204, "");
  });
  CurlTransport transport(Quick());
  // The same host and port: followed, with the same request.
  ServiceClient same(server.url() + "/moved", transport);
  ASSERT_TRUE(same.Withdraw("t1", "k").ok());
  // The first request was answered with the redirect, the second is the one that followed it.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].request_line, "DELETE /new/api/tafels/t1 HTTP/1.1");

  // Another port is another server: the secret does not go there.
  ServiceClient other(server.url() + "/old", transport);
  ServiceResult<Done> done = other.Withdraw("t1", "k");
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().message.find("another host; not followed"), std::string::npos)
      << done.error().message;
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(CurlTransport, AskingToStopEndsAWaitingRequest) {
  NoProxy no_proxy;
  LoopbackServer server([](const testing::ReceivedRequest&) { return std::nullopt; });
  CurlSettings settings = Quick();
  // Raised well above the 10 seconds checked at the end, so that only the stop, not the timeout,
  // can end the request in time.
  settings.total_timeout = 30s;
  int asked = 0;
  const auto started = std::chrono::steady_clock::now();
  settings.keep_going = [&] {
    // Says yes to the first two calls whatever the time, and to later ones until 200 ms have
    // passed. The stop thus comes while the request is already waiting.
    return ++asked < 3 || std::chrono::steady_clock::now() - started < 200ms;
  };
  CurlTransport transport(settings);
  ServiceClient client(server.url(), transport);
  ServiceResult<std::vector<ReceivedMessage>> got = client.Messages("t1", "k");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().failure, ServiceFailure::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(CurlTransport, GoesThroughTheProxyTheEnvironmentNames) {
  NoProxy no_proxy;
  LoopbackServer proxy([](const testing::ReceivedRequest&) {
    return LoopbackServer::Response(200, R"({"messages": []})");
  });
  // Set after NoProxy has cleared the variables, and undone before it, since locals are destroyed
  // in reverse order.
  ScopedEnv via("http_proxy", proxy.url().c_str());
  CurlTransport transport(Quick());
  // Names under .invalid are reserved and never resolve, so an answer can only have come through
  // the proxy. The full URL in the request line below is the form HTTP uses towards a proxy.
  ServiceClient client("http://tafels.example.invalid", transport);
  ServiceResult<std::vector<ReceivedMessage>> got = client.Messages("t1", "k");
  ASSERT_TRUE(got.ok()) << got.error().message;
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].request_line,
            "GET http://tafels.example.invalid/api/tafels/t1/messages HTTP/1.1");
}

TEST(CurlTransport, TimeoutsComeFromTheEnvironmentWhenSet) {
  {
    ScopedEnv connect("KINFOLD_CONNECT_TIMEOUT", nullptr);
    ScopedEnv request("KINFOLD_REQUEST_TIMEOUT", nullptr);
    const CurlSettings settings = CurlSettingsFromEnvironment();
    EXPECT_EQ(settings.connect_timeout, 10s);
    EXPECT_EQ(settings.total_timeout, 60s);
  }
  ScopedEnv connect("KINFOLD_CONNECT_TIMEOUT", "3");
  // Not a number: this timeout stays at its default of 60 seconds, while the valid one beside it
  // still counts.
  ScopedEnv request("KINFOLD_REQUEST_TIMEOUT", "soon");
  const CurlSettings settings = CurlSettingsFromEnvironment();
  EXPECT_EQ(settings.connect_timeout, 3s);
  EXPECT_EQ(settings.total_timeout, 60s);
}

}  // namespace
}  // namespace kinfold
