// A real tafeld under bad bodies, limits, signals and a database that goes
// away, on both databases.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "service/http_client.h"
#include "service/service_backend.h"

namespace kinfold {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::Bearer;
using testing::Http;
using testing::HttpConnection;
using testing::HttpResult;
using testing::ServiceBackend;
using testing::Upload;

const std::string kTafel = "N Ann Able\r\nA 1 Able Road\r\nS530 1780 1900 SMITH\\York\r\n";
const std::string kOther = "N Bea Bee\r\nS530 1850 1950 SMYTH\\York\r\n";

class TafeldLimits : public ::testing::TestWithParam<std::string> {
 protected:
  TafeldLimits() : backend(GetParam()) {}
  ServiceBackend backend;
};

std::string Chunked(std::size_t total, std::size_t piece) {
  std::string out;
  for (std::size_t sent = 0; sent < total; sent += piece) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece);
    out += size + std::string(piece, 'S') + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST_P(TafeldLimits, BadBodiesAreRefusedAndNothingIsStored) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const unsigned short port = server->port();
  const auto mine = Upload(port, kTafel);
  ASSERT_FALSE(mine.id.empty());
  struct Case {
    const char* what;
    std::string method, target, body;
    std::string content_type;
    int status;
    std::string rule;  // the first reason's rule, for 422
  };
  const std::string messages = "/api/tafels/" + mine.id + "/messages";
  const std::vector<Case> cases = {
      {"empty", "POST", "/api/tafels", "", "text/plain", 422, "name"},
      {"binary", "POST", "/api/tafels",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
           "\x89PNG",
       "application/octet-stream", 422, "control"},
      {"10 MB", "POST", "/api/tafels", std::string(10 << 20, 'x'), "text/plain", 413, ""},
      {"no N line", "POST", "/api/tafels", "S530 1780 1900 SMITH\r\n", "text/plain", 422, "name"},
      {"no data line", "POST", "/api/tafels", "N Ann\r\nA Road\r\n", "text/plain", 422, "lines"},
      {"a wrong Soundex", "POST", "/api/tafels", "N Ann\r\nS531 1780 1900 SMITH\r\n", "text/plain",
       422, "soundex"},
      {"a 100 KB line", "POST", "/api/tafels",
       "N Ann\r\nS530 1780 1900 SMITH\\" + std::string(100000, 'Y') + "\r\n", "text/plain", 413,
       ""},
      {"a JSON tafel", "POST", "/api/tafels", "{}", "application/json", 415, ""},
      {"bad JSON", "POST", messages, "{\"to\": ", "application/json", 400, ""},
      {"a wrong method", "PATCH", "/api/tafels/" + mine.id, kTafel, "text/plain", 405, ""},
      {"a message past its cap", "POST", messages, std::string(20000, ' '), "application/json", 413,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", c.content_type}};
    if (c.target != "/api/tafels") headers.push_back(Bearer(mine.secret));
    const HttpResult r = Http(port, c.method, c.target, c.body, headers);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.Header("content-type").value_or(""), "application/json");
    const json j = json::parse(r.body, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.body;
    EXPECT_TRUE(j.contains("error"));
    if (!c.rule.empty()) {
      bool found = false;
      for (const json& reason : j["reasons"]) found = found || reason["rule"] == c.rule;
      EXPECT_TRUE(found) << c.rule << " in " << r.body;
    }
  }
  // CR-only line ends are a tafel like any other.
  const HttpResult cr = Http(port, "POST", "/api/tafels", "N Cy\rS530 1800 1800 SMITH\r",
                             {{"Content-Type", "text/plain"}});
  EXPECT_EQ(cr.status, 201) << cr.body;
  EXPECT_EQ(json::parse(cr.body)["lines"], 1);
  // A line of 5,000 bytes is long, but it is a tafel's line: stored, and
  // its last place word is matched.
  std::string places;
  while (places.size() < 5000) places += " HAMLET" + std::to_string(places.size());
  const auto long_line = Upload(port, "N Di\r\nS530 1850 1850 SMITH\\" + places + " YORK\r\n");
  ASSERT_FALSE(long_line.id.empty());
  std::map<std::string, std::string> expected = {
      {json::parse(cr.body)["id"], "\t3\t2\tsame\t1800\t1800\t\n"},
      {long_line.id, "\t3\t2\tsame\t1850\t1850\tYORK\n"}};
  std::string tsv;
  for (const auto& [id, rest] : expected) tsv += id + rest;
  EXPECT_EQ(
      Http(port, "GET", "/api/tafels/" + mine.id + "/matches.tsv", "", {Bearer(mine.secret)}).body,
      tsv);

  // A chunked body is counted as it arrives: past 64 KiB it is cut off.
  HttpConnection chunked(port);
  chunked.Send(
      "POST /api/tafels HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
      Chunked(200 * 1024, 8192));
  EXPECT_EQ(chunked.Read().status, 413);
  // A header block past 8 KiB.
  const HttpResult big = Http(port, "GET", "/healthz", "", {{"X-Pad", std::string(9000, 'p')}});
  EXPECT_EQ(big.status, 431);

  // Only the three good tafels were stored.
  const HttpResult metrics = Http(port, "GET", "/metrics");
  EXPECT_NE(metrics.body.find("\ntafeld_tafels 3\n"), std::string::npos) << metrics.body;
  EXPECT_NE(metrics.body.find("tafeld_requests_total{route=\"/api/tafels\",status=\"413\"} "),
            std::string::npos);
  EXPECT_NE(metrics.body.find("tafeld_request_duration_seconds_bucket{le=\"+Inf\"}"),
            std::string::npos);
}

TEST_P(TafeldLimits, PastTheLimitsComeTooManyRequestsAndTooManyConnections) {
  auto server = backend.Start({"--uploads-per-hour", "2", "--max-connections", "3"});
  ASSERT_NE(server->port(), 0) << server->Err();
  const unsigned short port = server->port();
  EXPECT_FALSE(Upload(port, kTafel).id.empty());
  EXPECT_FALSE(Upload(port, kOther).id.empty());
  const HttpResult third =
      Http(port, "POST", "/api/tafels", kTafel, {{"Content-Type", "text/plain"}});
  EXPECT_EQ(third.status, 429);
  EXPECT_GT(std::stoi(third.Header("retry-after").value_or("0")), 0);
  EXPECT_NE(third.body.find("\"error\""), std::string::npos);

  // Three idle connections fill the server; the fourth is answered 503.
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<HttpConnection>(port));
  std::this_thread::sleep_for(milliseconds(200));
  const HttpResult refused = Http(port, "GET", "/healthz");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body.find("too many connections"), std::string::npos);
  idle.pop_back();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(Http(port, "GET", "/healthz").status, 200);
}

TEST_P(TafeldLimits, SlowAndIdleConnectionsAreClosed) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const auto start = std::chrono::steady_clock::now();
  // An idle keep-alive connection goes after 5 s.
  HttpConnection keep(server->port());
  keep.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(keep.Read().status, 200);
  // A header sent a byte at a time never ends: the request has 10 s.
  HttpConnection slow(server->port());
  slow.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  auto slow_done = std::async(std::launch::async, [&] {
    for (int i = 0; i < 30; ++i) {
      if (!slow.Send("X")) return;
      std::this_thread::sleep_for(milliseconds(500));
    }
  });
  EXPECT_TRUE(keep.ClosedWithin(seconds(7)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(4500));
  EXPECT_TRUE(slow.ClosedWithin(seconds(8)));
  slow_done.wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(14));
  // The server answers others all the while.
  EXPECT_EQ(Http(server->port(), "GET", "/healthz").status, 200);
}

TEST_P(TafeldLimits, SigtermFinishesTheRequestsInFlightAndExits0) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const unsigned short port = server->port();
  // A request half sent, and an idle connection.
  HttpConnection busy(port), idle(port);
  const std::string request = "POST /api/tafels HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(kTafel.size()) + "\r\n\r\n";
  ASSERT_TRUE(busy.Send(request + kTafel.substr(0, 10)));
  std::this_thread::sleep_for(milliseconds(200));
  server->Signal(SIGTERM);
  EXPECT_TRUE(idle.ClosedWithin(seconds(3)));
  // No new connection is taken.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(Http(port, "GET", "/healthz").status, 0);
  ASSERT_TRUE(busy.Send(kTafel.substr(10)));
  const HttpResult answer = busy.Read(seconds(5));
  EXPECT_EQ(answer.status, 201) << answer.body;
  EXPECT_EQ(answer.Header("connection").value_or(""), "close");
  EXPECT_EQ(server->Wait(seconds(12)), 0) << server->Err();

  // What it stored is there for the next server.
  auto again = backend.Start();
  ASSERT_NE(again->port(), 0) << again->Err();
  EXPECT_NE(Http(again->port(), "GET", "/metrics").body.find("\ntafeld_tafels 1\n"),
            std::string::npos);
  // SIGINT too.
  again->Signal(SIGINT);
  EXPECT_EQ(again->Wait(seconds(12)), 0);
}

TEST_P(TafeldLimits, ARequestStillRunningAfterTheDrainTimeIsCutOff) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  HttpConnection stuck(server->port());
  ASSERT_TRUE(stuck.Send("POST /api/tafels HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nN"));
  std::this_thread::sleep_for(milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  server->Signal(SIGTERM);
  EXPECT_EQ(server->Wait(seconds(14)), 0) << server->Err();
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(11));
}

INSTANTIATE_TEST_SUITE_P(Databases, TafeldLimits, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param_info) { return param_info.param; });

// The database goes away while the server runs, and comes back.
TEST(TafeldOnPostgres, AnswersUnavailableWhileTheDatabaseIsDownAndReconnects) {
  ServiceBackend backend("postgresql");
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const unsigned short port = server->port();
  const auto mine = Upload(port, kTafel);
  ASSERT_FALSE(mine.id.empty());
  backend.postgres()->Stop();
  const HttpResult down =
      Http(port, "GET", "/api/tafels/" + mine.id + "/matches", "", {Bearer(mine.secret)});
  EXPECT_EQ(down.status, 503);
  EXPECT_NE(down.body.find("\"error\""), std::string::npos);
  EXPECT_EQ(Http(port, "GET", "/healthz").status, 503);
  EXPECT_EQ(Http(port, "POST", "/api/tafels", kOther, {{"Content-Type", "text/plain"}}).status,
            503);
  backend.postgres()->Start();
  EXPECT_EQ(Http(port, "GET", "/healthz").status, 200);
  const HttpResult back =
      Http(port, "GET", "/api/tafels/" + mine.id + "/matches", "", {Bearer(mine.secret)});
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_FALSE(Upload(port, kOther).id.empty());
  EXPECT_EQ(server->Stop(), 0);
}

TEST(TafeldOnPostgres, TwoServersOnOneDatabaseServeTheSameTafels) {
  ServiceBackend backend("postgresql");
  auto one = backend.Start(), two = backend.Start();
  ASSERT_NE(one->port(), 0) << one->Err();
  ASSERT_NE(two->port(), 0) << two->Err();
  const auto ann = Upload(one->port(), kTafel), bea = Upload(two->port(), kOther);
  ASSERT_FALSE(ann.id.empty() || bea.id.empty());
  const HttpResult matches =
      Http(two->port(), "GET", "/api/tafels/" + ann.id + "/matches.tsv", "", {Bearer(ann.secret)});
  EXPECT_EQ(matches.body, bea.id + "\t3\t2\tsound\t1850\t1900\tYORK\n");
  EXPECT_EQ(Http(two->port(), "DELETE", "/api/tafels/" + ann.id, "", {Bearer(ann.secret)}).status,
            204);
  EXPECT_EQ(Http(one->port(), "GET", "/api/tafels/" + ann.id + "/matches", "", {Bearer(ann.secret)})
                .status,
            404);
  EXPECT_EQ(
      Http(one->port(), "GET", "/api/tafels/" + bea.id + "/matches.tsv", "", {Bearer(bea.secret)})
          .body,
      "");
}

}  // namespace
}  // namespace kinfold
